/*
 * Checks the world's behaviour hooks, object tree, transforms, scheduling, reflection, random
 * draws and services by driving them through their public calls. Most tests build a World, attach
 * a probe behaviour, move time on with step(kFrame) and compare a log or counter with the expected
 * result. The probes write through raw pointers into variables of the test, so those variables
 * have to stay alive for as long as a hook or routine may run. Hooks that run inside add() come
 * before the test can set such a pointer, which decides what each expected log begins with.
 */
#include "platform/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/log.h"

using namespace platform;

namespace {

// Records the hooks it receives, in order.
class Recorder : public Behaviour {
 public:
  // Not owned. While it is null, note() drops what it is given, so hooks that run during
  // add<Recorder>() on an active object leave no entry.
  std::vector<std::string>* log = nullptr;
  // Counts the updates, and also serves as a plain number for the copy and reflection tests to set
  // and read back.
  int ticks = 0;
  // Lets the copy test see where a reference into a copied tree points afterwards.
  ObjRef other;

  void awake() override { note("awake"); }
  void on_enable() override { note("enable"); }
  void on_disable() override { note("disable"); }
  void start() override { note("start"); }
  void update() override {
    ++ticks;
    note("update");
  }
  void ping() { note("ping"); }
  void note(const std::string& s) {
    if (log) log->push_back(s);
  }
  // The first step is counted as soon as the routine is started, and another after each wait. The
  // loop has no end of its own: it stops when the world drops the routine, and `steps` must
  // outlive it.
  Routine counter(int* steps, float wait) {
    for (;;) {
      ++*steps;
      co_await seconds(wait);
    }
  }
  void run_counter(int* steps, float wait) { start_routine(counter(steps, wait)); }
  void later(float delay) { invoke("ping", delay); }
  // Notes itself before scheduling the next run, so the number of "again" entries equals the
  // number of runs.
  void again() {
    note("again");
    invoke("again", 0);
  }
  // Gives all look-ups one shared call site, which the test of repeated warnings depends on.
  void look_up(std::string_view name) { find(name); }

  // `ticks` is registered as state and `other` as a field; the reflection test expects the state
  // entry to have `scene` false. `log` is left out, so it has no entry to look up by name.
  static void reflect(TypeBuilder<Recorder>& t) {
    t.RL_STATE(ticks).RL_FIELD(other).RL_OP(ping).RL_OP(again);
  }
};
RUSHLINE_REGISTER(Recorder)

// Writes its object's name into a shared log each frame.
class NameLogger : public Behaviour {
 public:
  std::string* log = nullptr;
  // No separator is added: with one-letter object names the string reads as the order of the
  // updates, such as "ACE".
  void update() override { *log += object().name(); }
  static void reflect(TypeBuilder<NameLogger>&) {}
};
RUSHLINE_REGISTER(NameLogger)

constexpr float kFrame = 1.0f / 60.0f;

}  // namespace

// Start waits for the first step and shares that frame with the first update; the second frame
// adds an update alone.
TEST(Lifecycle, StartRunsOnceBeforeTheFirstUpdate) {
  std::vector<std::string> log;
  World world;
  auto& r = world.create("A").add<Recorder>();
  r.log = &log;
  log.clear();  // awake and enable ran while attaching, before the log was set
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "update"}));
}

TEST(Lifecycle, UnderAnInactiveRootABehaviourWaitsForActivation) {
  std::vector<std::string> log;
  World world;
  Object& root = world.create("Level3");
  // The root goes inactive before the child exists, so attaching the Recorder runs no hook and the
  // log is in place in time to catch awake.
  root.set_active(false);
  Object& child = world.create("Obstacle", &root);
  auto& r = child.add<Recorder>();
  r.log = &log;
  world.step(kFrame);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child.active_in_hierarchy());

  root.set_active(true);
  // Activation runs awake and enable at once, without a step; start is left for the next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
  world.step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "start", "update"}));
}

