#include "motion/family.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/tween.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
namespace family = game::family;

namespace {

// A level and stage on which `leg` is the one its member requests, or level 0.
std::pair<int, int> where_requested(const family::Leg& leg) {
  for (int level = 1; level <= 15; ++level)
    for (int count = 1; count <= 3; ++count)
      if (family::find(leg.member, leg.op, level, count) == &leg) return {level, count};
  return {0, 0};
}

// Values of the leg's kind, in the leg's space.
Vec3 read(const family::Leg& leg, const Object& o) {
  const Transform& t = o.transform();
  const bool local = leg.space == Space::self;
  switch (leg.kind) {
    case TweenKind::move:
      return local ? t.local_position() : t.position();
    case TweenKind::rotate:
      return local ? t.local_euler_angles() : t.euler_angles();
    case TweenKind::scale:
      return t.local_scale();
  }
  return {};
}

// Angles compare on the circle; other values directly.
void expect_near(const family::Leg& leg, Vec3 actual, Vec3 expected, const char* when) {
  for (int i = 0; i < 3; ++i) {
    float d = actual[i] - expected[i];
    if (leg.kind == TweenKind::rotate) d = std::remainder(d, 360.0f);
    EXPECT_NEAR(d, 0, 1e-3f) << leg.member << "." << leg.op << " axis " << i << " " << when;
  }
}

std::string leg_name(const family::Leg& leg) {
  return std::string(leg.member) + "." + std::string(leg.op);
}

}  // namespace

// Every leg of the table: where it applies it moves its object to its target in one pass, along
// its easing, and repeats as its row says.
TEST(FamilyTable, EveryLegReachesItsTargetAlongItsEasingAndRepeats) {
  for (const family::Leg& leg : family::legs()) {
    SCOPED_TRACE(leg_name(leg));
    const auto [level, count] = where_requested(leg);
    ASSERT_NE(level, 0) << "an earlier row of the same member hides this one";
    World world;
    game::GameManager::Instance(world).i_CurrentLevel = level;
    game::GameManager::Instance(world).count = count;
    // Local legs move a child of an offset parent, so that local and world values differ.
    Object& parent = world.create("Holder");
    parent.transform().set_local_position({5, -3, 2});
    Object& obj = world.create("Member", leg.space == Space::self ? &parent : nullptr);
    obj.transform().set_local_position({0.5f, 1, 2});
    obj.transform().set_local_euler_angles({10, 20, 30});
    const Vec3 from = read(leg, obj);
    const Vec3 to = leg.resolved_target(from);
    const float pass = leg.pass_time(from);
    ASSERT_GT(pass, 0);

    ASSERT_TRUE(family::request(leg, obj, obj));
    if (leg.delay > 0) world.step(leg.delay);
    expect_near(leg, read(leg, obj), from, "when the delay ends");
    world.step(pass / 2);
    expect_near(leg, read(leg, obj), lerp(from, to, ease(leg.ease, 0.5f)), "at mid-pass");
    world.step(pass / 2);
    switch (leg.repeat) {
      case Repeat::none:
        expect_near(leg, read(leg, obj), to, "after one pass");
        EXPECT_FALSE(world.service<Tweens>().is_running(obj, leg.kind));
        break;
      case Repeat::loop:  // the pass ends on the target and the next starts from the start
        expect_near(leg, read(leg, obj), from, "after one pass");
        world.step(pass / 2);
        expect_near(leg, read(leg, obj), lerp(from, to, ease(leg.ease, 0.5f)),
                    "in the second pass");
        break;
      case Repeat::ping_pong:
        expect_near(leg, read(leg, obj), to, "after one pass");
        world.step(pass);
        expect_near(leg, read(leg, obj), from, "after two passes");
        break;
    }
  }
}

// Values that depend on the level or the stage, two levels (or stages) each, written out here
// independently of the table.
TEST(FamilyTable, TargetsFollowTheLevelAndTheStage) {
  struct Case {
    const char* member;
    const char* op;
    int level, count;
    int axis;
    float target;  // NAN: nothing is requested
    float delay;
  };
  const float none = NAN;
  const Case cases[] = {
      {"hamer", "start", 3, 1, 1, 70, 0},
      {"hamer", "start", 11, 1, 1, -70, 0},
      {"hamer", "start", 12, 1, 1, 70, 0},
      {"hamer", "start", 13, 1, 1, -70, 0},
      {"jack", "moveDown", 3, 1, 1, -1.45f, 0},
      {"jack", "moveDown", 5, 1, 1, -8.5f, 2},
      {"jack1", "startMoving", 7, 1, 1, 0.7f, 0.2f},
      {"jack1", "startMoving", 6, 1, 1, -0.2f, 0.2f},
      {"jack1", "startMoving", 2, 1, 1, -0.5f, 0.3f},
      {"jack1", "moveDown", 6, 1, 1, -1.3f, 0},
      {"jack1", "moveDown", 9, 1, 1, -1.25f, 0},
      {"noss", "moveDown", 3, 1, 1, -1.45f, 0},
      {"noss", "moveDown", 4, 1, 1, -22.8f, 2},
      {"noss1", "startMoving", 11, 1, 1, -13.8f, 2},
      {"noss1", "startMoving", 3, 1, 1, -17.5f, 2},
      {"noss1", "moveDown", 11, 1, 1, -8.1f, 0},
      {"noss1", "moveDown", 3, 1, 1, -22.8f, 2},
      {"ohyes", "moveDown", 3, 1, 1, -1.45f, 0},
      {"ohyes", "moveDown", 8, 1, 1, -2.2f, 2},
      {"updown", "start", 2, 1, 1, 0.00034f, 0},
      {"updown", "start", 11, 1, 1, 0.00034f, 0},
      {"updown", "start", 3, 1, 1, none, 0},
      {"walk", "start", 1, 3, 2, 778, 0},
      {"walk", "start", 2, 1, 0, 221, 0},
      {"walk", "start", 5, 1, 2, 65, 0},
      {"walk", "start", 5, 2, 0, 218, 0},
      {"walk", "start", 9, 1, 2, 64, 0},
      {"walk", "start", 9, 2, 2, 784, 0},
      {"walk", "start", 10, 1, 2, 69, 0},
      {"walk", "start", 10, 2, 2, none, 0},
      {"walk", "start", 3, 1, 2, none, 0},
      {"walk", "start", 14, 1, 2, none, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + "." + c.op + " level " + std::to_string(c.level) +
                 " count " + std::to_string(c.count));
    const family::Leg* leg = family::find(c.member, c.op, c.level, c.count);
    if (std::isnan(c.target)) {
      EXPECT_EQ(leg, nullptr);
      continue;
    }
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(leg->axes, 1u << c.axis);
    EXPECT_FLOAT_EQ(leg->target[c.axis], c.target);
    EXPECT_FLOAT_EQ(leg->delay, c.delay);
  }
}
