// The level controller's per-frame duties, pause and resume, the three ways of leaving a level
// and the small utility operations of the gameplay scene's buttons.

#include "flow/GameController.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Hud.h"
#include "state/SceneIndex.h"
#include "state/WebPages.h"

namespace game {

using platform::Ease;
using platform::Object;

void GameController::update() {
  GameManager& gm = GameManager::Instance(world());
  world().service<platform::App>().set_orientation(platform::Orientation::landscape_left);
  // This reads the GameManager's own gameover flag, which is separate from the controller flag
  // behind set_gameover.
  if (gm.gameover) platform::activate(bar, false, *this, "bar");
  check_outcome();
}

void GameController::set_audio_paused(bool on) {
  world().service<platform::AudioPause>().set_paused(on);
}

void GameController::set_time_scale(float scale) {
  world().time().set_scale(scale);
}

// Audio and game time change together: true pauses sound and sets the time scale to 0, false
// resumes sound and sets it to 1.
void GameController::set_play_time(bool frozen) {
  set_audio_paused(frozen);
  set_time_scale(frozen ? 0 : 1);
}

void GameController::load_scene(int index) {
  world().service<platform::Scenes>().load(index);
}

// A pause is refused once the game or the time is over. Setting gm.pause keeps check_outcome from
// opening the time-over dialog while the pause dialog is up.
void GameController::PauseBtnUp() {
  GameManager& gm = GameManager::Instance(world());
  if (gm.gameover || gm.timeover) return;
  platform::activate(bar, false, *this, "bar");
  set_body_frozen(true);
  platform::activate(bar1, false, *this, "bar1");
  gm.pause = true;
  platform::set_scale(ta, 0, *this, "ta");
  platform::activate(cambtn, false, *this, "cambtn");
  platform::activate(truck, false, *this, "truck");
  set_audio_paused(true);
  // Pausing shares the loss table: with gm.i at 1, entries 0 to 3 shrink to nothing, and with gm.i
  // at 2 no control is touched.
  set_controls_scale(ControlStep::hide_on_loss, 0);
  gm.b_IsDialogOpened = true;
  set_clock_and_pause_visible(world(), false);
  // A zero-length slide: the dialog is in place at once and the completion freezes play.
  if (Object* dialog = find("PauseDialog"))
    world()
        .service<platform::Tweens>()
        .move(*dialog)
        .x(0)
        .local()
        .time(0)
        .then(&GameController::EnableTimeScale, object())
        .start();
}

void GameController::ResumeBtnUp() {
  GameManager& gm = GameManager::Instance(world());
  gm.pause = false;
  platform::set_scale(ta, 1, *this, "ta");
  platform::activate(bar1, true, *this, "bar1");
  platform::activate(truck, true, *this, "truck");
  platform::activate(cambtn, true, *this, "cambtn");
  set_audio_paused(false);
  set_body_frozen(false);
  set_controls_scale(ControlStep::restore_on_resume, 1);
  set_clock_and_pause_visible(world(), true);
  gm.b_IsDialogOpened = false;
  // The dialog rests at local x 15 when closed; PauseBtnUp brings it back to 0.
  if (Object* dialog = find("PauseDialog"))
    world()
        .service<platform::Tweens>()
        .move(*dialog)
        .x(15)
        .local()
        .time(0.2f)
        .ease(Ease::in_out_quad)
        .start();
  // This lifts the zero time scale that EnableTimeScale set when the pause slide completed.
  set_play_time(false);
}

// Setting gm.i and gm.a back to 1 returns the control set and the stages of level 8 to their first
// step. With b_IsTimeEnable off, check_outcome takes its early return and cannot report a time-out
// while the level is being left. The shared flags and check1 are left to the callers.
void GameController::clear_outcome_flags() {
  GameManager& gm = GameManager::Instance(world());
  gm.i = 1;
  gm.a = 1;
  gm.gameover = gm.gamewin = gm.pause = gm.time = false;
  gm.b_IsTimeEnable = false;
}

// The shared flags live as long as the world, so reloading the scene would not clear them; they
// are reset here by hand. The time scale goes back to 1 because the outcome dialog may have left
// it at 0.
void GameController::ReplayBtnUp() {
  set_audio_paused(true);
  clear_outcome_flags();
  GameManager::Instance(world()).check1 = 0;
  set_gameover(false);
  set_levelcomplet(false);
  set_time_scale(1);
  load_scene(scene_index::kGameplay);
}

// The level is not left here: the end of the slide calls NextBtnActive, which does that.
void GameController::NextLevelBtnUp() {
  if (Object* dialog = find("LevelCompleteDialog"))
    world()
        .service<platform::Tweens>()
        .move(*dialog)
        .y(0)
        .local()
        .time(0.2f)
        .ease(Ease::in_out_quad)
        .then(&GameController::NextBtnActive, object())
        .start();
  set_time_scale(1);
}

void GameController::NextBtnActive() {
  set_gameover(false);
  set_audio_paused(true);
  clear_outcome_flags();
  set_time_scale(1);
  // The number is raised before the selection scene loads, so finishing level 3 arrives there with
  // level 4 current.
  ++GameManager::Instance(world()).i_CurrentLevel;
  load_scene(scene_index::kSelection);
}

void GameController::MenuBtnUp() {
  set_audio_paused(true);
  clear_outcome_flags();
  GameManager::Instance(world()).b_IsDialogOpened = false;
  set_time_scale(1);
  start_routine(waitforload());
}

// The ad is requested after 2 seconds of loading screen and the menu loads 2 seconds later, 4 in
// all. MenuBtnUp has cleared the flags by then.
platform::Routine GameController::waitforload() {
  platform::activate(loading, true, *this, "loading");
  co_await platform::seconds(2);
  request_interstitial();
  co_await platform::seconds(2);
  load_scene(scene_index::kMainMenu);
}

void GameController::FreeLevelUp() {
  GameManager::Instance(world()).i_GameMode = 2;
  load_scene(scene_index::kGameplay);
}

// Despite its name this freezes play, with time scale 0 and audio paused; it is the completion
// callback of the pause slide.
void GameController::EnableTimeScale() {
  set_play_time(true);
}
void GameController::times1() {
  set_play_time(true);
}
// The counterpart of EnableTimeScale: play runs again at scale 1.
void GameController::DisableTimeScale() {
  set_play_time(false);
}
void GameController::times11() {
  set_play_time(false);
}

// A timer of 0.5 becomes 10.5, which is back above the limit of 1 that check_outcome tests.
void GameController::timeing() {
  GameManager::Instance(world()).timer += 10;
}

void GameController::rateus() {
  auto& app = world().service<platform::App>();
  app.open_url(WebPages::of(world()).store_page);
}

// Kept for the scene buttons and events bound to these names; they have nothing to do.
void GameController::wait() {}
void GameController::hideControls() {}
platform::Routine GameController::tweenDelay() {
  co_await platform::seconds(3);
}

}  // namespace game