TEST(Lifecycle, ADisabledBehaviourStartsTheFirstTimeItIsEnabled) {
  std::vector<std::string> log;
  World world;
  auto& r = world.create("A").add<Recorder>();
  r.log = &log;
  // Awake and enable have already run inside add(), unlogged. Disabling before the first step
  // leaves start pending, which started() confirms after a whole frame.
  r.set_enabled(false);
  world.step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"disable"}));
  EXPECT_FALSE(r.started());
  r.set_enabled(true);
  world.step(kFrame);
  // Switching off and on again after the start gives a disable and an enable, but no second start.
  r.set_enabled(false);
  r.set_enabled(true);
  world.step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"disable", "enable", "start", "update", "disable",
                                           "enable", "update"}));
}

// Dormant behaviours leave the frame lists and come back in creation order, however level
// activation, disabling and destroying interleave.
TEST(Lifecycle, PerFrameHooksKeepCreationOrderAcrossActivation) {
  World world;
  std::string log;
  Object& level = world.create("Level");
  level.set_active(false);
  auto add = [&](const char* name, Object* parent) -> NameLogger& {
    auto& b = world.create(name, parent).add<NameLogger>();
    b.log = &log;
    return b;
  };
  add("A", nullptr);
  NameLogger& b = add("B", &level);
  NameLogger& c = add("C", nullptr);
  add("D", &level);
  add("E", nullptr);
  auto frame = [&] {
    log.clear();
    world.step(kFrame);
    return log;
  };
  // B and D sit under the inactive level, so of the five created in order A to E three are
  // updated.
  EXPECT_EQ(frame(), "ACE");
  level.set_active(true);
  EXPECT_EQ(frame(), "ABCDE");
  // C goes out by its own switch while B and D go out with their parent, so both ways of becoming
  // dormant overlap in one frame.
  c.set_enabled(false);
  level.set_active(false);
  EXPECT_EQ(frame(), "AE");
  level.set_active(true);
  c.set_enabled(true);
  EXPECT_EQ(frame(), "ABCDE");
  // Off and on with no frame between must not lose C, list it twice or move it to the end.
  c.set_enabled(false);
  c.set_enabled(true);
  EXPECT_EQ(frame(), "ABCDE");
  // Destruction waits for the end of the frame, so B still updates once more and is missing from
  // the frame after.
  world.destroy(b.object());
  EXPECT_EQ(frame(), "ABCDE");
  EXPECT_EQ(frame(), "ACDE");
}

// Removing objects anywhere keeps the order of the rest, by position and by path.
TEST(Objects, RemovalKeepsTheOrderOfChildrenAndRoots) {
  World world;
  Object& parent = world.create("Parent");
  for (const char* n : {"a", "b", "c", "d"}) world.create(n, &parent);
  // Without b the children are a, c, d; e joins at the end, and moving a to the root leaves c, d,
  // e.
  world.destroy_now(*parent.child(1));
  world.create("e", &parent);
  parent.child(0)->set_parent(nullptr);
  std::string names;
  for (std::size_t i = 0; i < parent.child_count(); ++i) names += parent.child(i)->name();
  EXPECT_EQ(names, "cde");
  // One past the last child gives null, so an index out of range can be tested for.
  EXPECT_EQ(parent.child(3), nullptr);

  Object& kept = world.create("Kept");
  world.keep_across_loads(kept);
  world.create("Gone").add<Recorder>();
  // Takes away Parent with its children, the former child a that is now a root, and Gone; the kept
  // object is the one root left.
  world.clear_scene();
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots()[0], &kept);
  EXPECT_EQ(world.find("c"), nullptr);
  EXPECT_EQ(world.find("Kept"), &kept);
  EXPECT_EQ(world.object_count(), 1u);
  // The name was used by an object that has been cleared. Both look-ups must give the new object,
  // not an entry left from the old one.
  world.create("Gone");
  EXPECT_EQ(world.find_path("/Gone"), world.find("Gone"));
}

