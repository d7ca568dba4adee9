/*
 * Measures how well the player's car stands on a parking spot, fills a bar while it does, and ends
 * the stage when the bar is full. Each frame update works out distance and heading, then park or
 * park_level11 adjusts the bar and calls hide at a full fill. hide clears the screen and runs one
 * row of the stage table, chosen by the level and stage counter in GameManager. That row leads
 * after a delay either to unhide, which opens the second stage, or to wait, the common win step.
 * The check1 latch keeps the row from running again on later frames.
 */
#include "objectives/checkDistance.h"

#include <array>
#include <cmath>

#include "objectives/Headings.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Hud.h"
#include "state/WinStep.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

constexpr float kStartedSpeed = 0.5f;
// Filling happens up to 1.5 and the reset comes from 2.5. In between, say at 2.0, neither runs and
// the fill stays as it is, so a small roll back does not lose progress.
constexpr float kInRange = 1.5f;
constexpr float kOutOfRange = 2.5f;
// Below half, both fill steps apply, 0.5 + 0.25 = 0.75 a second; above it, 0.25 a second. A
// well-aligned car thus needs about 0.67 + 2 = 2.67 seconds.
constexpr float kQuickFillBelow = 0.5f;
constexpr int kParkingLevel11 = 11;
constexpr float kLevel11From = 80, kLevel11To = 185;
constexpr float kHeadingFrom = 0, kHeadingTo = 75;
constexpr float kBonus = 7;
constexpr int kControls[] = {0, 1, 2, 3};
constexpr platform::Color kParked{0, 1, 0, 1};

enum : int { kAnyCount = 0 };
constexpr int kNoCamera = -1;

// What the end of a parking stage does, by level and stage counter.
struct StageEnd {
  // A row matches on level and count together; the fields after them are the effects end_stage_row
  // applies.
  int level;
  int count;  // kAnyCount: any
  bool win;
  int show_camera = kNoCamera;   // activated as it stands
  int place_camera = kNoCamera;  // placed and activated
  Vec3 at{};
  float yaw = 0;
  bool pause_audio = false;
  float bonus = kBonus;
  bool second_stage = false;  // `unhide` follows, else `wait`
  float after = 5;            // 0: `wait` at once
};

// The first matching row wins. Level 5 with count 1 places camera 0, pauses audio, adds 7 seconds
// and calls unhide after 4; with count 2 it shows camera 0, sets the win and calls wait after 5.
// The last row is fetched by position, so it must stay last.
const std::array<StageEnd, 17> kStageEnds{{
    {1, kAnyCount, true, 0, kNoCamera, {}, 0, false, kBonus, false, 4},
    {2, kAnyCount, true, kNoCamera, 0, {226.5f, 0, 325.2f}, 270},
    {3, kAnyCount, true, 1},
    {4, kAnyCount, true, kNoCamera, 1, {402.53f, 0, 68.32f}, 180},
    {5, 1, false, kNoCamera, 0, {404.8f, 0.08f, 61.13f}, 356, true, kBonus, true, 4},
    {5, 2, true, 0},
    {6, 1, false, 0, kNoCamera, {}, 0, true, kBonus, true, 5},
    {6, 2, true, 0},
    {7, 1, false, kNoCamera, 0, {221.64f, 0, 324.55f}, 90, true, kBonus, true, 4},
    {7, 2, true, 0},
    {8, 1, false, kNoCamera, 0, {394.4f, 0.08f, 246.37f}, 270, true, kBonus, true, 4},
    {8, 2, true, 0},
    {9, 1, false, 0, kNoCamera, {}, 0, true, kBonus, true, 4},
    {9, 2, true, 0},
    {10, 1, false, kNoCamera, 0, {404.8f, 0.03f, 61.13f}, 356, true, kBonus, true, 4},
    {10, 2, true, kNoCamera, kNoCamera, {}, 0, false, 2, false, 0},
    {0, kAnyCount, false},  // levels 11 to 15
}};

constexpr int kFirstTwoStageLevel = 5;
constexpr int kLastTwoStageLevel = 10;

const StageEnd* stage_end(int level, int count) {
  // The shared row leaves gamewin alone; in level 11 park_level11 has already set it through
  // set_win.
  if (level >= 11 && level <= 15) return &kStageEnds.back();
  for (const StageEnd& row : kStageEnds)
    if (row.level == level && (row.count == kAnyCount || row.count == count)) return &row;
  // A level or counter without a row gives null, for example level 5 with count 3.
  return nullptr;
}

