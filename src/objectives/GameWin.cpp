/*
 * Ends a level, or moves it on to its second stage, when the object carrying this script enters a
 * mission trigger. on_trigger_enter picks a row of the finish table and runs its action, which
 * either leads to wait, the win step, or starts a fade. A fade runs fadeOut, stage_step, fadeIn
 * and animation in that order, and animation then schedules wait or unhide1. The stage tables are
 * keyed by level and by GameManager's count, which unhide1 sets to 2, so the next fade on that
 * level finds the second-stage rows.
 */
#include "objectives/GameWin.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/audio.h"
#include "platform/camera_config.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Hud.h"
#include "state/ScreenFade.h"
#include "state/WinStep.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

constexpr const char* kMissionTag = "MissionCollider";
// The four on-screen driving controls, shrunk and shown together.
constexpr int kControls[] = {0, 1, 2, 3};
constexpr float kShownControlScale = 1.25f;

// Which value of the stage counter `count` a row of the stage tables is for.
enum class Stage { any, first, second };

// Stage::second accepts every count except 1, so on a two-stage level exactly one of the two rows
// matches whatever the counter holds.
bool stage_matches(Stage stage, int count) {
  switch (stage) {
    case Stage::any:
      return true;
    case Stage::first:
      return count == 1;
    case Stage::second:
      return count != 1;
  }
  return false;
}

// What the fade does to the stage while the screen is black.
struct StageStep {
  int level;
  Stage stage;
  bool reset;      // fade values back to 0 and 1
  bool remove;     // destroy `clear` rather than deactivate it
  int clear;       // stops entry taken away
  int place = -1;  // stops entry placed at (x, -5, z), heading degrees about y
  float x = 0, z = 0, heading = 0;
};

// A step with this value as its place takes an entry away and positions nothing, as on level 4.
constexpr int kNone = -1;

// On level 3 with count 1, stops[4] is destroyed and stops[5] is placed at (373.5, -5, 465.5)
// heading 270. With count 2, the fade values are reset, stops[6] is deactivated and stops[8] is
// placed instead.
const std::array<StageStep, 16> kStageSteps{{
    {1, Stage::any, false, false, 0, 1, 422.84f, 527.43f, 90},
    {2, Stage::any, false, false, 2, 3, 377.75f, 467.5f, 90},
    {3, Stage::first, false, true, 4, 5, 373.5f, 465.5f, 270},
    {3, Stage::second, true, false, 6, 8, 288.63f, 458.75f, 180},
    {4, Stage::any, false, false, 9, kNone},
    {5, Stage::any, false, false, 11, 1, 422.84f, 527.43f, 90},
    {6, Stage::first, false, true, 12, 8, 462, 386.2f, 90},
    {6, Stage::second, true, false, 13, 8, 602.6f, 524, 90},
    {7, Stage::first, false, true, 15, 1, 422.84f, 527.43f, 90},
    {7, Stage::second, true, false, 16, 3, 377.75f, 467.5f, 90},
    {8, Stage::first, false, true, 18, 8, 290, 400, 180},
    {8, Stage::second, true, false, 19, 8, 625, 416.23f, 0},
    {9, Stage::first, false, true, 21, kNone},
    {9, Stage::second, true, false, 23, 1, 422.84f, 527.43f, 90},
    {10, Stage::first, false, true, 25, 8, 575.3f, 600, 90},
    {10, Stage::second, true, false, 26, 8, 462, 386.2f, 90},
}};

// What the stage shows after the fade-in, and what follows it.
struct StageShow {
  int level;
  Stage stage;
  int show;     // stops entry activated
  float after;  // seconds until `next`
  void (GameWin::*next)();
};

// First-stage rows lead to unhide1, which opens the second stage; the others lead to wait. Where
// kStageSteps places an entry, the row here for the same level and stage shows that same entry, so
// the two tables must be changed together.
const std::array<StageShow, 16> kStageShows{{
    {1, Stage::any, 1, 3, &GameWin::wait},
    {5, Stage::any, 1, 3, &GameWin::wait},
    {2, Stage::any, 3, 3, &GameWin::wait},
    {3, Stage::first, 5, 3, &GameWin::unhide1},
    {3, Stage::second, 8, 3, &GameWin::wait},
    {4, Stage::any, 10, 4, &GameWin::wait},
    {6, Stage::first, 8, 4, &GameWin::unhide1},
    {8, Stage::first, 8, 4, &GameWin::unhide1},
    {10, Stage::first, 8, 4, &GameWin::unhide1},
    {6, Stage::second, 8, 4, &GameWin::wait},
    {8, Stage::second, 8, 4, &GameWin::wait},
    {10, Stage::second, 8, 4, &GameWin::wait},
    {7, Stage::first, 1, 3, &GameWin::unhide1},
    {7, Stage::second, 3, 4, &GameWin::wait},
    {9, Stage::first, 22, 5, &GameWin::unhide1},
    {9, Stage::second, 1, 3, &GameWin::wait},
}};