TEST(Objects, FindByNameSeesOnlyActiveObjects) {
  World world;
  Object& root = world.create("Root");
  Object& a = world.create("Target", &root);
  EXPECT_EQ(world.find("Target"), &a);
  root.set_active(false);
  EXPECT_EQ(world.find("Target"), nullptr);
  EXPECT_EQ(world.find_any("Target"), &a);
  // The active object is found although an inactive one of the same name was created first. Once
  // it is renamed, "Target" belongs to the inactive one alone and find() gives null, while the
  // path still reaches it.
  Object& b = world.create("Target");
  EXPECT_EQ(world.find("Target"), &b);
  b.set_name("Other");
  EXPECT_EQ(world.find("Target"), nullptr);
  EXPECT_EQ(world.find("Other"), &b);
  EXPECT_EQ(world.find_path("/Root/Target"), &a);
  EXPECT_EQ(root.find_child("Target"), &a);
}

TEST(Objects, AMissingObjectIsWarnedOncePerCallSiteAndNameInEachRun) {
  std::vector<std::string> warnings;
  log::set_sink([&](log::Level level, std::string_view text) {
    if (level == log::Level::warning) warnings.emplace_back(text);
  });
  // The second turn of the loop repeats the same name from the same call site and must stay
  // silent, so two names asked for twice each give two warnings.
  auto look_up_twice = [](World& world, const char* name) {
    Recorder& looker = world.create("Looker").add<Recorder>();
    for (int i = 0; i < 2; ++i) looker.look_up(name);
  };
  World first;
  look_up_twice(first, "Gone");
  look_up_twice(first, "Missing");
  EXPECT_EQ(warnings.size(), 2u);
  // A new run warns afresh.
  World second;
  look_up_twice(second, "Gone");
  // The sink refers to the local `warnings`, so it is taken off before the test can end, including
  // by the ASSERT that follows.
  log::set_sink(nullptr);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[2].find("no active object named 'Gone'"), std::string::npos) << warnings[2];
}

TEST(Objects, DestroyTakesEffectAtTheEndOfTheFrame) {
  World world;
  Object& a = world.create("A");
  // The reference turns false once its object is gone, so it can be tested after the destruction,
  // when `a` itself may no longer be used.
  ObjRef ref(a);
  world.destroy(a);
  EXPECT_EQ(world.find("A"), &a);
  world.step(kFrame);
  EXPECT_FALSE(ref);
  EXPECT_EQ(world.find("A"), nullptr);

  Object& b = world.create("B");
  ObjRef later(b);
  world.destroy(b, 0.5f);
  // 29 frames make about 0.483 s, short of the delay. The 30th lands on 0.5 s give or take
  // rounding, so one further frame is stepped before the object must be gone.
  for (int i = 0; i < 29; ++i) world.step(kFrame);
  EXPECT_TRUE(later);
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_FALSE(later);
}

TEST(Objects, ACopiedTemplateIsIndependentOfItsOriginal) {
  World world;
  Object& original = world.create("Ball");
  original.set_tag("Ammo");
  Object& part = world.create("Part", &original);
  part.transform().set_local_position({0, 1, 0});
  auto& r = original.add<Recorder>();
  r.ticks = 7;
  r.other = ObjRef(part);  // points inside the copied tree

  Object& copy = world.instantiate(original, {10, 0, 0}, Quat::euler(0, 90, 0));
  EXPECT_NE(&copy, &original);
  EXPECT_EQ(copy.tag(), "Ammo");
  EXPECT_NEAR(copy.transform().position().x, 10, 1e-5);
  auto* rc = copy.get<Recorder>();
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->ticks, 7);
  ASSERT_EQ(copy.child_count(), 1u);
  // The copied reference points at the copy's own child, not at the original's part.
  EXPECT_EQ(rc->other.get(), copy.child(0));

  // Changes to the copy's field and child must leave the original's values as they were.
  rc->ticks = 1;
  copy.child(0)->transform().set_local_position({5, 5, 5});
  EXPECT_EQ(r.ticks, 7);
  EXPECT_EQ(part.transform().local_position(), (Vec3{0, 1, 0}));
  // The child inherits the copy's rotation: yaw 90 turns local +Y into world +Y still.
  EXPECT_NEAR(copy.child(0)->transform().position().x, 10 + 5, 1e-4);
  // With yaw 90 local +Z becomes world +X and local +X becomes world -Z, so the offset (5, 5, 5)
  // gives x 15 and z -5.
  EXPECT_NEAR(copy.child(0)->transform().position().z, -5, 1e-4);
}

