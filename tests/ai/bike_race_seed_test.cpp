// Level 13's race on the shipped scene: the order and the frame in which its three AI bikes end
// their second lap follow from the run's seed alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ai/bike_drivers.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

struct Finish {
  std::string bike;
  std::uint64_t frame;
  bool operator==(const Finish&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Finish& f) {
  return out << f.bike << "@" << f.frame;
}

// Plays level 13 with `seed` until every AI bike has ridden two laps (or 150 s, the
// countdown, are spent), noting each bike as its second lap ends.
std::vector<Finish> race(std::uint64_t seed) {
  platform::Store store(":memory:");
  platform::World world;
  world.random().seed(seed);
  game::GameManager::Instance(world).i_CurrentLevel = 13;
  world.service<platform::Prefs>().attach(store);
  auto& scenes = world.service<platform::Scenes>();
  scenes.set_content_dir(RUSHLINE_CONTENT_DIR);
  EXPECT_TRUE(scenes.open(2));
  const std::vector<std::string> bikes = {"AIBike1", "AIBike2", "AIBike3"};
  std::vector<Finish> order;
  for (int frame = 0; frame < 150 * 60 && order.size() < bikes.size(); ++frame) {
    world.step(1.0f / 60);
    for (const std::string& name : bikes) {
      const platform::Object* bike = world.find(name);
      const auto* rider = bike ? bike->get<game::BikeDriver>() : nullptr;
      const bool noted =
          std::any_of(order.begin(), order.end(), [&](const Finish& f) { return f.bike == name; });
      if (rider && rider->laps >= 2 && !noted) order.push_back({name, world.frame()});
    }
  }
  return order;
}

}  // namespace

TEST(BikeRace, SecondLapOrderFollowsTheSeedAlone) {
  const std::vector<Finish> first = race(1);
  ASSERT_EQ(first.size(), 3u) << "not every AI bike rode two laps in the countdown";
  EXPECT_EQ(race(1), first);
  // Other draws of throttle, engine power and speed limit: other finishing frames.
  const std::vector<Finish> other = race(7);
  ASSERT_EQ(other.size(), 3u);
  EXPECT_NE(other, first);
}
