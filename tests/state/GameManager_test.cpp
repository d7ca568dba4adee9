/*
 * Checks that each World has one GameManager of its own, reachable both directly and by field name
 * through the shared Records. The records describe the fields, while every get or set names the
 * World whose values it touches. The tests therefore write on one side and read on the other,
 * within one world and across two.
 */
#include "state/GameManager.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "platform/world.h"

using game::GameManager;

TEST(GameManager, OneRecordPerRunWithTheInitialValuesReadableByName) {
  platform::World world;
  auto& records = platform::Records::instance();
  // Looking the record up by name creates it with its initial values.
  const auto* timer = records.find("state", "timer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->get(world).number(), 30.0f);
  GameManager& gm = GameManager::Instance(world);
  EXPECT_EQ(&gm, &GameManager::Instance(world));
  EXPECT_EQ(gm.shoot, 15);
  EXPECT_EQ(gm.lives, 3);
  EXPECT_EQ(gm.i_CurrentLevel, 1);
  EXPECT_EQ(gm.i_GameMode, 1);
  EXPECT_EQ(gm.count, 0);
  EXPECT_TRUE(gm.firsttimetag);
  EXPECT_TRUE(gm.showtag);
  EXPECT_FALSE(gm.gamewin);
  EXPECT_EQ(gm.playerhealth, 1.0f);
  EXPECT_FALSE(gm.go_Level1);

  // Written by name and read through the reference taken earlier, which shows that both reach the
  // same storage.
  ASSERT_TRUE(records.find("state", "i_CurrentLevel")->set(world, platform::Value(7)));
  EXPECT_EQ(gm.i_CurrentLevel, 7);
  EXPECT_EQ(records.find("state", "poistion")->kind, platform::Kind::vector);
  EXPECT_EQ(records.find("state", "nonsense"), nullptr);
  EXPECT_EQ(gm.level_root(15), &gm.go_Level15);
  // Levels end at 15; a number past that gives null, so callers must check.
  EXPECT_EQ(gm.level_root(16), nullptr);
  EXPECT_EQ(gm.level_camera(7), &gm.go_Level7Camera);
}

TEST(GameManager, TwoRunsSideBySideShareNothing) {
  platform::World first, second;
  GameManager::Instance(first).i_CurrentLevel = 9;
  GameManager::Instance(first).gamewin = true;
  EXPECT_NE(&GameManager::Instance(first), &GameManager::Instance(second));
  EXPECT_EQ(GameManager::Instance(second).i_CurrentLevel, 1);
  EXPECT_FALSE(GameManager::Instance(second).gamewin);
  const auto* level = platform::Records::instance().find("state", "i_CurrentLevel");
  EXPECT_EQ(level->get(first).number(), 9);
  EXPECT_EQ(level->get(second).number(), 1);
}