TEST(Objects, SendCallsEveryComponentThatHasTheOperation) {
  std::vector<std::string> log;
  World world;
  Object& a = world.create("A");
  a.add<Recorder>().log = &log;
  a.add<Recorder>().log = &log;
  log.clear();
  // The result is the number of components that took the call: two here, and zero for a name none
  // of them has registered.
  EXPECT_EQ(a.send("ping"), 2);
  EXPECT_EQ(a.send("nothing"), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"ping", "ping"}));
}

TEST(Transforms, EulerAnglesRoundTripAndYawTurnsForwardIntoRight) {
  const Vec3 f = Quat::euler(0, 90, 0) * Vec3::forward();
  EXPECT_NEAR(f.x, 1, 1e-6);
  EXPECT_NEAR(f.z, 0, 1e-6);
  for (Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 90, 5}, Vec3{45, 270, 300}, Vec3{0, 0, 0}}) {
    const Vec3 back = Quat::euler(e).euler_angles();
    // Compared as rotations, because different angle triples can describe the same turn.
    EXPECT_LT(angle_between(Quat::euler(back), Quat::euler(e)), 1e-2) << e.x << " " << e.y;
    if (e.y != 90) {
      EXPECT_NEAR(back.x, e.x, 1e-3);
    }
  }
  // With the pitch straight up or down, yaw and roll turn about the same axis and the triple is
  // not unique. What must hold is the same rotation, with each angle from 0 up to but not
  // including 360.
  const Vec3 neg = Quat::euler(-90, -180, 0).euler_angles();
  EXPECT_LT(angle_between(Quat::euler(neg), Quat::euler(-90, -180, 0)), 1e-2);
  for (float a : {neg.x, neg.y, neg.z}) {
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
  }
}

TEST(Transforms, ParentsCarryTheirChildren) {
  World world;
  Object& parent = world.create("P");
  Object& child = world.create("C", &parent);
  parent.transform().set_position({1, 2, 3});
  parent.transform().set_local_euler_angles({0, 90, 0});
  parent.transform().set_local_scale({2, 2, 2});
  child.transform().set_local_position({0, 0, 1});
  // The child's local z of 1 is doubled by the scale and turned onto +X by the yaw: x is 1 + 2 =
  // 3, while z stays the parent's 3.
  const Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  // A world position set on a child is worked back through the parent's move, turn and scale into
  // a local one; the parent itself must not change.
  child.transform().set_position({0, 0, 0});
  EXPECT_NEAR(child.transform().position().y, 0, 1e-5);
  EXPECT_EQ(parent.transform().local_euler_angles(), (Vec3{0, 90, 0}));

  Object& looker = world.create("L");
  looker.transform().look_at({5, 0, 0});
  EXPECT_NEAR(looker.transform().forward().x, 1, 1e-5);
  // The move follows the object's own axes: it faces +X after look_at, so 2 along its forward ends
  // at x = 2.
  looker.transform().translate({0, 0, 2});
  EXPECT_NEAR(looker.transform().position().x, 2, 1e-5);
}

