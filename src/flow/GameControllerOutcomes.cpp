// The level controller's outcome dialogs, the cut-scene before the level-complete dialog and
// the per-frame time-out check.

#include <array>
#include <span>

#include "flow/BestTime.h"
#include "flow/GameController.h"
#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"
#include "state/Hud.h"
#include "state/Levels.h"

namespace game {

using platform::Ease;
using platform::Object;

namespace {

// One row per outcome dialog: slide_in_dialog moves the panel along a single axis to the target
// and calls `then` when the motion ends.
struct DialogSlide {
  const char* panel;
  int axis;  // 0 x, 1 y (in the parent's local space)
  float target;
  Ease ease;
  void (GameController::*then)();
};

// Wins slide along y and losses along x. Both callbacks end in freeze_play, so play stops only
// once the dialog has arrived.
constexpr std::array<DialogSlide, 5> kDialogSlides = {{
    {"LevelCompleteDialog", 1, -0.4f, Ease::in_cubic, &GameController::ads1},
    {"GameCompleteDialog", 1, -0.4f, Ease::in_cubic, &GameController::ads1},
    {"TimeOverDialog", 0, 0.0f, Ease::in_out_quad, &GameController::ads},
    {"GameOverDialog", 0, 0.0f, Ease::in_out_quad, &GameController::ads},
    {"LevelOverDialog", 0, 0.0f, Ease::in_out_quad, &GameController::ads},
}};

// These are names of scene objects, not of clips: ShowAnimation finds the object and plays its
// Animation component.
constexpr const char* kCycleAnimation = "Ice cream Cycle With Baby";
constexpr const char* kMilkAnimation = "Milk Animation";

// Tells ShowAnimation when to set the time scale to 1: before the camera switch, after it, or not
// at all.
enum class CutSceneScale { none, first, after_cameras };

struct CutScene {
  int camera;  // cut-scene camera number (0: chosen by the control set, level 8)
  CutSceneScale scale;
  const char* animation;
  float wait;  // seconds before DialogTimer goes on
};

// Levels 1 to 10 (index = level - 1).
constexpr std::array<CutScene, 10> kCutScenes = {{
    {1, CutSceneScale::first, kCycleAnimation, 4},
    {2, CutSceneScale::first, kCycleAnimation, 4},
    {3, CutSceneScale::first, kCycleAnimation, 4},
    {4, CutSceneScale::none, kCycleAnimation, 4},
    {5, CutSceneScale::none, kCycleAnimation, 4},
    {6, CutSceneScale::after_cameras, kCycleAnimation, 4},
    {2, CutSceneScale::after_cameras, kCycleAnimation, 4},
    {0, CutSceneScale::after_cameras, kCycleAnimation, 4},
    {6, CutSceneScale::after_cameras, kMilkAnimation, 6.5f},
    {5, CutSceneScale::after_cameras, kMilkAnimation, 6.5f},
}};

// Null outside levels 1 to 10, so from level 11 on both ShowAnimation and DialogTimer end without
// doing anything.
const CutScene* cut_scene(int level) {
  return level >= 1 && level <= 10 ? &kCutScenes[level - 1] : nullptr;
}

// Level 8 shows the camera of the control set that is running.
int level8_camera(int i) {
  switch (i) {
    case 1:
      return 6;
    case 2:
      return 4;
    case 3:
      return 3;
    default:
      return 0;
  }
}

// The cut-scene camera of the level that the level-complete dialog switches off (0: none).
int level_complete_camera(int level) {
  if (level >= 1 && level <= 5) return level;
  if (level >= 6 && level <= 9) return 7;
  return 0;
}

// The pointer is dereferenced at once, so the number must belong to an existing camera; callers
// whose number can be 0 rule that out first.
platform::ObjRef& camera_ref(GameManager& gm, int number) {
  return *gm.level_camera(number);
}

}  // namespace

// The arrays are static because the returned span only points at them and must outlive the call.
// Sets other than 1 and 3 give an empty span, so nothing is scaled. For set 1 a win hides entries
// 0 to 2, while a loss hides entry 3 as well.
std::span<const int> GameController::control_entries(ControlStep step, int i) {
  static constexpr int kWinDriving[] = {0, 1, 2};
  static constexpr int kAllDriving[] = {0, 1, 2, 3};
  static constexpr int kTrailer[] = {0, 1, 4, 2, 3};
  static constexpr int kTrailerRestored[] = {0, 1, 2};
  using Entries = std::span<const int>;
  const Entries none, win_driving(kWinDriving), all_driving(kAllDriving), trailer(kTrailer),
      trailer_restored(kTrailerRestored);
  switch (step) {
    case ControlStep::hide_on_win:
      return i == 1 ? win_driving : i == 3 ? trailer : none;
    case ControlStep::hide_on_loss:
      return i == 1 ? all_driving : i == 3 ? trailer : none;
    case ControlStep::restore_on_resume:
      return i == 1 ? all_driving : i == 3 ? trailer_restored : none;
  }
  return none;
}

// The control set is read from gm.i at the moment of the call, so a caller that changes gm.i must
// do so after hiding the old set's controls.
void GameController::set_controls_scale(ControlStep step, float scale) {
  platform::set_scale(controls, control_entries(step, GameManager::Instance(world()).i), scale,
                      *this, "controls");
}

// A name outside the table, or a panel that is not in the scene, starts no slide, and then the
// completion callback that freezes play does not run either.
void GameController::slide_in_dialog(const char* name) {
  for (const DialogSlide& slide : kDialogSlides) {
    // The string_view makes this compare characters; two plain pointers would compare addresses.
    if (std::string_view(slide.panel) != name) continue;
    Object* panel = find(name);
    if (!panel) return;
    auto& tweens = world().service<platform::Tweens>();
    auto motion = tweens.move(*panel);
    (slide.axis == 0 ? motion.x(slide.target) : motion.y(slide.target))
        .local()
        .time(1)
        .ease(slide.ease)
        .then(slide.then, object())
        .start();
    return;
  }
}

void GameController::request_interstitial() {
  if (auto& ads = world().service<platform::Ads>(); ads.available()) ads.show_interstitial();
}

void GameController::set_body_frozen(bool frozen) {
  platform::set_kinematic(platform::require(position, *this, "position"), frozen);
}

GameController* GameController::gameplay_controller() {
  return platform::require_component<GameController>(find("GamePlay"), "GameController");
}

// check_outcome calls this on every frame while the win holds, so `win` acts as a latch: the first
// call hides the HUD, opens the dialog and stores the unlock, and later calls fall through. If the
// game is already over, nothing is shown but the latch is still set.
void GameController::ShowLevelCompleteDialog() {
  GameManager& gm = GameManager::Instance(world());
  if (!win && !gm.b_IsGameOver) {
    platform::activate(cambtn, false, *this, "cambtn");
    platform::activate(truck, false, *this, "truck");
    platform::activate(bar1, false, *this, "bar1");
    platform::activate(bar, false, *this, "bar");
    set_controls_scale(ControlStep::hide_on_win, 0);

    const int level = gm.i_CurrentLevel;
    // A result of 0, as for level 10 and up, means there is no camera to switch off.
    if (int number = level_complete_camera(level))
      platform::activate(camera_ref(gm, number), false, *this, "cut-scene camera");
    if (level == 9) platform::activate(gm.go_MainCamera, true, *this, "go_MainCamera");
    platform::activate(gm.go_HudCamera, true, *this, "go_HudCamera");

    // The last level has no successor to unlock and gets its own dialog. On level 4 the other
    // branch stores false under the locked key of level 5.
    if (level == kLevelCount) {
      slide_in_dialog("GameCompleteDialog");
    } else {
      slide_in_dialog("LevelCompleteDialog");
      // Unlocking is permanent and written at once, before any button is pressed.
      if (level >= 1 && level < kLevelCount)
        world().service<platform::Prefs>().store().set_bool(level_locked_key(level + 1), false);
    }
    request_interstitial();
    // This sits inside the latch, so a win is reported to BestTime once per scene, and not at all
    // when the component is absent.
    if (auto* clock = object().get<BestTime>()) clock->level_won();
  }
  win = true;
}

// Common path of the three losses: hide the HUD, hold the vehicle body still, then slide in the
// matching dialog. Play itself freezes only when that slide completes.
void GameController::show_loss(Loss loss) {
  GameManager& gm = GameManager::Instance(world());
  platform::activate(bar1, false, *this, "bar1");
  platform::set_scale(crashed, 0, *this, "crashed");
  set_body_frozen(true);
  platform::activate(cambtn, false, *this, "cambtn");
  platform::activate(truck, false, *this, "truck");
  platform::set_scale(ta, 0, *this, "ta");
  platform::activate(bar, false, *this, "bar");

  // The life bar goes on every level-over, on a time-over only with control set 1, and stays on a
  // game-over.
  const bool hide_life_bar = loss == Loss::level_over || (loss == Loss::time_over && gm.i == 1);
  if (hide_life_bar)
    if (Object* life = platform::require(livebar, 0, *this, "livebar")) life->set_active(false);
  set_controls_scale(ControlStep::hide_on_loss, 0);

  set_clock_and_pause_visible(world(), false);
  // The order must match the Loss enum, whose value is the index: level_over is 2 and picks
  // "LevelOverDialog".
  static constexpr const char* kPanels[] = {"TimeOverDialog", "GameOverDialog", "LevelOverDialog"};
  slide_in_dialog(kPanels[static_cast<int>(loss)]);
  if (loss != Loss::level_over) request_interstitial();
}

void GameController::ShowTimeOver() {
  show_loss(Loss::time_over);
}
void GameController::ShowGameOverDialog() {
  show_loss(Loss::game_over);
}
void GameController::ShowLevelOverDialog() {
  show_loss(Loss::level_over);
}

// The adscheck latch lets only the first finished dialog slide freeze play; a later completion
// cannot stop play that has been resumed since.
void GameController::freeze_play() {
  if (adscheck) return;
  adscheck = true;
  set_play_time(true);
}

void GameController::ads() {
  freeze_play();
}
void GameController::ads1() {
  freeze_play();
}

// A win needs both gamewin and check1 at 2 and is tested on every unpaused frame, whatever the
// countdown says. The rest runs only when an enabled countdown has dropped below 1: 0.9 goes on,
// 1.0 returns.
void GameController::check_outcome() {
  GameManager& gm = GameManager::Instance(world());
  if (!gm.pause && gm.gamewin && gm.check1 == 2)
    if (GameController* controller = gameplay_controller()) controller->ShowLevelCompleteDialog();
  if (gm.timer >= 1 || !gm.b_IsTimeEnable) return;

  GameController* controller = gameplay_controller();
  if (!gm.pause && controller) controller->ShowTimeOver();
  if (!gm.gamewin && !gm.pause && !gm.gameover) {
    gm.time = true;
    platform::set_button_enabled(find("PauseBtn"), false);
    ShowTimeOver();
  } else if (gm.check1 == 2) {
    if (controller) controller->ShowLevelCompleteDialog();
  } else if (!gm.pause) {
    gm.check1 = 1;
    if (controller) controller->ShowTimeOver();
  }
  // Switching the countdown off makes the time-out handling run once; it stays quiet until
  // b_IsTimeEnable is set again, as resume_after_cut_scene does.
  gm.blink = false;
  gm.b_IsTimeEnable = false;
}

void GameController::ShowAnimation() {
  GameManager& gm = GameManager::Instance(world());
  const CutScene* scene = cut_scene(gm.i_CurrentLevel);
  if (!scene) return;
  // The table holds 0 for level 8 alone, where the running control set decides: gm.i at 2 gives
  // camera 4.
  const int camera = scene->camera ? scene->camera : level8_camera(gm.i);
  // With no camera for this control set the views stay as they are, but the timer still runs so
  // that end_cut_scene is reached.
  if (camera == 0) {
    start_routine(DialogTimer());
    return;
  }
  if (scene->scale == CutSceneScale::first) set_time_scale(1);
  platform::activate(camera_ref(gm, camera), true, *this, "cut-scene camera");
  platform::activate(gm.go_MainCamera, false, *this, "go_MainCamera");
  if (scene->scale == CutSceneScale::after_cameras) set_time_scale(1);
  if (auto* clip =
          platform::require_component<platform::Animation>(find(scene->animation), "Animation"))
    clip->play();
  start_routine(DialogTimer());
}

platform::Routine GameController::DialogTimer() {
  const CutScene* scene = cut_scene(GameManager::Instance(world()).i_CurrentLevel);
  if (!scene) co_return;
  co_await platform::seconds(scene->wait);
  // The level is read again after the wait, so the ending follows the level that is current then.
  end_cut_scene(GameManager::Instance(world()).i_CurrentLevel);
}

// Levels 1 to 7 go straight to the level-complete dialog, level 8 may return to driving, and
// levels 9 and 10 open the dialog only if gm.check is set. Other levels do nothing.
void GameController::end_cut_scene(int level) {
  GameManager& gm = GameManager::Instance(world());
  auto show_hud_camera = [&] { platform::activate(gm.go_HudCamera, true, *this, "go_HudCamera"); };
  if (level == 1) {
    show_hud_camera();
    ShowLevelCompleteDialog();
  } else if (level >= 2 && level <= 7) {
    set_time_scale(1);
    show_hud_camera();
    ShowLevelCompleteDialog();
  } else if (level == 8) {
    set_time_scale(1);
    // Level 8 has several cut-scenes, told apart by gm.i and gm.a. The first ends with gm.i at 1,
    // switches camera 6 off and moves to set 2. The next, with gm.a at 2, switches camera 4 off
    // and moves to set 3. Both then resume driving; after that, gm.a at 3 completes the level.
    if (gm.i == 1) {
      platform::activate(camera_ref(gm, 6), false, *this, "go_Level6Camera");
      platform::activate(gm.go_MainCamera, true, *this, "go_MainCamera");
      platform::activate(gm.go_Level8, false, *this, "go_Level8");
      gm.i = 2;
    } else if (gm.a == 2) {
      platform::activate(camera_ref(gm, 4), false, *this, "go_Level4Camera");
      platform::activate(gm.go_MainCamera, true, *this, "go_MainCamera");
      gm.i = 3;
    } else {
      if (gm.a == 3) {
        show_hud_camera();
        ShowLevelCompleteDialog();
      }
      // Returning here skips resume_after_cut_scene, which would restart the countdown.
      return;
    }
    resume_after_cut_scene();
  } else if (level == 9 || level == 10) {
    set_time_scale(1);
    platform::activate(camera_ref(gm, level == 9 ? 6 : 5), false, *this, "cut-scene camera");
    platform::activate(gm.go_MainCamera, true, *this, "go_MainCamera");
    if (level == 9) {
      platform::set_kinematic(find("Model_Trucks_Flatbed"), false);
      show_hud_camera();
    }
    if (gm.check) ShowLevelCompleteDialog();
  }
}

// Level 8 goes on after its cut-scene: the driving HUD, the countdown and the guide arrows.
void GameController::resume_after_cut_scene() {
  GameManager& gm = GameManager::Instance(world());
  if (auto* canvas = platform::require_component<platform::Canvas>(find("DrvCanvas"), "Canvas"))
    canvas->set_enabled(true);
  // From here check_outcome can report a time-out again.
  gm.b_IsTimeEnable = true;
  if (Object* truck_model = find("Model_Truck")) {
    // The component is looked up by its type name, so this file needs no header for it.
    if (platform::Component* arrows = truck_model->get("ArrowHandler")) arrows->set_enabled(true);
    platform::set_kinematic(truck_model, false);
  }
  platform::activate(gm.go_HudCamera, true, *this, "go_HudCamera");
}

platform::Routine GameController::Second_Animation() {
  co_await platform::seconds(1);
}

// Target of the 1.5 second delayed calls made by camer and camer11.
void GameController::waitg() {
  ShowLevelCompleteDialog();
}

}  // namespace game