// The second stage, revealed by `unhide`.
struct SecondStage {
  int level;
  bool camera1;        // activate `camers` 1
  bool lanes;          // activate `points` 2 and 3, then show markers 4 and 5 (else 2 and 3)
  bool place = false;  // put `points` 4 and 5 at the places below
  Vec3 at4{}, at5{};
  float yaw4 = 0, yaw5 = 0;
};

// Level 8 opens points 2 and 3, then moves points 4 and 5 to the places given here and shows them;
// level 5 just shows points 2 and 3.
const std::array<SecondStage, 6> kSecondStages{{
    {5, false, false},
    {6, true, true},
    {7, false, false},
    {8, false, true, true, {564.6f, -2.47f, -158.6f}, {566, -2.47f, -53.41f}, 0, 180},
    {9, true, false},
    {10, false, true, true, {628.4f, -2.47f, -287.9f}, {513, -2.47f, -281.9f}, -90, 90},
}};

// Both ends count as inside, so a distance of exactly 1.5 still fills the bar.
bool between(float value, float from, float to) {
  return value >= from && value <= to;
}

}  // namespace

void checkDistance::start() {
  speed = kStartedSpeed;
}

void checkDistance::update() {
  GameManager& gm = GameManager::Instance(world());
  Object* car = platform::require(player, *this, "player");
  if (!car) return;
  const auto& spot = object().transform();
  const Vec3 d = car->transform().position() - spot.position();
  // Despite the name this is the full 3D distance, so a difference in height counts too.
  zDist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Heading is relative to the spot: a car at 100 degrees on a spot turned to 90 gives 10.
  y_euler = car->transform().euler_angles().y - spot_yaw_.of(spot);

  // Needed for a car outside the filling range, where the park methods do not run to hide the bar.
  if (gm.pause) set_bar(false);
  if (zDist >= kOutOfRange) {
    set_win(false);
    set_bar(false);
    increse = 0;
  }
  if (!between(zDist, -kInRange, kInRange)) return;
  const bool may_show = !gm.pause && !gm.gameover;
  // Level 11 has its own heading window; the common test would empty its bar every frame.
  if (gm.i_CurrentLevel == kParkingLevel11)
    park_level11(may_show);
  else if (gm.i_CurrentLevel >= 1)
    park(may_show);
}

void checkDistance::park_level11(bool may_show) {
  set_bar(may_show);
  if (increse < kQuickFillBelow) add_fill(speed);
  // Here the win is set as soon as the heading fits, before the bar is full, and withdrawn when
  // the heading is lost.
  if (heading_within(y_euler, kLevel11From, kLevel11To)) {
    set_win(true);
    set_bar(may_show);
    add_fill(speed * 0.5f);
  } else {
    set_win(false);
    set_bar(false);
  }
  // A hidden bar is the signal to start over, whether the heading, a pause or a game over hid it.
  // The stage then needs a full fill again.
  if (!bar_shown()) {
    set_bar(false);
    increse = increse2 = 0;
    return;
  }
  // The test reads the image and not increse, so the stage ends on what the player sees.
  if (fill_shown() < 1) return;
  platform::set_active(platform::require(camers, 0, *this, "camers"), true);
  if (auto spot = platform::require_component<platform::Renderer>(
          platform::require(parkingmt, 0, *this, "parkingmt"), "Renderer"))
    spot->color = kParked;
  // A kinematic body is no longer moved by forces, so the car stays where it was parked.
  platform::set_kinematic(player.get(), true);
  hide();
}

void checkDistance::park(bool may_show) {
  set_bar(may_show);
  if (increse < kQuickFillBelow) add_fill(speed);
  if (heading_within(y_euler, kHeadingFrom, kHeadingTo)) {
    set_bar(may_show);
    add_fill(speed * 0.5f);
  } else {
    // Hiding the bar here makes the test below reset the fill in the same frame.
    set_win(false);
    set_bar(false);
  }
  if (!bar_shown()) {
    set_bar(false);
    increse = increse2 = 0;
    return;
  }
  if (fill_shown() < 1) return;
  // This runs on each frame with a full bar, so the steps from here on must bear repeating.
  platform::set_kinematic(player.get(), true);
  if (!GameManager::Instance(world()).pause) hide();
}

void checkDistance::add_fill(float rate) {
  // Scaling by the frame time makes the fill independent of the frame rate.
  increse += world().time().delta() * rate;
  if (auto image = platform::require_component<platform::Image>(
          platform::require(filling, *this, "filling"), "Image"))
    image->set_fill_amount(increse);
}

float checkDistance::fill_shown() {
  auto image = platform::require_component<platform::Image>(filling.get(), "Image");
  // Without an image the fill reads as 0, so the stage cannot finish.
  return image ? image->fill_amount() : 0;
}

void checkDistance::set_bar(bool on) {
  platform::activate(bar, on, *this, "bar");
}

