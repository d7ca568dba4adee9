/*
 * Checks that a Pool hands out copies of its template made ahead of time, takes destroyed ones
 * back in the template's state, and leaves the world to make fresh copies once it is empty.
 * Armoury builds an inactive template that carries a script and a pool, fills the pool, and fires
 * by an ordinary instantiate, so pooling shows in the ready count, in reused addresses and in the
 * log. The script writes the hooks it hears and counts its pings there, which the tests read after
 * stepping the world.
 */
#include "platform/pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/world.h"

using namespace platform;

namespace {

// A shell's script: a value the scene sets, one it changes as it flies, a reference into its own
// tree, and the hooks it hears, delayed calls and routines it runs.
class Shell : public Behaviour {
 public:
  int damage = 1;
  int hits = 0;
  ObjRef trail;
  // This pointer and the next are not listed in reflect(), yet copies carry them: the copies'
  // hooks and pings arrive in the same Armoury.
  std::vector<std::string>* log = nullptr;
  int* pings = nullptr;

  void awake() override { note("awake"); }
  void start() override { note("start"); }
  void on_destroy() override { note("destroy"); }
  void ping() { ++*pings; }
  void run() { start_routine(tick()); }
  // Never finishes by itself, so it goes on counting until its behaviour's use ends.
  Routine tick() {
    for (;;) {
      ++*pings;
      co_await seconds(0.1f);
    }
  }
  void note(const char* what) {
    if (log) log->push_back(what);
  }
  static void reflect(TypeBuilder<Shell>& t) {
    t.RL_FIELD(damage).RL_FIELD(trail).RL_STATE(hits).RL_OP(ping);
  }
};
RUSHLINE_REGISTER(Shell)

struct Armoury {
  std::vector<std::string> log;  // outlives the world, whose scripts write it as they go
  int pings = 0;
  World world;
  Object* shell = nullptr;
  Pool* pool = nullptr;

  explicit Armoury(int size) {
    Object& templates = world.create("Templates");
    // Switched off before the shell is made below it, so neither the template nor the copies
    // waiting in the pool wake.
    templates.set_active(false);
    shell = &world.create("Shell", &templates);
    Object& trail = world.create("Trail", shell);
    auto& script = shell->add<Shell>();
    script.damage = 7;
    script.trail = trail;
    script.log = &log;
    script.pings = &pings;
    pool = &shell->add<Pool>();
    pool->size = size;
    // Comes last, because the copies made here take the fields, the references and the pool size
    // as they are now.
    world.fill_pool(*pool);
  }
  Object& fire(Vec3 at) { return world.instantiate(*shell, at, Quat{}); }
  static Shell& script(Object& copy) { return *copy.get<Shell>(); }
};

TEST(Pool, ACopyMadeAheadIsHandedOutPlacedAndStartedAsAFreshCopy) {
  Armoury a(2);
  EXPECT_EQ(a.pool->ready(), 2);
  EXPECT_EQ(a.world.roots().size(), 1u) << "copies waiting in a pool are in no scene";
  EXPECT_TRUE(a.log.empty()) << "a copy made ahead never wakes while it waits";

  Object& copy = a.fire({1, 2, 3});
  EXPECT_EQ(a.pool->ready(), 1);
  EXPECT_EQ(copy.get<Pool>(), nullptr) << "a copy is no template";
  EXPECT_TRUE(copy.active_in_hierarchy());
  EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(a.world.find_path("/Shell"), &copy);
  EXPECT_EQ(Armoury::script(copy).damage, 7);
  // The reference was set to the template's trail and must now lead to the copy's own.
  EXPECT_EQ(Armoury::script(copy).trail.get(), copy.find_child("Trail"));
  a.world.step(1 / 60.0f);
  EXPECT_EQ(a.log, (std::vector<std::string>{"awake", "start"}));
}

TEST(Pool, ADestroyedCopyGoesBackAsItsTemplateAndEndsWhatItHadRunning) {
  Armoury a(1);
  Object& copy = a.fire({});
  a.world.step(1 / 60.0f);
  Shell& script = Armoury::script(copy);
  // From here the copy is changed in several ways: state, a field, scale, a child's active flag, a
  // routine and a delayed call. None of it may reach the next use.
  script.hits = 3;
  script.damage = 9;
  copy.transform().set_local_scale({2, 2, 2});
  copy.find_child("Trail")->set_active(false);
  script.run();
  a.world.invoke(script, "ping", 0.5f);
  a.world.destroy(copy, 2);  // a timed destroy still waiting when the copy is destroyed sooner
  a.world.destroy(copy);
  a.world.step(1 / 60.0f);
  EXPECT_EQ(a.pool->ready(), 1);
  EXPECT_FALSE(copy.destroyed()) << "the copy waits for its next use";
  EXPECT_EQ(a.log.back(), "destroy");
  const int pings = a.pings;
  // A full second, past the delayed call at 0.5 s and about ten turns of the routine.
  for (int i = 0; i < 60; ++i) a.world.step(1 / 60.0f);
  EXPECT_EQ(a.pings, pings) << "its routine and delayed call ended with it";

  Object& again = a.fire({});
  // The same address shows that the pooled copy was used again and not replaced.
  EXPECT_EQ(&again, &copy);
  EXPECT_EQ(script.hits, 0);
  EXPECT_EQ(script.damage, 7);
  EXPECT_EQ(script.trail.get(), copy.find_child("Trail"));
  EXPECT_TRUE(copy.find_child("Trail")->active_self());
  EXPECT_EQ(copy.transform().local_scale(), Vec3(1, 1, 1));
  a.world.step(1 / 60.0f);
  EXPECT_EQ(a.log, (std::vector<std::string>{"awake", "start", "destroy", "awake", "start"}));
  // 150 frames are 2.5 s, past the two seconds of the earlier timed destroy.
  for (int i = 0; i < 150; ++i) a.world.step(1 / 60.0f);
  EXPECT_TRUE(copy.active_self()) << "the timed destroy of its last use is gone with it";
}

TEST(Pool, ACopyThatNoLongerFitsIsDestroyedAndAnEmptyPoolMakesFreshCopies) {
  Armoury a(1);
  Object& pooled = a.fire({});
  Object& fresh = a.fire({});
  EXPECT_NE(&fresh, &pooled);
  // References that turn false once their object is gone, so the result can be asked without
  // touching a destroyed object.
  ObjRef fresh_ref(fresh), pooled_ref(pooled);
  // A second script makes the copy's components differ from the template's.
  pooled.add<Shell>();
  a.world.destroy(pooled);
  a.world.destroy(fresh);
  a.world.step(1 / 60.0f);
  EXPECT_FALSE(fresh_ref) << "a fresh copy is destroyed as ever";
  EXPECT_FALSE(pooled_ref) << "a copy whose components changed cannot be made again";
  EXPECT_EQ(a.pool->ready(), 0);
}

TEST(Pool, TheSceneFillsThePoolsOfItsTemplatesAsItIsBuilt) {
  World world;
  const auto result = load_scene_text(world, R"({"objects": [
      {"name": "Templates", "active": false, "children": [
        {"name": "Ball", "components": [{"type": "Pool", "fields": {"size": 3}}]}]}]})",
                                      "t.json");
  ASSERT_TRUE(result.ok());
  const auto* pool = world.find_path("/Templates/Ball")->get<Pool>();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->ready(), 3);
  world.clear_scene();
  EXPECT_EQ(world.object_count(), 0u) << "the copies go with their scene";
}

}  // namespace
