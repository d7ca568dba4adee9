#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "objectives/GameWin.h"
#include "platform/audio.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;
using game::GameWin;

namespace {

// Stands in for the level controller: counts the outcome operations it is sent.
class OutcomeRecorder : public Behaviour {
 public:
  int time_overs = 0;
  int completes = 0;
  void ShowTimeOver() { ++time_overs; }
  void ShowLevelCompleteDialog() { ++completes; }
  static void reflect(TypeBuilder<OutcomeRecorder>& t) {
    t.RL_OP(ShowTimeOver)
        .RL_OP(ShowLevelCompleteDialog);
  }
};
RUSHLINE_REGISTER(OutcomeRecorder)

constexpr float kFrame = 0.02f;

class GameWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager& gm = GameManager::Instance(world);
    gm.count = 1;
    gm.b_IsDialogOpened = true;
    controller = &world.create("GamePlay").add<OutcomeRecorder>();
    Object& vehicle = world.create("Model_Truck");
    body = &vehicle.add<RigidBody>();
    win = &vehicle.add<GameWin>();
    Object& fade = world.create("FadeImg");
    fade.add<Image>().color = Color{0, 0, 0, 0};
    fade.set_active(false);
    win->fadeImg = fade;
    world.step(kFrame);
  }

  Collider& trigger(const std::string& name, const std::string& tag = "MissionCollider") {
    Object& o = world.create(name);
    o.set_tag(tag);
    auto& box = o.add<BoxCollider>();
    box.set_is_trigger(true);
    return box;
  }

  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.step(kFrame);
  }

  float fade_alpha() { return win->fadeImg->get<Image>()->color.a; }

  World world;
  OutcomeRecorder* controller = nullptr;
  RigidBody* body = nullptr;
  GameWin* win = nullptr;
};

}  // namespace

TEST_F(GameWinTest, WaitOpensTimeOverOnlyWhenTheControllerAlreadyMarkedTheTimeOut) {
  struct Case {
    bool gameover, time, pause;
    int check1;
    int time_overs, completes, check1_after;
  };
  const Case cases[] = {
      {false, false, false, 0, 0, 1, 0},  // nothing pending: the dialog
      {false, true, false, 1, 1, 0, 1},   // time out marked by the controller: time over
      {false, true, false, 0, 0, 1, 2},   // time out not yet marked: claims the win
      {true, false, false, 1, 1, 0, 1},
      {false, false, true, 3, 0, 1, 2},
  };
  for (const Case& c : cases) {
    GameManager& gm = GameManager::Instance(world);
    gm.gameover = c.gameover;
    gm.time = c.time;
    gm.pause = c.pause;
    gm.check1 = c.check1;
    controller->time_overs = controller->completes = 0;
    win->wait();
    EXPECT_EQ(controller->time_overs, c.time_overs);
    EXPECT_EQ(controller->completes, c.completes);
    EXPECT_EQ(gm.check1, c.check1_after);
  }
}

TEST_F(GameWinTest, OnlyMissionCollidersCount) {
  win->on_trigger_enter(trigger("CompleteLevel", "Untagged"));
  EXPECT_FALSE(GameManager::Instance(world).b_IsDialogOpened);
  EXPECT_FALSE(GameManager::Instance(world).gamewin);
  EXPECT_FALSE(win->check);
  run(6);
  EXPECT_EQ(controller->completes, 0);
}

TEST_F(GameWinTest, CompleteFreezesAddsTimeAndOpensTheDialogFiveSecondsLater) {
  GameManager& gm = GameManager::Instance(world);
  gm.timer = 40;
  win->on_trigger_enter(trigger("CompleteLevel"));
  EXPECT_TRUE(gm.gamewin);
  EXPECT_TRUE(win->check);
  EXPECT_TRUE(body->kinematic());
  EXPECT_FLOAT_EQ(gm.timer, 47);
  run(4.9f);
  EXPECT_EQ(controller->completes, 0);
  run(0.2f);
  EXPECT_EQ(controller->completes, 1);
}

TEST_F(GameWinTest, OnLevelTwoTheGuardIsNotTheFlagSoASecondEntryRunsAgain) {
  GameManager::Instance(world).i_CurrentLevel = 2;
  Collider& finish = trigger("CompleteLevel");
  win->on_trigger_enter(finish);
  win->on_trigger_enter(finish);
  EXPECT_TRUE(win->check);
  EXPECT_FALSE(win->check1);
  run(5.1f);
  EXPECT_EQ(controller->completes, 2);
}

TEST_F(GameWinTest, ThirteenCompleteOpensTheDialogAtOnce) {
  GameManager& gm = GameManager::Instance(world);
  gm.i_CurrentLevel = 12;
  gm.f_Seconds = 10;
  win->on_trigger_enter(trigger("13complete"));
  EXPECT_EQ(controller->completes, 1);
  EXPECT_TRUE(gm.gamewin);
  EXPECT_FLOAT_EQ(gm.f_Seconds, 13);
  // A second entry is guarded.
  win->on_trigger_enter(trigger("13complete"));
  EXPECT_EQ(controller->completes, 1);
}