bool checkDistance::bar_shown() const {
  const Object* b = bar.get();
  // A missing bar counts as hidden, which keeps resetting the fill.
  return b && b->active_self();
}

// Clears only a `gamewin` this spot set: a spot the player is away from must not take back a
// win that another finish has given.
void checkDistance::set_win(bool on) {
  GameManager& gm = GameManager::Instance(world());
  if (on) {
    gm.gamewin = true;
    own_win = true;
  } else if (own_win) {
    gm.gamewin = false;
    own_win = false;
  }
}

// ---- end of a stage ----

void checkDistance::hide() {
  GameManager& gm = GameManager::Instance(world());
  // These switches stay ahead of the check1 test because park shows the bar again each frame
  // before it gets here.
  platform::activate(bar, false, *this, "bar");
  platform::activate(bar1, false, *this, "bar1");
  const int level = gm.i_CurrentLevel;
  // Limited to the first stage: once unhide sets the count to 2, this block leaves the level 9
  // camera that unhide turned on alone.
  if (gm.count == 1 && level >= kFirstTwoStageLevel && level <= kLastTwoStageLevel) {
    // Taken away by the first frame of the stage's end; the frames after find it gone.
    if (Object* marker = points.empty() ? nullptr : points[0].get()) world().destroy(*marker);
    if (level == 9) platform::set_active(platform::require(camers, 1, *this, "camers"), false);
  }
  platform::activate(map, false, *this, "map");
  platform::set_scale(controls, kControls, 0, *this, "controls");
  platform::activate(refers, false, *this, "refers");
  platform::activate(cambtn, false, *this, "cambtn");
  set_clock_and_pause_visible(world(), false);
  if (check1) return;
  // Set before the row runs, and cleared in unhide so that the second stage can end too.
  check1 = true;
  end_stage_row();
}

void checkDistance::end_stage_row() {
  GameManager& gm = GameManager::Instance(world());
  const StageEnd* row = stage_end(gm.i_CurrentLevel, gm.count);
  if (!row) return;  // a stage counter the two-stage levels do not know
  if (row->show_camera != kNoCamera)
    platform::set_active(platform::require(camers, row->show_camera, *this, "camers"), true);
  if (row->place_camera != kNoCamera)
    if (Object* camera = platform::require(camers, row->place_camera, *this, "camers")) {
      // The camera is placed in its parent's coordinates and then activated, so it does not show
      // its old view first.
      camera->transform().set_local_position(row->at);
      camera->transform().set_local_euler_angles({0, row->yaw, 0});
      camera->set_active(true);
    }
  if (row->win) gm.gamewin = true;
  if (row->pause_audio) world().service<platform::AudioPause>().set_paused(true);
  // The bonus is added before the delayed step, so the countdown already holds it during the
  // delay.
  gm.timer += row->bonus;
  // A delay of 0, as in level 10 with count 2, calls wait within this same frame.
  if (row->second_stage)
    invoke(&checkDistance::unhide, row->after);
  else if (row->after > 0)
    invoke(&checkDistance::wait, row->after);
  else
    wait();
}

void checkDistance::unhide() {
  GameManager& gm = GameManager::Instance(world());
  for (const SecondStage& s : kSecondStages) {
    // A level without a row skips the stage setup but still gets the map, controls and physics
    // back below.
    if (s.level != gm.i_CurrentLevel) continue;
    platform::set_active(platform::require(camers, 0, *this, "camers"), false);
    // These two belong together: the cleared latch lets hide run a row again, and count 2 makes it
    // the second-stage row. With count still 1 the first stage would repeat.
    check1 = false;
    gm.count = 2;
    if (s.camera1) platform::set_active(platform::require(camers, 1, *this, "camers"), true);
    auto point = [&](int k) { return platform::require(points, k, *this, "points"); };
    platform::set_active(point(1), false);
    if (s.lanes) {
      platform::set_active(point(2), true);
      platform::set_active(point(3), true);
    }
    if (s.place) {
      if (Object* p = point(4)) {
        p->transform().set_local_position(s.at4);
        p->transform().set_local_euler_angles({0, s.yaw4, 0});
      }
      if (Object* p = point(5)) {
        p->transform().set_local_position(s.at5);
        p->transform().set_local_euler_angles({0, s.yaw5, 0});
      }
    }
    // With lanes, points 2 and 3 are already on, so the markers are 4 and 5; otherwise they are 2
    // and 3.
    const int first = s.lanes ? 4 : 2;
    platform::set_active(point(first), true);
    platform::set_active(point(first + 1), true);
    break;
  }
  platform::activate(map, true, *this, "map");
  platform::set_scale(controls, kControls, 1, *this, "controls");
  set_clock_and_pause_visible(world(), true);
  platform::activate(refers, true, *this, "refers");
  // Undoes the pause set by the first-stage row; without it the second stage would stay silent.
  world().service<platform::AudioPause>().set_paused(false);
  // Returns the car to physics, which park had taken it out of, so that it can be driven on.
  platform::set_kinematic(player.get(), false);
}

