// The gameplay scene's level flow, driven frame by frame on the shipped scene file.

#include <gtest/gtest.h>

#include "flow/GameController.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

using game::GameManager;

class GameplayScene : public ::testing::Test {
 protected:
  platform::Store store{":memory:"};
  platform::World world;

  void SetUp() override {
    world.service<platform::Prefs>().attach(store);
    auto& scenes = world.service<platform::Scenes>();
    scenes.set_content_dir(RUSHLINE_CONTENT_DIR);
    ASSERT_TRUE(scenes.open(2));
  }
  void frames(int n) {
    for (int k = 0; k < n; ++k) world.step(1.0f / 60);
  }
};

TEST_F(GameplayScene, LoadsAndStartsTheChosenLevel) {
  GameManager::Instance(world).i_CurrentLevel = 12;
  frames(1);
  EXPECT_NEAR(GameManager::Instance(world).timer, 190 - 1.0f / 60, 1e-3);
  for (int level = 1; level <= 15; ++level) {
    auto* root = world.find_any("Level" + std::to_string(level));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->active_self(), level == 12) << level;
  }
  auto* truck = world.find("Model_Truck");
  ASSERT_NE(truck, nullptr);
  EXPECT_NEAR(truck->transform().local_position().x, 233.38f, 1e-3);
  EXPECT_NEAR(truck->transform().local_euler_angles().y, 180, 1e-3);
}

}  // namespace