// World poses are kept once read: each change above (or a new parent) must be seen by the next
// read, every time, however deep the object sits.
TEST(Transforms, AKeptWorldPoseFollowsEveryChangeAboveIt) {
  World world;
  Object& top = world.create("Top");
  Object& mid = world.create("Mid", &top);
  Object& leaf = world.create("Leaf", &mid);
  Object& other = world.create("Other");
  other.transform().set_position({0, 5, 0});
  mid.transform().set_local_position({1, 0, 0});
  leaf.transform().set_local_position({0, 0, 2});
  leaf.transform().set_local_euler_angles({0, 30, 0});
  // Builds the world rotation from the local ones alone, parent on the left at each level, so it
  // does not depend on any kept pose.
  auto walked_rotation = [](const Object& o) {
    Quat q = o.transform().local_rotation();
    for (const Object* p = o.parent(); p; p = p->parent()) q = p->transform().local_rotation() * q;
    return q;
  };
  // The changes are applied in this order to the same objects, each on top of those before it, so
  // moving an entry alters what the later ones test.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"top moved",
       [&] {
         top.transform().set_position({3, 0, 0});
       }},
      {"top turned", [&] { top.transform().set_local_rotation(Quat::euler(0, 90, 0)); }},
      {"top turned by angles",
       [&] {
         top.transform().set_local_euler_angles({10, 0, 0});
       }},
      {"top scaled",
       [&] {
         top.transform().set_local_scale({2, 2, 2});
       }},
      {"mid rotated",
       [&] {
         mid.transform().rotate({0, 45, 0});
       }},
      {"mid under another", [&] { mid.set_parent(&other, false); }},
      {"leaf to the root", [&] { leaf.set_parent(nullptr, false); }},
      {"leaf back under top", [&] { leaf.set_parent(&top, false); }},
  };
  for (const auto& [what, change] : changes) {
    (void)leaf.transform().position();
    (void)leaf.transform().rotation();
    (void)leaf.transform().euler_angles();
    // The reads just above fill the kept poses. Without them there would be nothing out of date
    // for the checks below to catch.
    change();
    const Object* p = leaf.parent();
    const Vec3 want = p ? p->transform().transform_point(leaf.transform().local_position())
                        : leaf.transform().local_position();
    EXPECT_EQ(leaf.transform().position(), want) << what;
    EXPECT_EQ(leaf.transform().rotation(), walked_rotation(leaf)) << what;
    // A root reads its angles back as they were set.
    EXPECT_EQ(leaf.transform().euler_angles(),
              p ? walked_rotation(leaf).euler_angles() : leaf.transform().local_euler_angles())
        << what;
  }
}

TEST(Scheduling, DelayedCallsAndRoutinesFreezeAtTimeScaleZero) {
  std::vector<std::string> log;
  World world;
  auto& r = world.create("A").add<Recorder>();
  // Gets the start and the first update over with before the log is attached, so the log holds
  // what the test itself sets off.
  world.step(kFrame);
  r.log = &log;
  int steps = 0;
  r.run_counter(&steps, 0.5f);
  r.later(0.5f);
  EXPECT_EQ(steps, 1);

  world.time().set_scale(0);
  // 120 frames would be two seconds at normal scale, four times the delay, yet neither the routine
  // nor the call may fall due.
  for (int i = 0; i < 120; ++i) world.step(kFrame);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ping"), 0);

  world.time().set_scale(1);
  // 31 frames are about 0.517 s: past the 0.5 s delay with a frame to spare for rounding, and well
  // short of the routine's next wait at 1 s.
  for (int i = 0; i < 31; ++i) world.step(kFrame);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ping"), 1);
}

// A call that schedules itself with no delay waits for the next frame instead of running for
// ever inside this one.
TEST(Scheduling, ACallSchedulingItselfWithNoDelayRunsOnceAFrame) {
  std::vector<std::string> log;
  World world;
  auto& r = world.create("A").add<Recorder>();
  world.step(kFrame);
  r.log = &log;
  r.later(0);
  r.again();
  for (int i = 0; i < 3; ++i) world.step(kFrame);
  // The direct call above logs once and each of the three frames once more, which makes four.
  EXPECT_EQ(std::count(log.begin(), log.end(), "again"), 4);
  EXPECT_EQ(std::count(log.begin(), log.end(), "ping"), 1);
}

TEST(Scheduling, RoutinesEndWhenTheirObjectIsDeactivated) {
  World world;
  Object& a = world.create("A");
  auto& r = a.add<Recorder>();
  int steps = 0;
  r.run_counter(&steps, 0.1f);
  EXPECT_EQ(world.routine_count(), 1u);
  a.set_active(false);
  EXPECT_EQ(world.routine_count(), 0u);
  a.set_active(true);
  // Activating the object again does not revive the routine: in this second it would have counted
  // about ten more steps.
  for (int i = 0; i < 60; ++i) world.step(kFrame);
  EXPECT_EQ(steps, 1);
}