// The second stage of the two-stage levels: what `unhide1` swaps in.
struct SecondStage {
  int level;
  bool show_man;
  int hide;
  int show_a, show_b;
};

// These rows link the two stages. `hide` is the entry that the first-stage row of kStageShows
// activated, and `show_a` is the one that the second-stage row of kStageSteps later clears. On
// level 6, stops[8] is hidden, 13 and 14 are shown, and the second fade deactivates 13.
const std::array<SecondStage, 6> kSecondStages{{
    {3, true, 5, 6, 7},
    {6, false, 8, 13, 14},
    {7, true, 1, 16, 17},
    {8, false, 8, 19, 20},
    {9, false, 22, 23, 24},
    {10, false, 8, 26, 27},
}};

constexpr float kSecondStageHeight = -4.24f;
// animation adds this to the object's height, while unhide1 sets kSecondStageHeight outright, so
// the raise does not carry over into the second stage.
constexpr float kShowRaise = 50;
// Must match the highest level in the stage tables: animation returns early above it, and reflect
// requires the `stops` list up to it.
constexpr int kLastStagedLevel = 10;

// Where `hide1` puts the vehicle for each value of `count`.
struct LifterPlace {
  int count;
  Vec3 position;
  float heading;
};

const std::array<LifterPlace, 3> kLifterPlaces{{
    {1, {250, 0.513f, 321.57f}, 90},
    {2, {237.24f, 2.42f, 209.12f}, 180},
    {3, {250, 0.513f, 323.25f}, 90},
}};

// How many `stops` entries the stage tables and the finish line (entry 0) use.
constexpr std::size_t stops_used() {
  // Starting from 0 covers the finish line's entry, and kNone, being -1, never raises the maximum.
  // The highest index is now 27, on level 10, which makes 28 entries.
  int last = 0;
  for (const auto& s : kStageSteps) last = std::max({last, s.clear, s.place});
  for (const auto& s : kStageShows) last = std::max(last, s.show);
  for (const auto& s : kSecondStages) last = std::max({last, s.hide, s.show_a, s.show_b});
  return static_cast<std::size_t>(last) + 1;
}

// Returns the first row for the level and stage, or null when the table has none, so callers must
// test the result.
template <class Table>
auto find_row(const Table& table, int level, int count) -> const typename Table::value_type* {
  for (const auto& row : table)
    if (row.level == level && stage_matches(row.stage, count)) return &row;
  return nullptr;
}

}  // namespace

// The columns are the trigger's name, the level, the flag that must still be clear, the action,
// and the flag handed to that action to set. Rows are tried from the top, so their order matters
// where two share a trigger and level, as on level 3.
const std::vector<GameWin::Finish>& GameWin::finishes() {
  static const std::vector<Finish> table{
      {"CompleteLevel", 1, &GameWin::check, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 2, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 3, &GameWin::check2, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 3, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 4, &GameWin::check3, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 5, &GameWin::check, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 6, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 7, &GameWin::check2, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 8, &GameWin::check2, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 9, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 10, &GameWin::check3, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 11, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 12, &GameWin::check2, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 13, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 14, &GameWin::check2, &GameWin::complete, &GameWin::check},
      {"CompleteLevel", 15, &GameWin::check1, &GameWin::complete, &GameWin::check},
      {"11complete", 11, &GameWin::check, &GameWin::fade_win, &GameWin::check},
      {"12complete", 12, &GameWin::check3, &GameWin::map_icon_fade, &GameWin::check3},
      {"13complete", 12, &GameWin::check, &GameWin::immediate_win, &GameWin::check},
      {"Collider6", 6, &GameWin::check2, &GameWin::truck_fade, &GameWin::check2},
      {"Finish Line", 7, &GameWin::check1, &GameWin::finish_line, &GameWin::check1},
      {"Collider72", 7, &GameWin::check2, &GameWin::level7_cut, &GameWin::check2},
      {"Collider4", 7, &GameWin::check, &GameWin::truck_stop, &GameWin::check},
      {"Collider1", 8, &GameWin::check1, &GameWin::truck_stop, &GameWin::check1},
      {"Finish Line", 8, &GameWin::check2, &GameWin::finish_line, &GameWin::check2},
      {"Collider4", 8, &GameWin::check3, &GameWin::truck_fade, &GameWin::check3},
      {"Collider8", 8, &GameWin::check4, &GameWin::truck_fade, &GameWin::check4},
  };
  return table;
}

