/*
 * Exercises GameWin in a simulated world and reads the results from the shared GameManager, the
 * vehicle, the fade image and a recorder of outcome operations. The fixture tests take one
 * trigger, flag or fade at a time, mostly by calling GameWin's methods directly. The staged test
 * at the end runs levels 1 to 15 with stage counts 1 and 2, and looks up what to expect in three
 * tables. Time passes only when a test steps the world, so a delay is checked by stopping just
 * short of it and then stepping past it.
 */
#include "objectives/GameWin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicles/car_camera.h"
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
    // The tests never call these two methods themselves. Exposing them as operations is what lets
    // the counters move when an outcome is sent to the object.
    t.RL_OP(ShowTimeOver).RL_OP(ShowLevelCompleteDialog);
  }
};
RUSHLINE_REGISTER(OutcomeRecorder)

constexpr float kFrame = 0.02f;

// The vehicle gets a body but no collider, so a trigger entry in these tests is the test's own
// call to on_trigger_enter and not a physics contact.
class GameWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameManager& gm = GameManager::Instance(world);
    gm.count = 1;
    // Starts true so that a test can see a trigger entry clear it.
    gm.b_IsDialogOpened = true;
    controller = &world.create("GamePlay").add<OutcomeRecorder>();
    Object& vehicle = world.create("Model_Truck");
    body = &vehicle.add<RigidBody>();
    win = &vehicle.add<GameWin>();
    Object& fade = world.create("FadeImg");
    // Transparent and inactive at the start, so a test that sees the image active or dark knows
    // that the fade did it.
    fade.add<Image>().color = Color{0, 0, 0, 0};
    fade.set_active(false);
    win->fadeImg = fade;
    // One frame passes before a test body begins, so the clock is not at zero there and a timed
    // test has to take its own start reading.
    world.step(kFrame);
  }

  // Makes a trigger collider to hand to on_trigger_enter. Its name picks the kind of finish, and
  // the tag decides whether the entry counts.
  Collider& trigger(const std::string& name, const std::string& tag = "MissionCollider") {
    Object& o = world.create(name);
    o.set_tag(tag);
    auto& box = o.add<BoxCollider>();
    box.set_is_trigger(true);
    return box;
  }

  void run(float seconds) {
    // The small slack keeps rounding in the summed t from adding a frame: 0.16 s is 8 frames of
    // 0.02 s.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.step(kFrame);
  }

  float fade_alpha() { return win->fadeImg->get<Image>()->color.a; }

  // Declared before the pointers, which refer to components that live in this world.
  World world;
  OutcomeRecorder* controller = nullptr;
  RigidBody* body = nullptr;
  GameWin* win = nullptr;
};

}  // namespace

