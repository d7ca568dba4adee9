// The level arrows by level, and when the truck's chaser begins and whether it ever stops.

#include "ai/traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/followers.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

constexpr float kFrame = 1.0f / 64;

void run(World& w, float seconds) {
  for (int frames = static_cast<int>(std::lround(seconds / kFrame)); frames > 0; --frames)
    w.step(kFrame);
}

bool moving(const Tweens& tweens, const Object& o) {
  return tweens.is_running(o, TweenKind::move);
}

}  // namespace

// Levels 1 to 3 each shuttle their own arrow to its target and back in 1 s legs; every other
// level leaves all three where they stand.
TEST(move, ShuttlesOnlyTheArrowOfTheLevel) {
  struct Arrow {
    const char* name;
    int level;
    float target;
  };
  constexpr Arrow kArrows[] = {{"arrow1", 1, -180}, {"arrow2", 2, 99}, {"arrow3", 3, -415}};
  for (int level = 1; level <= 15; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    World w;
    GameManager::Instance(w).i_CurrentLevel = level;
    std::vector<Object*> arrows;
    for (const Arrow& a : kArrows) {
      Object& o = w.create(a.name);
      o.transform().set_local_position({0, 0, a.target - 2});
      arrows.push_back(&o);
    }
    w.create("Traffic").add<game::move>();
    const Tweens& tweens = w.service<Tweens>();
    run(w, 1);
    for (std::size_t i = 0; i < std::size(kArrows); ++i) {
      const bool own = kArrows[i].level == level;
      EXPECT_EQ(moving(tweens, *arrows[i]), own) << kArrows[i].name;
      EXPECT_NEAR(arrows[i]->transform().local_position().z, kArrows[i].target - (own ? 0 : 2),
                  0.05f)
          << kArrows[i].name;
    }
    run(w, 1);  // and back again
    for (std::size_t i = 0; i < std::size(kArrows); ++i)
      EXPECT_NEAR(arrows[i]->transform().local_position().z, kArrows[i].target - 2, 0.05f);
  }
}

// The truck, the chaser carrying the script and its agent (left off, as the scene leaves it),
// and the bar.
struct ChaseScene {
  World w;
  Object& truck = w.create("Truck");
  Object& bar = w.create("ChaseBar");
  Object& car = w.create("Chaser");
  NavMeshAgent& agent = car.add<NavMeshAgent>();
  game::followcar& chaser = car.add<game::followcar>();

  explicit ChaseScene(Vec3 truck_at) {
    truck.transform().set_position(truck_at);
    agent.set_enabled(false);
    bar.set_active(false);
    chaser.truck = truck;
    chaser.car = car;
    chaser.bar = bar;
  }
};

// The chase begins at 50 m or nearer (the distance from the script's own object), not beyond.
TEST(followcar, BeginsWithinFiftyMetresIncludedAndNotBeyond) {
  struct Case {
    Vec3 truck_at;
    bool begins;
  };
  const Case cases[] = {{{30, 0, 40}, true}, {{30, 0, 40.01f}, false}, {{0, 0, 12}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.truck_at.z);
    ChaseScene s(c.truck_at);
    s.w.step(kFrame);
    EXPECT_FLOAT_EQ(s.chaser.zDist, distance(c.truck_at, {}));
    EXPECT_EQ(s.chaser.check, c.begins);
    EXPECT_EQ(s.bar.active_self(), c.begins);
    EXPECT_EQ(s.agent.enabled(), c.begins);
    if (c.begins) EXPECT_EQ(s.agent.destination(), c.truck_at);
  }
}

// Once begun the chase goes on, however far the truck gets; the bar stays shown.
TEST(followcar, NeverEndsOnceBegun) {
  ChaseScene s({0, 0, 20});
  s.w.step(kFrame);
  ASSERT_TRUE(s.chaser.check);
  s.truck.transform().set_position({0, 0, 400});
  run(s.w, 0.5f);
  EXPECT_TRUE(s.chaser.check);
  EXPECT_TRUE(s.bar.active_self());
  EXPECT_EQ(s.agent.destination(), (Vec3{0, 0, 400}));
  EXPECT_FLOAT_EQ(s.chaser.zDist, 400);
}

// A follower whose references or agent are missing skips its step, warning once for each.
TEST(Followers, MissingReferencesWarnOnceAndSkip) {
  std::vector<std::string> warnings;
  log::set_sink([&](log::Level level, std::string_view text) {
    if (level == log::Level::warning) warnings.emplace_back(text);
  });
  World w;
  w.create("Lost").add<game::followcar>();
  auto& finder = w.create("Finder").add<game::finding>();
  finder.target = w.create("Goal");
  run(w, 0.5f);
  log::set_sink({});
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"/Finder has no NavMeshAgent; step skipped",
                                      "/Lost.truck is not set or is gone; step skipped"}));
}