void GameWin::on_trigger_enter(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  // Cleared on entering whatever trigger it is, before the tag is tested.
  gm.b_IsDialogOpened = false;
  const Object& trigger = other.object();
  if (trigger.tag() != kMissionTag) return;
  for (const Finish& row : finishes()) {
    // The name alone does not decide: "Collider4" runs truck_stop on level 7 but truck_fade on
    // level 8. Returning after the first match keeps one entry to one action, even if that action
    // changes a flag that a later row tests.
    if (trigger.name() == row.trigger && gm.i_CurrentLevel == row.level && !(this->*row.guard)) {
      (this->*row.action)(row.sets);
      return;
    }
  }
}

// ---- actions ----

void GameWin::complete(Flag sets) {
  GameManager& gm = GameManager::Instance(world());
  hide();
  gm.gamewin = true;
  platform::activate(carcamer, true, *this, "carcamer");
  platform::activate(liftcontrol, true, *this, "liftcontrol");
  gm.timer += 7;
  this->*sets = true;
  freeze_own_body(true);
  invoke(&GameWin::wait, 5);
}

void GameWin::fade_win(Flag sets) {
  GameManager& gm = GameManager::Instance(world());
  freeze_own_body(true);
  hide();
  // The win is recorded before the fade because nothing later would do it: on level 11 stage_step
  // finds no row and animation returns early.
  gm.gamewin = true;
  gm.f_Seconds += 5;
  this->*sets = true;
  fadeOut();
}

// Fades without winning: gamewin is left alone here, and on this level it is set by the rows that
// run complete or immediate_win.
void GameWin::map_icon_fade(Flag sets) {
  freeze_own_body(true);
  for (int index : {0, 7})
    if (auto icon = platform::require_component<platform::MapIcon>(
            platform::require(chart, index, *this, "chart"), "MapIcon"))
      icon->object().remove(*icon);
  hide();
  this->*sets = true;
  fadeOut();
}

void GameWin::immediate_win(Flag sets) {
  GameManager& gm = GameManager::Instance(world());
  hide();
  freeze_own_body(true);
  this->*sets = true;
  gm.gamewin = true;
  gm.f_Seconds += 3;
  // Called directly rather than through invoke, so the win step follows in the same call, with
  // gamewin and the extra seconds already written.
  wait();
}

void GameWin::truck_fade(Flag sets) {
  freeze_truck();
  this->*sets = true;
  // fadeOut works from tranparancy and fadeIn from tranparancy1; both get the starting values that
  // a resetting stage step uses.
  tranparancy = 0;
  tranparancy1 = 1;
  fadeOut();
}

void GameWin::truck_stop(Flag sets) {
  freeze_truck();
  this->*sets = true;
  fadeOut();
}

// Plays a short closing scene instead of fading. The finish line object appears with its sound,
// the camera rises by 3 and gives up its target, and the vehicle spins. wait2 freezes the vehicle
// after 1 s and wait follows at 6 s.
void GameWin::finish_line(Flag sets) {
  GameManager& gm = GameManager::Instance(world());
  hide();
  if (Object* line = stop(0)) {
    line->set_active(true);
    if (auto sound = platform::require_component<platform::AudioSource>(line, "AudioSource"))
      sound->play();
  }
  gm.gamewin = true;
  gm.f_Seconds += 6;
  if (auto config = platform::require_component<platform::CarCameraConfig>(
          platform::require(man, *this, "man"), "CarCameraConfig"))
    config->set_enabled(true);
  if (Object* camera = platform::require(carcamer, *this, "carcamer")) {
    auto p = camera->transform().local_position();
    camera->transform().set_local_position({p.x, p.y + 3, p.z});
    if (auto follow = platform::require_component<platform::CarCamera>(camera, "CarCamera")) {
      follow->target = nullptr;
      follow->height = 5;
    }
  }
  // The body must not be frozen yet, since a kinematic body would not turn under this angular
  // velocity; wait2 does it a second later.
  if (auto body = platform::require_component<platform::RigidBody>(&object(), "RigidBody"))
    body->set_angular_velocity({0, 0, 2});
  invoke(&GameWin::wait2, 1);
  this->*sets = true;
  invoke(&GameWin::wait, 6);
}

// Goes to wait after half a second with no fade. It skips hide, so the map, the clock and the
// timer sound are not touched here.
void GameWin::level7_cut(Flag sets) {
  freeze_truck();
  this->*sets = true;
  platform::set_active(GameManager::Instance(world()).go_Level7.get(), false);
  shrink_controls();
  set_pause_button_visible(world(), false);
  invoke(&GameWin::wait, 0.5f);
}