// wait() is called directly and its effect is read without a step, so the outcome has to be sent
// within the call itself.
TEST_F(GameWinTest, WaitOpensTimeOverOnlyWhenTheControllerAlreadyMarkedTheTimeOut) {
  struct Case {
    bool gameover, time, pause;
    int check1;
    // Expected results: how often each outcome is sent, and the value wait() leaves in check1.
    int time_overs, completes, check1_after;
  };
  // With gameover or time set and check1 at 1, the time over is sent and check1 stays 1. A pending
  // flag with another check1 (0 or 3 here) opens the complete dialog and leaves 2. With nothing
  // pending the dialog opens and check1 keeps its 0.
  const Case cases[] = {
      {false, false, false, 0, 0, 1, 0},  // nothing pending: the dialog
      {false, true, false, 1, 1, 0, 1},   // time out marked by the controller: time over
      {false, true, false, 0, 0, 1, 2},   // time out not yet marked: claims the win
      {true, false, false, 1, 1, 0, 1},  {false, false, true, 3, 0, 1, 2},
  };
  for (const Case& c : cases) {
    // One world serves all the cases, so each pass writes all four inputs and zeroes the counters,
    // or the case before would leak in.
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
  // The dialog flag is cleared even by an untagged collider; the tag decides about the win, not
  // about this flag.
  EXPECT_FALSE(GameManager::Instance(world).b_IsDialogOpened);
  EXPECT_FALSE(GameManager::Instance(world).gamewin);
  EXPECT_FALSE(win->check);
  // Longer than the five seconds a counted finish waits, so zero dialogs means that none was
  // scheduled, not that one is still due.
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
  // The finish adds 7 to the timer: 40 becomes 47, at once and without a step.
  EXPECT_FLOAT_EQ(gm.timer, 47);
  // The two runs bracket the five-second delay: nothing at 4.9 s, one dialog by 5.1 s.
  run(4.9f);
  EXPECT_EQ(controller->completes, 0);
  run(0.2f);
  EXPECT_EQ(controller->completes, 1);
}

TEST_F(GameWinTest, OnLevelTwoTheGuardIsNotTheFlagSoASecondEntryRunsAgain) {
  GameManager::Instance(world).i_CurrentLevel = 2;
  Collider& finish = trigger("CompleteLevel");
  // Both entries come before any step, so their five-second waits run side by side and both
  // dialogs have arrived by 5.1 s.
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
  // Read with no step after the entry, which is what tells this finish from CompleteLevel and its
  // five-second wait.
  EXPECT_EQ(controller->completes, 1);
  EXPECT_TRUE(gm.gamewin);
  // The finish adds 3 to f_Seconds: 10 becomes 13.
  EXPECT_FLOAT_EQ(gm.f_Seconds, 13);
  // A second entry is guarded.
  win->on_trigger_enter(trigger("13complete"));
  EXPECT_EQ(controller->completes, 1);
}

TEST_F(GameWinTest, FadeOutTakesTenStepsThenTheFadeInTenMore) {
  GameManager::Instance(world).i_CurrentLevel = 12;
  const float begun = world.time().now();
  win->fadeOut();
  // Audio is paused and the image activated inside the fadeOut call, before the first timed step.
  EXPECT_TRUE(world.service<AudioPause>().paused());
  EXPECT_TRUE(win->fadeImg->active_self());
  // Every change of the fade's alpha, with the time it happened.
  std::vector<std::pair<float, float>> changes;
  float last = fade_alpha();
  // 500 frames of 0.01 s cover 5 s, while the whole fade takes about 3.5 s: 1.5 s out, 1 s held
  // and 1 s in. Extra changes after the end would therefore be caught by the count of 20.
  for (int frame = 0; frame < 500; ++frame) {
    world.step(0.01f);
    // The assignment inside the call both records the new alpha and makes it the value the next
    // frame is compared with.
    if (fade_alpha() != last) changes.emplace_back(world.time().now() - begun, last = fade_alpha());
  }
  // An assertion rather than an expectation, because the loops below index changes up to 19.
  ASSERT_EQ(changes.size(), 20u);
  for (int step = 0; step < 10; ++step) {
    // Fade-out steps are 0.15 s apart: the first at 0.15 s with alpha 0.1, the tenth at 1.5 s with
    // alpha 1. The tolerance is a little over one frame.
    EXPECT_NEAR(changes[step].first, 0.15f * (step + 1), 0.011f) << "fade-out step " << step;
    EXPECT_NEAR(changes[step].second, 0.1f * (step + 1), 1e-4f);
  }
  // After the 1 s hold, the way back in.
  const float back = changes[9].first + 1.0f;
  for (int step = 0; step < 10; ++step) {
    // Fade-in steps are 0.1 s apart, counted from the end of the hold. The first brings alpha to
    // 0.9 and the tenth to 0, about 3.5 s after the start.
    EXPECT_NEAR(changes[10 + step].first, back + 0.1f * (step + 1), 0.03f)
        << "fade-in step " << step;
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
  // The value a fade-out without a reset leaves behind, so this fade begins where the earlier one
  // ended.
  win->tranparancy = 1;
  win->fadeOut();
  // Eight frames of 0.02 s, just past the 0.15 s of the first fade-out step.
  run(0.16f);  // a single step reaches the hold
  EXPECT_GE(fade_alpha(), 1.0f);
  run(1.0f);  // hold over: the fade-in has begun
  // Just over the 0.1 s of the first fade-in step, enough for alpha to have dropped once.
  run(0.12f);
  EXPECT_LT(fade_alpha(), 1.0f);
}

TEST_F(GameWinTest, TwelveCompleteTakesOnlyChartsZeroAndSevenOffTheMap) {
  GameManager::Instance(world).i_CurrentLevel = 12;
  std::vector<Object*> charts;
  for (int index = 0; index < 8; ++index) {
    Object& chart = world.create("Chart" + std::to_string(index));
    // Each chart carries an icon, so that the six which must keep theirs are checked as well as
    // the two which lose it.
    chart.add<MapIcon>();
    win->chart.push_back(chart);
    charts.push_back(&chart);
  }
  win->on_trigger_enter(trigger("12complete"));
  world.step(kFrame);  // components go at the end of the frame
  EXPECT_TRUE(win->check3);
  // This finish freezes the vehicle and sets check3 but is not a win.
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
  // Counts 1 to 3 each have a place and heading of their own. Count 4 has none, so the vehicle
  // must stay at the start with heading 0.
  for (const Case& c :
       {Case{1, {250, 0.513f, 321.57f}, 90}, Case{2, {237.24f, 2.42f, 209.12f}, 180},
        Case{3, {250, 0.513f, 323.25f}, 90}, Case{4, start, 0}}) {
    GameManager& gm = GameManager::Instance(world);
    gm.count = c.count;
    gm.i = 1;
    Object& lift = world.create("LiftControls");
    // Hidden first, so that finding it active afterwards shows hide1 did it. A new object is made
    // for each case.
    lift.set_active(false);
    win->liftcontrol = lift;
    // Put back on every pass, since the vehicle is shared and would otherwise keep the place of
    // the case before.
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

// ---- The staged win, row by row ----

namespace {

// Zero is free for this meaning because the staged test uses only counts 1 and 2.
constexpr int kAnyCount = 0;  // a row for every value of the stage counter
// Minus one equals no index into the stops, so comparisons with it fail for every stop without a
// special case.
constexpr int kNothing = -1;

// What the fade does to the stage while the screen is black.
struct StepRow {
  int level, count;
  // With reset, tranparancy is back at 0 after the step; without it, it stays at 1. With remove,
  // the stop in clear is destroyed instead of being hidden.
  bool reset, remove;
  // Indices into the stops: the one taken away and the one moved to the position below.
  int clear, place;
  // The height is not in the row, because expect_placed wants -5 for every placed stop.
  float x, z, heading;
  // Defaults to true, so only the rows that leave the camera running, levels 11 to 15, have to
  // spell it out.
  bool camera_off = true;
};
// Row {3, 1} reads: destroy stops[4], put stops[5] at (373.5, -5, 465.5) with heading 270, keep
// the alpha at 1 and switch the camera off. On levels with two stages the first-stage rows remove
// and the second-stage rows reset.
const StepRow kStepRows[] = {
    {1, kAnyCount, false, false, 0, 1, 422.84f, 527.43f, 90},
    {2, kAnyCount, false, false, 2, 3, 377.75f, 467.5f, 90},
    {3, 1, false, true, 4, 5, 373.5f, 465.5f, 270},
    {3, 2, true, false, 6, 8, 288.63f, 458.75f, 180},
    {4, kAnyCount, false, false, 9, kNothing, 0, 0, 0},
    {5, kAnyCount, false, false, 11, 1, 422.84f, 527.43f, 90},
    {6, 1, false, true, 12, 8, 462, 386.2f, 90},
    {6, 2, true, false, 13, 8, 602.6f, 524, 90},
    {7, 1, false, true, 15, 1, 422.84f, 527.43f, 90},
    {7, 2, true, false, 16, 3, 377.75f, 467.5f, 90},
    {8, 1, false, true, 18, 8, 290, 400, 180},
    {8, 2, true, false, 19, 8, 625, 416.23f, 0},
    {9, 1, false, true, 21, kNothing, 0, 0, 0},
    {9, 2, true, false, 23, 1, 422.84f, 527.43f, 90},
    {10, 1, false, true, 25, 8, 575.3f, 600, 90},
    {10, 2, true, false, 26, 8, 462, 386.2f, 90},
    {11, kAnyCount, false, false, kNothing, kNothing, 0, 0, 0, false},
    {12, kAnyCount, false, false, kNothing, kNothing, 0, 0, 0, false},
    {13, kAnyCount, false, false, kNothing, kNothing, 0, 0, 0, false},
    {14, kAnyCount, false, false, kNothing, kNothing, 0, 0, 0, false},
    {15, kAnyCount, false, false, kNothing, kNothing, 0, 0, 0, false},
};

// What is shown after the fade-in, and what follows how much later.
enum class Next { none, wait, second_stage };
struct ShowRow {
  int level, count;
  int show;
  float after;
  Next next;
};
// Row {9, 1} reads: stops[22] is shown, and the second stage starts 5 s after the fade-in. Where
// the step table places a stop, the stop shown is the same one; level 4 and the first stage of
// level 9 show a stop that was not moved.
const ShowRow kShowRows[] = {
    {1, kAnyCount, 1, 3, Next::wait},
    {5, kAnyCount, 1, 3, Next::wait},
    {2, kAnyCount, 3, 3, Next::wait},
    {3, 1, 5, 3, Next::second_stage},
    {3, 2, 8, 3, Next::wait},
    {4, kAnyCount, 10, 4, Next::wait},
    {6, 1, 8, 4, Next::second_stage},
    {8, 1, 8, 4, Next::second_stage},
    {10, 1, 8, 4, Next::second_stage},
    {6, 2, 8, 4, Next::wait},
    {8, 2, 8, 4, Next::wait},
    {10, 2, 8, 4, Next::wait},
    {7, 1, 1, 3, Next::second_stage},
    {7, 2, 3, 4, Next::wait},
    {9, 1, 22, 5, Next::second_stage},
    {9, 2, 1, 3, Next::wait},
    {11, kAnyCount, kNothing, 0, Next::none},
    {12, kAnyCount, kNothing, 0, Next::none},
    {13, kAnyCount, kNothing, 0, Next::none},
    {14, kAnyCount, kNothing, 0, Next::none},
    {15, kAnyCount, kNothing, 0, Next::none},
};

// What the second stage swaps in.
struct SecondStageRow {
  int level;
  int count;  // the first stage's finish starts the second
  bool man;
  // The stop hidden is the one the fade-in has just shown. show_a is the stop that the fade of the
  // second stage clears: on level 3 stop 6 appears here and is cleared by step row {3, 2}.
  int hide, show_a, show_b;
};
const SecondStageRow kSecondStageRows[] = {
    {3, 1, true, 5, 6, 7},    {6, 1, false, 8, 13, 14},  {7, 1, true, 1, 16, 17},
    {8, 1, false, 8, 19, 20}, {9, 1, false, 22, 23, 24}, {10, 1, false, 8, 26, 27},
};

// Returns the first row that fits, where kAnyCount fits every stage. A lookup without a match
// records a failure and falls back to the first row, so the caller still gets a valid reference.
template <class Row, std::size_t N>
const Row& row_for(const Row (&rows)[N], int level, int count) {
  for (const Row& r : rows)
    if (r.level == level && (r.count == kAnyCount || r.count == count)) return r;
  ADD_FAILURE() << "no row for level " << level << " count " << count;
  return rows[0];
}

// A fresh run with the vehicle, its HUD and twenty-eight stage objects, on one level and stage.
struct StagedLevel {
  static constexpr float kStep = 0.01f;
  static constexpr int kStops = 28;

  // Must stay the first member: the initialisers of controller and win create their objects in it,
  // and members are initialised in the order they are declared.
  World world;
  OutcomeRecorder* controller = &world.create("GamePlay").add<OutcomeRecorder>();
  GameWin* win = &world.create("Model_Truck").add<GameWin>();
  CarCamera* camera = nullptr;
  std::vector<Object*> stops;

  StagedLevel(int level, int count) {
    GameManager& gm = GameManager::Instance(world);
    gm.i_CurrentLevel = level;
    gm.count = count;
    gm.FadeProcess = true;  // a reset is then the stage step's own
    win->object().add<RigidBody>();
    world.service<Physics>().set_gravity({0, 0, 0});  // the vehicle stays where the stage puts it
    Object& fade = world.create("FadeImg");
    fade.add<Image>().color = Color{0, 0, 0, 0};
    fade.set_active(false);
    win->fadeImg = fade;
    Object& cam = world.create("CarCamera");
    camera = &cam.add<CarCamera>();
    win->carcamer = cam;
    Object& man = world.create("Man");
    man.set_active(false);
    win->man = man;
    // Stops start active at the origin, so a later change in height or activity comes from the
    // stage code.
    for (int i = 0; i < kStops; ++i) {
      Object& stop = world.create("Stop" + std::to_string(i));
      win->stops.push_back(stop);
      stops.push_back(&stop);
    }
    world.step(kStep);
  }

  // Gives up after 1000 frames, 10 s of world time, so a condition that never comes true fails the
  // test instead of hanging it. The assertion leaves only this helper; the calling test goes on.
  void run_until(const std::function<bool()>& done) {
    for (int frame = 0; frame < 1000 && !done(); ++frame) world.step(kStep);
    ASSERT_TRUE(done());
  }
  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kStep) world.step(kStep);
  }
  // Asks the reference that GameWin holds, which reads null once the stop is destroyed. The raw
  // pointers in stops give no such sign, so a removed index must not be followed there.
  bool alive(int stop) const { return win->stops[static_cast<std::size_t>(stop)].get() != nullptr; }
  float fade_alpha() const { return win->fadeImg->get<Image>()->color.a; }
  int gm_count() { return GameManager::Instance(world).count; }
};

void expect_placed(const Object& o, const StepRow& r) {
  const Vec3 at = o.transform().local_position();
  EXPECT_NEAR(at.x, r.x, 1e-3f);
  EXPECT_NEAR(at.y, -5, 1e-3f);
  EXPECT_NEAR(at.z, r.z, 1e-3f);
  EXPECT_NEAR(o.transform().local_euler_angles().y, r.heading, 1e-3f);
}

}  // namespace

// Which stage objects are active, and which are gone, against what the row leads to expect.
void expect_stops(const StagedLevel& s, const std::vector<bool>& active, int removed) {
  for (int i = 0; i < StagedLevel::kStops; ++i) {
    SCOPED_TRACE("stops[" + std::to_string(i) + "]");
    // With removed at kNothing the comparison is true for every index, so all the stops must still
    // exist.
    EXPECT_EQ(s.alive(i), i != removed);
    if (i != removed && s.alive(i)) EXPECT_EQ(s.stops[i]->active_self(), active[i]);
  }
}

// Every level and stage through the whole fade: what the black screen rearranges, what the
// fade-in shows, and the dialog or the second stage that follows.
TEST(GameWinStages, EveryLevelAndStageRearrangesShowsAndGoesOn) {
  for (int level = 1; level <= 15; ++level) {
    for (int count : {1, 2}) {
      SCOPED_TRACE("level " + std::to_string(level) + " count " + std::to_string(count));
      const StepRow& step = row_for(kStepRows, level, count);
      const ShowRow& show = row_for(kShowRows, level, count);
      // A new world for each of the 30 combinations, so no stop, counter or flag carries over.
      StagedLevel s(level, count);
      // The second stage's objects wait hidden.
      std::vector<bool> active(StagedLevel::kStops, true);
      const SecondStageRow* second = nullptr;
      if (show.next == Next::second_stage) {
        second = &row_for(kSecondStageRows, level, count);
        for (int i : {second->show_a, second->show_b}) {
          // Hidden now, so that the second stage can be seen to show them.
          s.stops[i]->set_active(false);
          active[i] = false;
        }
      }
      const int removed = step.remove ? step.clear : kNothing;

      s.win->fadeOut();
      // The fade-in's first step comes 0.1 s after the stage step.
      s.run_until([&] { return s.fade_alpha() >= 1; });
      // Waiting for full black and then for the first drop puts the checks after the rearranging
      // and before the fade-in has ended.
      s.run_until([&] { return s.fade_alpha() < 1; });
      if (step.clear != kNothing) active[step.clear] = false;
      expect_stops(s, active, removed);
      for (int i = 0; i < StagedLevel::kStops; ++i)
        if (i == step.place)
          expect_placed(*s.stops[i], step);
        else if (i != removed)
          EXPECT_NEAR(s.stops[i]->transform().local_position().y, 0, 1e-3f) << i;
      // FadeProcess is already true, so a 0 here comes from the stage step and not from the end of
      // a fade-in.
      EXPECT_FLOAT_EQ(s.win->tranparancy, step.reset ? 0 : 1);
      EXPECT_EQ(s.camera->enabled(), !step.camera_off);

      s.run_until([&] { return !s.win->fadeImg->active_self(); });
      // Gravity is off, so the height shows what the stage did: the vehicle is at 50 on levels
      // that go on to a dialog or second stage, and still at 0 on the others.
      EXPECT_NEAR(s.win->object().transform().local_position().y, show.next == Next::none ? 0 : 50,
                  1e-3f);
      if (show.show != kNothing) active[show.show] = true;
      expect_stops(s, active, removed);
      // Stops 0.05 s short of the delay; the run below goes 0.05 s past it. For a delay of 3 s
      // that checks 2.95 s and 3.05 s. With a delay of 0 this run takes no step.
      s.run(show.after - 0.05f);
      EXPECT_EQ(s.controller->completes, 0);
      EXPECT_EQ(s.gm_count(), count);
      // Where nothing should follow, 6 s outlast the longest delay in the table, 5 s.
      s.run(show.next == Next::none ? 6 : 0.1f);

      EXPECT_EQ(s.controller->completes, show.next == Next::wait ? 1 : 0);
      // Without a second stage the counter must be unchanged, and the swap checks below do not
      // apply.
      if (!second) {
        EXPECT_EQ(s.gm_count(), count);
        continue;
      }
      active[second->hide] = false;
      active[second->show_a] = active[second->show_b] = true;
      expect_stops(s, active, removed);
      // Starting the second stage moves the counter to 2, the value the second-stage rows are
      // keyed by.
      EXPECT_EQ(s.gm_count(), 2);
      EXPECT_EQ(s.win->man->active_self(), second->man);
      EXPECT_TRUE(s.camera->enabled());
      EXPECT_NEAR(s.win->object().transform().local_position().y, -4.24f, 1e-3f);
      // The body has to be free again, or the vehicle could not be driven by physics in the second
      // stage.
      EXPECT_FALSE(s.win->object().get<RigidBody>()->kinematic());
    }
  }
}