// ---- win steps ----

void checkDistance::wait() {
  wait_for_win(world(), find("GamePlay"));
}

// The common win step, which also marks what it decided: the time-over dialog is a time-out,
// the level-complete dialog a win.
void checkDistance::complete() {
  GameManager& gm = GameManager::Instance(world());
  // gm.check1 is the counter in GameManager, not this spot's latch. For example, gameover with
  // gm.check1 at 1 marks a time-out, while gameover with another value marks a win.
  const bool times_out = (gm.gameover || gm.time || gm.pause) && gm.check1 == 1;
  if (times_out)
    gm.time = true;
  else
    gm.gamewin = true;
  wait_for_win(world(), find("GamePlay"));
}

void checkDistance::wait1() {
  GameManager& gm = GameManager::Instance(world());
  // Any of these flags blocks the win, so a late call after a loss or during a pause changes
  // nothing.
  if (gm.gameover || gm.time || gm.pause) return;
  gm.gamewin = true;
  if (Object* controller = find("GamePlay")) controller->send("ShowLevelCompleteDialog");
}

void checkDistance::wait2() {
  wait1();
}

// The animation's seconds go onto the countdown: the clock's seconds are recomputed from it
// every frame, so seconds added there alone would be gone by the next frame.
void checkDistance::show_after(float bonus_seconds, float after) {
  // Each caller adds more seconds than it waits: free adds 3 for 2.5, free1 5 for 3 and free2 4
  // for 2.5.
  GameManager::Instance(world()).timer += bonus_seconds;
  invoke(&checkDistance::wait, after);
}

void checkDistance::free() {
  platform::set_active(platform::require(anim, 0, *this, "anim"), true);
  show_after(3, 2.5f);
}

void checkDistance::free1() {
  if (auto clip = platform::require_component<platform::Animation>(
          platform::require(anim, 0, *this, "anim"), "Animation"))
    clip->play();
  show_after(5, 3);
}

void checkDistance::free2() {
  if (auto clip = platform::require_component<platform::Animation>(
          platform::require(anim, 0, *this, "anim"), "Animation"))
    clip->play();
  show_after(4, 2.5f);
}

void checkDistance::showChart() {}

void checkDistance::reflect(platform::TypeBuilder<checkDistance>& t) {
  t.RL_STATE(speed)
      .RL_FIELD(bar)
      .RL_FIELD(filling)
      .RL_FIELD(player)
      .RL_FIELD(map)
      .RL_FIELD(cambtn)
      .RL_FIELD(refers)
      .RL_FIELD(bar1)
      .RL_FIELD(camers)
      .RL_FIELD(anim)
      .RL_FIELD(points)
      .RL_FIELD(controls)
      .RL_FIELD(parkingmt)
      .RL_FIELD(arrowmt)
      .RL_STATE(increse)
      .RL_STATE(increse2)
      .RL_STATE(zDist)
      .RL_STATE(y_euler)
      .RL_STATE(xDist)
      .RL_STATE(X_euler)
      .RL_STATE(check)
      .RL_STATE(check1)
      .RL_STATE(check2)
      .RL_STATE(check3)
      .RL_STATE(own_win)
      .RL_OP(hide)
      .RL_OP(unhide)
      .RL_OP(wait)
      .RL_OP(wait1)
      .RL_OP(wait2)
      .RL_OP(complete)
      .RL_OP(free)
      .RL_OP(free1)
      .RL_OP(free2)
      .RL_OP(showChart);
  t.needs_name("GamePlay", {.component = "GameController"});
  needs_clock_and_pause(t);
  // The list sizes follow the indices used above: cameras 0 and 1, and the four controls in
  // kControls. A new index needs a larger size here.
  t.needs_ref(RL_MEMBER_(bar))
      .needs_ref(RL_MEMBER_(filling), {.component = "Image"})
      .needs_ref(RL_MEMBER_(player), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(map))
      .needs_ref(RL_MEMBER_(cambtn))
      .needs_ref(RL_MEMBER_(refers))
      .needs_ref(RL_MEMBER_(bar1))
      .needs_list(RL_MEMBER_(camers), 2)
      .needs_list(RL_MEMBER_(controls), std::size(kControls));
}
RUSHLINE_REGISTER(checkDistance)

}  // namespace game