// ---- HUD ----

void GameWin::hide() {
  shrink_controls();
  if (auto sound = timer_sound()) sound->stop();
  platform::activate(map, false, *this, "map");
  platform::activate(man, false, *this, "man");
  platform::activate(bar, false, *this, "bar");
  set_clock_and_pause_visible(world(), false);
}

void GameWin::shrink_controls() {
  // Scaling to 0 makes the controls vanish while their objects stay active; unhide1 restores them
  // at kShownControlScale.
  set_controls_scale(0);
}

void GameWin::set_controls_scale(float scale) {
  platform::set_scale(controls, kControls, scale, *this, "controls");
}

// The result can be null, so callers test it before playing or stopping the sound.
platform::AudioSource* GameWin::timer_sound() {
  return platform::require_component<platform::AudioSource>(
      platform::require(timer, *this, "timer"), "AudioSource");
}

// Restores the HUD and, on a level listed in kSecondStages, sets up the second stage. It is
// reached through invoke from the first-stage rows of kStageShows.
void GameWin::unhide1() {
  GameManager& gm = GameManager::Instance(world());
  world().service<platform::AudioPause>().set_paused(false);
  // The first fade has used these values up, so they are reset for the fade that ends the second
  // stage.
  tranparancy = 0;
  tranparancy1 = 1;
  set_controls_scale(kShownControlScale);
  if (auto sound = timer_sound()) sound->play();
  platform::activate(map, true, *this, "map");
  set_clock_and_pause_visible(world(), true);

  for (const SecondStage& s : kSecondStages) {
    if (s.level != gm.i_CurrentLevel) continue;
    // From here on the Stage::second rows match. Without this the next fade would repeat the first
    // stage's step.
    gm.count = 2;
    if (s.show_man) platform::activate(man, true, *this, "man");
    platform::set_active(stop(s.hide), false);
    // stage_step switched the camera script off during the fade.
    set_camera_enabled(true);
    auto& t = object().transform();
    const Vec3 at = t.position();
    // Height is absolute while x and z are kept, which cancels the raise made by animation.
    t.set_position({at.x, kSecondStageHeight, at.z});
    platform::set_active(stop(s.show_a), true);
    platform::set_active(stop(s.show_b), true);
    freeze_own_body(false);
    return;
  }
}

void GameWin::hide1() {
  GameManager& gm = GameManager::Instance(world());
  gm.i = 2;
  shrink_controls();
  for (const LifterPlace& place : kLifterPlaces) {
    // The counter selects the pose: count 2 puts the vehicle at (237.24, 2.42, 209.12) heading
    // 180. A count without a row leaves it where it is, but the map and lift controls are still
    // switched.
    if (place.count != gm.count) continue;
    object().transform().set_position(place.position);
    object().transform().set_euler_angles({0, place.heading, 0});
  }
  platform::activate(map, false, *this, "map");
  platform::activate(liftcontrol, true, *this, "liftcontrol");
}

// ---- the dialog ----

void GameWin::wait() {
  wait_for_win(world(), find("GamePlay"));
}

void GameWin::wait2() {
  freeze_own_body(true);
}

// ---- fades and the stage ----

void GameWin::fadeOut() {
  // The callback swaps the stage before starting the fade-in, so the change happens while the
  // screen is black. Reversing the two calls would let the new stage appear late.
  start_routine(ScreenFade::out_step(*this, fadeImg, tranparancy, true, &GameWin::fadeOut, [this] {
    stage_step();
    fadeIn();
  }));
}

void GameWin::fadeIn() {
  // The fade is finished off first, and then animation shows the new stage entry and schedules
  // what comes next.
  start_routine(ScreenFade::in_step(*this, fadeImg, tranparancy1, &GameWin::fadeIn, [this] {
    ScreenFade::finish(*this, fadeImg, tranparancy, tranparancy1);
    animation();
  }));
}

void GameWin::stage_step() {
  GameManager& gm = GameManager::Instance(world());
  const StageStep* step = find_row(kStageSteps, gm.i_CurrentLevel, gm.count);
  if (!step) return;  // levels 11 to 15: the stage stays, and so does the camera
  if (step->reset) {
    tranparancy = 0;
    tranparancy1 = 1;
  }
  if (Object* gone = stop(step->clear)) {
    // First-stage entries are destroyed, which is possible because no other table row of the same
    // level names them. The rest are just deactivated.
    if (step->remove)
      world().destroy(*gone);
    else
      gone->set_active(false);
  }
  if (step->place != kNone)
    if (Object* placed = stop(step->place)) {
      // Position and heading are local to the entry's parent. The entry is only positioned here;
      // animation activates it after the fade-in.
      placed->transform().set_local_position({step->x, -5, step->z});
      placed->transform().set_local_euler_angles({0, step->heading, 0});
    }
  // Stays off while the stage is shown; on two-stage levels unhide1 switches it on again.
  set_camera_enabled(false);
}

