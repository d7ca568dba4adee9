// A kit shared by a few levels stays active on those levels only, decided as it first wakes.

#include "flow/LevelKit.h"

#include <gtest/gtest.h>

#include "platform/world.h"
#include "state/GameManager.h"

namespace {

TEST(LevelKit, StaysActiveOnlyOnTheLevelsItServes) {
  const struct {
    int level;
    bool active;
  } cases[] = {{2, true}, {7, true}, {10, true}, {1, false}, {3, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    platform::World world;
    game::GameManager::Instance(world).i_CurrentLevel = c.level;
    platform::Object& kit = world.create("ShipKit");
    platform::Object& canvas = world.create("ShipCanvas");
    canvas.set_parent(&kit);
    kit.set_active(false);
    kit.add<game::LevelKit>().levels = {2, 7, 10};
    kit.set_active(true);
    world.step(1.0f / 60);
    EXPECT_EQ(kit.active_self(), c.active);
    EXPECT_EQ(canvas.active_in_hierarchy(), c.active);
  }
}

}  // namespace