TEST(Scheduling, DelayedCallsEndWithTheirBehaviour) {
  World world;
  Object& a = world.create("A");
  auto& r = a.add<Recorder>();
  r.later(0.1f);
  EXPECT_TRUE(world.component(r.id()));
  // The object goes at the end of the first frame below, while the call would fall due about six
  // frames in, so the loop runs well past that moment.
  world.destroy(a);
  for (int i = 0; i < 30; ++i) world.step(kFrame);  // no call into a destroyed behaviour
  EXPECT_EQ(world.object_count(), 0u);

  // Frozen, so nothing falls due: the calls go with their behaviour, however it goes.
  world.time().set_scale(0);
  auto& kept = world.create("Kept").add<Recorder>();
  kept.later(1);
  Object& b = world.create("B");
  b.add<Recorder>().later(1);
  b.add<Recorder>().later(2);
  auto& removed = world.create("C").add<Recorder>();
  removed.later(1);
  // One call each for `kept` and `removed` and two on b's pair of behaviours. destroy_now() drops
  // b's two at once, and destroying `removed` alone drops its call when the frame ends.
  EXPECT_EQ(world.delayed_count(), 4u);
  world.destroy_now(b);
  EXPECT_EQ(world.delayed_count(), 2u);
  world.destroy(removed);
  world.step(kFrame);
  EXPECT_EQ(world.delayed_count(), 1u);
  EXPECT_TRUE(world.is_invoking(kept, "ping"));
}

TEST(Reflection, FieldsAndOperationsByName) {
  const TypeInfo* t = Registry::instance().find("Recorder");
  ASSERT_NE(t, nullptr);
  World world;
  Object& a = world.create("A");
  auto& r = a.add<Recorder>();
  const FieldInfo* ticks = t->field("ticks");
  ASSERT_NE(ticks, nullptr);
  EXPECT_FALSE(ticks->scene);
  EXPECT_TRUE(ticks->set(r, Value(12)));
  EXPECT_EQ(r.ticks, 12);
  // Text does not convert to the number field: set() reports false and the 12 stays.
  EXPECT_FALSE(ticks->set(r, Value("twelve")));
  EXPECT_EQ(ticks->get(r).number(), 12);
  // Recorder's own reflect() does not list this field, yet it is found by name, and setting it
  // really disables the behaviour.
  ASSERT_NE(t->field("enabled"), nullptr);
  EXPECT_TRUE(t->field("enabled")->set(r, Value(false)));
  EXPECT_FALSE(r.enabled());
  EXPECT_NE(t->op("ping"), nullptr);
}

TEST(Random, DrawsStayInsideClosedRangesAndRepeatWithTheSeed) {
  // Both generators must make the same draws in the same order, an int and then a float each turn;
  // one extra draw from either would put them out of step.
  Random a(7), b(7);
  bool saw_lo = false, saw_hi = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = a.range(1, 3);
    EXPECT_EQ(v, b.range(1, 3));
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 3);
    // Staying in range is not enough: both ends of 1 to 3 have to turn up as well, since the range
    // is closed.
    saw_lo |= v == 1;
    saw_hi |= v == 3;
    const float f = a.range(-1.0f, 1.0f);
    EXPECT_EQ(f, b.range(-1.0f, 1.0f));
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_TRUE(saw_lo && saw_hi);
}

namespace {
// A service that, at the end of a frame, brings many others into being (as a scene load whose
// scripts first ask for them does); each of those counts its own ends of frame.
template <int N>
struct Counted : Service {
  // The number N serves to make each Counted a type of its own, so one world can hold 32 of them
  // side by side.
  explicit Counted(World&) {}
  void end_of_frame() override { ++ends; }
  int ends = 0;
};
struct Spawner : Service {
  explicit Spawner(World& w) : world(w) {}
  // Asks for the services while the world is still going through its list, so that list grows in
  // the middle of the pass.
  void end_of_frame() override { spawn(std::make_integer_sequence<int, 32>{}); }
  template <int... N>
  void spawn(std::integer_sequence<int, N...>) {
    (world.service<Counted<N>>(), ...);
  }
  World& world;
};
}  // namespace

TEST(Services, OnesCreatedDuringAPassJoinIt) {
  World world;
  world.service<Spawner>();
  world.step(1.0f / 60);
  // Had the service not been made during the step, asking here would create it with a count of 0;
  // a 1 shows that it was made and took part in the same pass.
  EXPECT_EQ(world.service<Counted<0>>().ends, 1);
  EXPECT_EQ(world.service<Counted<31>>().ends, 1);
}
