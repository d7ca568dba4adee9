// The countdown clock on its own, without a level controller watching the countdown.

#include "flow/TimeHandler.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

using game::GameManager;
using game::TimeHandler;

TEST(TimeHandler, ClockText) {
  struct Case {
    float minutes, seconds;
    const char* text;
  };
  const Case cases[] = {{2, 10, "02:10"},
                        {0, 59, "00:59"},
                        {0, 0, "00:00"},
                        {12, 5, "12:05"},
                        {120, 0, "120:00"},
                        {-1, -1, "-01:-01"},
                        // Far past zero (a huge time scale): every float has its digits.
                        {-1e20f, -0.0f, "-100000002004087734272:00"},
                        {-3.4e38f, -59, "-339999995214436424907732413799364296704:-59"}};
  for (const Case& c : cases) EXPECT_EQ(TimeHandler::clock_text(c.minutes, c.seconds), c.text);
}

TEST(TimeHandler, PassingZeroEndsTheLevelAndStopsTheClock) {
  platform::World world;
  auto& clock = world.create("TimerText");
  auto& label = clock.add<platform::Text>();
  auto& handler = world.create("Timer").add<TimeHandler>();
  handler.timer = clock;
  handler.time = handler.object();

  GameManager& gm = GameManager::Instance(world);
  gm.b_IsTimeEnable = true;
  // 0.02 s outlasts one frame of 1/60 s but not two. About 0.0033 s is left after the first step,
  // which already reads 00:00 without ending the level, and the second step takes the timer to
  // about -0.0133.
  gm.timer = 0.02f;
  world.step(1.0f / 60);
  EXPECT_FALSE(gm.b_IsGameOver);
  EXPECT_EQ(label.text, "00:00");
  world.step(1.0f / 60);
  EXPECT_LT(gm.timer, 0);
  EXPECT_TRUE(gm.b_IsGameOver);
  EXPECT_TRUE(gm.gameover);
  EXPECT_FALSE(gm.b_IsTimeEnable);
  // Clearing b_IsTimeEnable has to freeze both the number and the label, so they are kept here and
  // compared after one more frame.
  const float stopped = gm.timer;
  const std::string shown = label.text;
  world.step(1.0f / 60);
  EXPECT_EQ(gm.timer, stopped);
  EXPECT_EQ(label.text, shown);
}

// The clock shows the countdown as it runs, and puts its text back when something else wrote
// over it while the shown value stayed.
TEST(TimeHandler, TheClockFollowsTheCountdown) {
  platform::World world;
  auto& clock = world.create("TimerText");
  auto& label = clock.add<platform::Text>();
  auto& handler = world.create("Timer").add<TimeHandler>();
  handler.timer = clock;
  handler.time = handler.object();
  GameManager& gm = GameManager::Instance(world);
  gm.b_IsTimeEnable = true;
  gm.timer = 70.5f;
  world.step(1.0f / 60);
  EXPECT_EQ(label.text, "01:10");
  label.text = "written over";
  world.step(1.0f / 60);
  EXPECT_EQ(label.text, "01:10");
  gm.timer = 60.01f;
  world.step(1.0f / 60);
  EXPECT_EQ(label.text, "00:59");
}

}  // namespace
