// The main menu as the game opens it, scene file and all.

#include <gtest/gtest.h>

#include "platform/scene.h"
#include "platform/store.h"
#include "platform/world.h"

using namespace platform;

// The policy panel freezes the menu, so the menu's own delayed calls never fall due; each load
// must still take the old menu's calls with it.
TEST(MainMenu, ReopeningTheMenuWithThePolicyPanelOpenLeavesNoDelayedCallsBehind) {
  Store store(":memory:");  // outlives the world that writes to it
  World world;
  world.service<Prefs>().attach(store);
  auto& scenes = world.service<Scenes>();
  for (int load = 0; load < 1000; ++load) {
    store.delete_key("FIRSTTIMEOPENING");
    ASSERT_TRUE(scenes.open(0));
    world.step(1.0f / 60.0f);
    ASSERT_EQ(world.time().scale(), 0) << "the policy panel is open";
  }
  // Only the menu in place waits for its calls: the play gate and the banner.
  EXPECT_EQ(world.delayed_count(), 2u);
}
