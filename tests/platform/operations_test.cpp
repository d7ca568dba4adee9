// Operations named from code: delayed calls and tween completions by member or by name, routine
// operations, and the warnings for names that no behaviour has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/world.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Each operation leaves a count behind, so the fields tell whether and how often it ran.
// unregistered() is missing from reflect(), so it is a real member without a registered name.
class Caller : public Behaviour {
 public:
  int pings = 0;
  int added = 0;
  int steps = 0;

  void ping() { ++pings; }
  void add(int n) { added += n; }
  void unregistered() {}
  Routine count_steps() {
    ++steps;
    co_await seconds(1);
    ++steps;
  }

  void ping_later(float delay) { invoke(&Caller::ping, delay); }
  void add_later(int n, float delay) { invoke(&Caller::add, n, delay); }
  // Repeats through this line share one call site: three calls with "pnig" warn once, yet "add"
  // sent through it afterwards still gets its own warning.
  void by_name(const char* operation, float delay) { invoke(operation, delay); }
  void unregistered_later() { invoke(&Caller::unregistered, 1); }

  static void reflect(TypeBuilder<Caller>& t) {
    t.RL_STATE(pings).RL_STATE(added).RL_OP(ping).RL_OP(add).RL_OP(count_steps);
  }
};
RUSHLINE_REGISTER(Caller)

// Collects the warnings shown while it lives.
class Warnings {
 public:
  // The sink captures this, so the object must stay where it is while it listens. Levels other
  // than warning are dropped, which makes the size of lines the number of warnings.
  Warnings() {
    log::set_sink([this](log::Level level, std::string_view text) {
      if (level == log::Level::warning) lines.emplace_back(text);
    });
  }
  // Replaces the sink with an empty one, as the old one points to this object, which is about to
  // go.
  ~Warnings() { log::set_sink({}); }
  std::vector<std::string> lines;
};

// Steps whole frames until their sum reaches the given time, so a part frame counts as a full one.
// Rounding in the sum can add a frame, and the tests leave margins wider than that.
void run(World& world, float seconds) {
  for (float t = 0; t < seconds; t += kFrame) world.step(kFrame);
}

}  // namespace

TEST(Operations, ADelayedCallNamedByItsMemberRunsWithItsArgument) {
  World world;
  auto& c = world.create("A").add<Caller>();
  c.ping_later(0.5f);
  c.add_later(7, 0.5f);
  // The call is due at 0.5 s: this stops about six frames short of it, and the next run goes about
  // six past.
  run(world, 0.4f);
  EXPECT_EQ(c.pings, 0);
  run(world, 0.2f);
  EXPECT_EQ(c.pings, 1);
  EXPECT_EQ(c.added, 7) << "an int operation gets the argument it was scheduled with";
}

TEST(Operations, ADelayedCallThatCannotRunWarnsOncePerCallSiteAndSchedulesNothing) {
  Warnings warnings;
  World world;
  auto& c = world.create("A").add<Caller>();
  for (int i = 0; i < 3; ++i) c.by_name("pnig", 0.1f);
  c.by_name("add", 0.1f);
  c.unregistered_later();
  // Goes well past the 0.1 s delays, so a ping or an add queued after all would show in the
  // counts.
  run(world, 1.5f);
  EXPECT_EQ(c.pings, 0);
  EXPECT_EQ(c.added, 0);
  ASSERT_EQ(warnings.lines.size(), 3u);
  EXPECT_EQ(warnings.lines[0].find("delayed call 'pnig' on /A: Caller has no such operation; "
                                   "nothing scheduled (tests/platform/operations_test.cpp:"),
            0u)
      << warnings.lines[0];
  EXPECT_NE(warnings.lines[1].find("'add' on /A: needs an int argument"), std::string::npos)
      << warnings.lines[1];
  EXPECT_NE(warnings.lines[2].find("no registered operation of Caller"), std::string::npos)
      << warnings.lines[2];
}

TEST(Operations, AnOperationReturningARoutineStartsItOnItsBehaviour) {
  World world;
  Object& a = world.create("A");
  auto& c = a.add<Caller>();
  EXPECT_EQ(a.send("count_steps"), 1);
  EXPECT_EQ(c.steps, 1) << "a started routine runs at once up to its first wait";
  EXPECT_EQ(world.routine_count(), 1u);
  // Passes the one-second wait, after which the routine counts its second step.
  run(world, 1.1f);
  EXPECT_EQ(c.steps, 2);
}

TEST(Operations, SendingANameNoBehaviourHasWarnsOncePerCallSite) {
  Warnings warnings;
  World world;
  Object& a = world.create("A");
  a.add<Caller>();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a.send("ShowTimeOvr"), 0);
  // The operation exists but cannot run without a number, so this gives a second, different
  // warning, while the misspelt name sent twice above gave one.
  EXPECT_EQ(a.send("add"), 0) << "an int operation is not called without its argument";
  ASSERT_EQ(warnings.lines.size(), 2u);
  EXPECT_EQ(warnings.lines[0].find("/A: no operation ShowTimeOvr on Caller; call skipped"), 0u)
      << warnings.lines[0];
  EXPECT_EQ(warnings.lines[1].find("/A: Caller.add needs an int argument"), 0u)
      << warnings.lines[1];
}

TEST(Operations, ATweenCompletionNamesItsMemberOrWarnsAtTheRequest) {
  Warnings warnings;
  World world;
  Object& a = world.create("A");
  auto& c = a.add<Caller>();
  auto& tweens = world.service<Tweens>();
  // Both tweens last 0.2 s, so the run of 0.5 s below sees them finish.
  tweens.move(a).x(1).time(0.2f).then(&Caller::ping, a).start();
  tweens.scale(a).to({2, 2, 2}).time(0.2f).then("pnig", a).start();
  EXPECT_EQ(warnings.lines.size(), 1u) << "the missing completion is told when it is asked for";
  run(world, 0.5f);
  EXPECT_EQ(c.pings, 1);
  ASSERT_EQ(warnings.lines.size(), 1u) << "and only once";
  EXPECT_EQ(warnings.lines[0].find("tween completion 'pnig' on /A: no operation pnig on Caller"),
            0u)
      << warnings.lines[0];
}