TEST_F(GameWinTest, FadeOutTakesTenStepsThenTheFadeInTenMore) {
  GameManager::Instance(world).i_CurrentLevel = 12;
  const float begun = world.time().now();
  win->fadeOut();
  EXPECT_TRUE(world.service<AudioPause>().paused());
  EXPECT_TRUE(win->fadeImg->active_self());
  // Every change of the fade's alpha, with the time it happened.
  std::vector<std::pair<float, float>> changes;
  float last = fade_alpha();
  for (int frame = 0; frame < 500; ++frame) {
    world.step(0.01f);
    if (fade_alpha() != last) changes.emplace_back(world.time().now() - begun, last = fade_alpha());
  }
  ASSERT_EQ(changes.size(), 20u);
  for (int step = 0; step < 10; ++step) {
    EXPECT_NEAR(changes[step].first, 0.15f * (step + 1), 0.011f) << "fade-out step " << step;
    EXPECT_NEAR(changes[step].second, 0.1f * (step + 1), 1e-4f);
  }
  // After the 1 s hold, the way back in.
  const float back = changes[9].first + 1.0f;
  for (int step = 0; step < 10; ++step) {
    EXPECT_NEAR(changes[10 + step].first, back + 0.1f * (step + 1), 0.03f) << "fade-in step " << step;
    EXPECT_NEAR(changes[10 + step].second, 0.9f - 0.1f * step, 1e-4f);
  }
  EXPECT_FALSE(win->fadeImg->active_self());
  // The first fade-in of the level marks FadeProcess and resets both alphas.
  EXPECT_TRUE(GameManager::Instance(world).FadeProcess);
  EXPECT_FLOAT_EQ(win->tranparancy, 0);
  EXPECT_FLOAT_EQ(win->tranparancy1, 1);
}

TEST_F(GameWinTest, ASecondFadeWithoutResetStartsAtFullBlack) {
  GameManager& gm = GameManager::Instance(world);
  gm.i_CurrentLevel = 12;
  gm.FadeProcess = true;  // no reset after this fade-in
  win->tranparancy = 1;
  win->fadeOut();
  run(0.16f);  // a single step reaches the hold
  EXPECT_GE(fade_alpha(), 1.0f);
  run(1.0f);  // hold over: the fade-in has begun
  run(0.12f);
  EXPECT_LT(fade_alpha(), 1.0f);
}

TEST_F(GameWinTest, TwelveCompleteTakesOnlyChartsZeroAndSevenOffTheMap) {
  GameManager::Instance(world).i_CurrentLevel = 12;
  std::vector<Object*> charts;
  for (int index = 0; index < 8; ++index) {
    Object& chart = world.create("Chart" + std::to_string(index));
    chart.add<MapIcon>();
    win->chart.push_back(chart);
    charts.push_back(&chart);
  }
  win->on_trigger_enter(trigger("12complete"));
  world.step(kFrame);  // components go at the end of the frame
  EXPECT_TRUE(win->check3);
  EXPECT_FALSE(GameManager::Instance(world).gamewin);
  EXPECT_TRUE(body->kinematic());
  for (int index = 0; index < 8; ++index)
    EXPECT_EQ(charts[index]->get<MapIcon>() == nullptr, index == 0 || index == 7) << index;
}

TEST_F(GameWinTest, Hide1PlacesTheVehicleAtTheLifterOfTheStage) {
  struct Case {
    int count;
    Vec3 position;
    float heading;
  };
  const Vec3 start{1, 2, 3};
  for (const Case& c : {Case{1, {250, 0.513f, 321.57f}, 90}, Case{2, {237.24f, 2.42f, 209.12f}, 180},
                        Case{3, {250, 0.513f, 323.25f}, 90}, Case{4, start, 0}}) {
    GameManager& gm = GameManager::Instance(world);
    gm.count = c.count;
    gm.i = 1;
    Object& lift = world.create("LiftControls");
    lift.set_active(false);
    win->liftcontrol = lift;
    win->object().transform().set_local_position(start);
    win->object().transform().set_local_euler_angles({0, 0, 0});
    win->hide1();
    EXPECT_EQ(gm.i, 2);
    EXPECT_TRUE(lift.active_self()) << c.count;
    const Vec3 at = win->object().transform().local_position();
    EXPECT_NEAR(at.x, c.position.x, 1e-3f) << c.count;
    EXPECT_NEAR(at.y, c.position.y, 1e-3f) << c.count;
    EXPECT_NEAR(at.z, c.position.z, 1e-3f) << c.count;
    EXPECT_NEAR(win->object().transform().local_euler_angles().y, c.heading, 1e-3f) << c.count;
  }
}