void GameWin::animation() {
  // Levels 11 to 15 show nothing after a fade: their scenes end them (see their level files).
  GameManager& gm = GameManager::Instance(world());
  if (gm.i_CurrentLevel < 1 || gm.i_CurrentLevel > kLastStagedLevel) return;
  auto& t = object().transform();
  const Vec3 at = t.position();
  // The raise is relative and happens before the row lookup, so it applies on every level from 1
  // to 10.
  t.set_position({at.x, at.y + kShowRaise, at.z});
  const StageShow* show = find_row(kStageShows, gm.i_CurrentLevel, gm.count);
  if (!show) return;
  platform::set_active(stop(show->show), true);
  // On level 3 with count 1, stops[5] is shown and unhide1 runs 3 s later; with count 2, stops[8]
  // is shown and wait runs instead.
  invoke(show->next, show->after);
}

// ---- bodies and camera ----

void GameWin::freeze_own_body(bool frozen) {
  platform::set_kinematic(&object(), frozen);
}

// Freezes the truck found by name in the scene, not the object carrying this script, which
// freeze_own_body handles.
void GameWin::freeze_truck() {
  platform::set_kinematic(find("Model_Truck"), true);
}

void GameWin::set_camera_enabled(bool on) {
  if (auto follow = platform::require_component<platform::CarCamera>(
          platform::require(carcamer, *this, "carcamer"), "CarCamera"))
    follow->set_enabled(on);
}

// Table indexes pass through here, and the result may be null, so callers that dereference it test
// it first.
Object* GameWin::stop(int index) {
  return platform::require(stops, index, *this, "stops");
}

void GameWin::reflect(platform::TypeBuilder<GameWin>& t) {
  t.RL_FIELD(tranparancy)
      .RL_FIELD(tranparancy1)
      .RL_FIELD(fadeImg)
      .RL_FIELD(controls)
      .RL_FIELD(map)
      .RL_FIELD(timer)
      .RL_FIELD(man)
      .RL_FIELD(carcamer)
      .RL_FIELD(bar)
      .RL_FIELD(liftcontrol)
      .RL_FIELD(stops)
      .RL_STATE(check)
      .RL_STATE(check1)
      .RL_STATE(check2)
      .RL_STATE(check3)
      .RL_STATE(check4)
      .RL_FIELD(anima)
      .RL_FIELD(chart)
      .RL_FIELD(camers)
      .RL_OP(hide)
      .RL_OP(hide1)
      .RL_OP(unhide1)
      .RL_OP(animation)
      .RL_OP(wait)
      .RL_OP(wait2)
      .RL_OP(fadeOut)
      .RL_OP(fadeIn);

  // The scene contract: the triggers each level is won at, and what the win steps use.
  for (const Finish& row : finishes())
    t.compares_name(row.trigger, {.tag = kMissionTag, .from_level = row.level});
  // The truck is required on levels 6 to 8 because only their finish rows run truck_fade,
  // truck_stop or level7_cut, the actions that freeze it.
  t.needs_name("GamePlay", {.component = "GameController"})
      .needs_name("Model_Truck", {.component = "RigidBody", .from_level = 6, .to_level = 8});
  needs_clock_and_pause(t);
  // The length of `stops` is computed from the tables, so a new row with a higher index raises the
  // requirement by itself.
  t.needs_list(RL_MEMBER_(controls), std::size(kControls))
      .needs_list(RL_MEMBER_(stops), stops_used(), {.from_level = 1, .to_level = kLastStagedLevel})
      .needs_list(RL_MEMBER_(chart), 8)  // level 12 takes icons 0 and 7 off the map
      .needs_ref(RL_MEMBER_(fadeImg), {.component = "Image"})
      .needs_ref(RL_MEMBER_(timer), {.component = "AudioSource"})
      .needs_ref(RL_MEMBER_(carcamer), {.component = "CarCamera"})
      .needs_ref(RL_MEMBER_(man))
      .needs_ref(RL_MEMBER_(map))
      .needs_ref(RL_MEMBER_(bar))
      .needs_ref(RL_MEMBER_(liftcontrol));
}
RUSHLINE_REGISTER(GameWin)

}  // namespace game
