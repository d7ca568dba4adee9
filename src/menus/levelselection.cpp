/*
 * Drives a paged level picker. The page index i starts at 0, next1 and back1 move it, and level
 * follows as the page's level number, one higher. Picking a level shows the loading screen, and
 * after a delay wait stores the pick in GameManager and starts the asynchronous load. While isok
 * is set, update draws that load's progress. Lock state decides which badges, buttons and pictures
 * show.
 */
#include "menus/levelselection.h"

#include "menus/ScaleBtnEffect.h"
#include "platform/ads.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/toolkit.h"
#include "platform/tween.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"
#include "state/LockInApps.h"
#include "state/SceneIndex.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// Pages 0 to 9 show one level button; from page 10 on, three stand side by side.
constexpr int kLastSinglePage = 9;
constexpr int kLastPage = 14;
// Local positions of the three buttons in a row, spaced 2.15 apart around the middle.
constexpr Vec3 kRowLeft{-2.15f, 0, 1};
constexpr Vec3 kRowMiddle{0, 0, 1};
constexpr Vec3 kRowRight{2.15f, 0, 1};

void set_local_position(Object* object, Vec3 p) {
  if (object) object->transform().set_local_position(p);
}

}  // namespace

// The index counts from 0, so level n has button n - 1.
Object* levelselection::button(int index) {
  return platform::require(levels, index, *this, "levels");
}

// Switches only the Button component, so the object stays visible when input is off.
void levelselection::set_button_input(int index, bool on) {
  if (auto b = platform::require_component<platform::Button>(button(index), "Button"))
    b->set_enabled(on);
}

// Enabling the component is what starts the pulse, the first time it happens.
void levelselection::enable_pulse(int index) {
  if (auto pulse = platform::require_component<ScaleBtnEffect>(button(index), "ScaleBtnEffect"))
    pulse->set_enabled(true);
}

void levelselection::set_frame(int frame) {
  if (auto sprite = platform::require_component<platform::Sprite>(
          platform::require(sele, *this, "sele"), "Sprite"))
    sprite->frame = frame;
}

void levelselection::start() {
  GameManager& gm = GameManager::Instance(world());
  platform::activate(bg, true, *this, "bg");
  load = 1;
  platform::activate(loading, false, *this, "loading");
  isok = false;
  world().service<platform::AudioPause>().set_paused(false);

  // Level 1 needs its own case because the loop below begins at level 2.
  if (gm.i_CurrentLevel == 1) enable_pulse(0);
  if (gm.i_CurrentLevel == 6) set_local_position(sele.get(), {-0.5f, -0.6f, 1});
  if (gm.i_CurrentLevel == 9) set_local_position(sele.get(), {-5.5f, -0.6f, 1});

  auto& tweens = world().service<platform::Tweens>();
  // For level 2 this hides badge 0, pauses the tweens of button 0 and enables button 1. A locked
  // level is skipped without ending the loop, so open levels after it are still handled.
  for (int n = 2; n <= kLevels; ++n) {
    if (level_locked(world(), n)) continue;
    platform::set_active(platform::require(locked, n - 2, *this, "locked"), false);
    // The pause reaches only a pulse already running: one enabled earlier in this pass starts
    // after it, so it runs on. This level's button pulses and takes input.
    if (Object* previous = button(n - 2)) tweens.pause(*previous);
    enable_pulse(n - 1);
    set_button_input(n - 1, true);
  }

  if (level_locked(world(), kLevels) && i == 0) {
    // Page 0 has nothing before it; next1 shows the back button again.
    platform::activate(back, false, *this, "back");
    level = 1;
    i = 0;
    a = 0;
  }
  world().service<platform::Ads>().show_banner();
}

void levelselection::update() {
  world().service<platform::App>().set_orientation(platform::Orientation::landscape_left);
  if (!isok) return;
  // Only the width follows the load: at progress 0.4 the clip covers 0.4 of the sprite.
  if (auto clip = platform::require_component<platform::ClippedSprite>(
          platform::require(filling, *this, "filling"), "ClippedSprite"))
    clip->set_clip(0, 0, load_progress(), 1);
}

// Gives 0 until wait has started a load. A finished load is tested first, so the bar ends at
// exactly 1 whatever progress() returns.
float levelselection::load_progress() const {
  if (!bar) return 0;
  return bar->done() ? 1 : bar->progress();
}

void levelselection::show_loading() {
  platform::activate(bg, false, *this, "bg");
  platform::activate(loading, true, *this, "loading");
}

void levelselection::select(int pNum) {
  // A locked level does not refuse: the previous pick stays and is what loads.
  if (!level_locked(world(), pNum)) levelselect = pNum;
  show_loading();
  // Every button but the last level's stops taking input while the level loads.
  for (int index = 0; index < kLevels - 1; ++index) set_button_input(index, false);
  invoke(&levelselection::wait, kLoadDelay);
}

void levelselection::Play() {
  GameManager::Instance(world()).i_CurrentLevel = level;
  show_loading();
  platform::activate(play1, false, *this, "play1");
  platform::activate(loading, true, *this, "loading");
  invoke(&levelselection::wait, kLoadDelay);
  auto& ads = world().service<platform::Ads>();
  ads.hide_banner();
  ads.show_interstitial();
}

// The level is stored before the load is started, and the handle is kept because load_progress
// reads it on later frames.
void levelselection::wait() {
  GameManager::Instance(world()).i_CurrentLevel = levelselect;
  bar = world().service<platform::Scenes>().load_async(scene_index::kGameplay);
}

// Takes a level number and a picture index. Level 1 has no picture, so callers pass the level
// minus 2: page 3 is level 4 with picture 2. For an open level play1 keeps the state it had.
void levelselection::lock_check(int n, int picture) {
  if (level_locked(world(), n))
    platform::activate(play1, false, *this, "play1");
  else
    platform::set_active(platform::require(leveimg, picture, *this, "leveimg"), true);
}

// Places three neighbouring buttons side by side. next1 also switches on the right one, which has
// just entered the row; back1 passes false and switches on the left one itself.
void levelselection::row(int left, int middle, int right, bool activate_right) {
  set_local_position(button(left), kRowLeft);
  set_local_position(button(middle), kRowMiddle);
  Object* third = button(right);
  if (activate_right) platform::set_active(third, true);
  set_local_position(third, kRowRight);
}

// From page 0 this makes i 1 and level 2, sets frame 1, swaps button 0 for button 1 and calls
// lock_check(2, 0). From page 10 it makes i 11, hides button 10 and lays out buttons 11, 12 and
// 13.
void levelselection::next1() {
  ++i;
  platform::activate(back, true, *this, "back");
  if (i > kLastPage) return;
  level = i + 1;
  if (i <= kLastSinglePage) {
    set_frame(i);
    platform::set_active(button(i - 1), false);
    platform::set_active(button(i), true);
    if (i == kLastSinglePage) platform::activate(next, false, *this, "next");
    lock_check(level, i - 1);
  } else if (i <= 12) {
    platform::set_active(button(i - 1), false);
    row(i, i + 1, i + 2, true);
    if (i == 12) platform::activate(next, false, *this, "next");
  }
  // back1 compares a only with 0, to learn whether a step forward has been made.
  ++a;
}

// Page i - 1 shows level i, so the old page number serves as the new level. Leaving page 5 sets
// level 5 and, if it is open, shows picture 3; then i becomes 4, the frame becomes 4, and button 4
// replaces button 5.
void levelselection::back1() {
  // Step 1: the level of the page being left and the play display.
  if (i == 1) {
    level = 1;
    platform::activate(play1, !level_locked(world(), 1), *this, "play1");
    platform::activate(back, false, *this, "back");
  } else if (i >= 2 && i <= 8) {
    level = i;
    if (level_locked(world(), i)) {
      platform::activate(play1, false, *this, "play1");
    } else {
      platform::set_active(platform::require(leveimg, i - 2, *this, "leveimg"), true);
      platform::activate(play1, true, *this, "play1");
    }
  } else if (i == kLastSinglePage) {
    level = i;
    lock_check(i, i - 2);
    // next1 hid the next button on reaching this page, so leaving it backwards must show it again.
    platform::activate(next, true, *this, "next");
  } else if (i >= 10 && i <= kLastPage) {
    level = i;
    if (i == 12) platform::activate(next, true, *this, "next");
  }

  // Step 2: the page itself. Page 0 is the first; there is nothing before it.
  if (a == 0 || i <= 0) return;
  // q keeps the page being left while i already holds the new one; the indexes below are worked
  // out from q.
  const int q = i--;
  if (q <= kLastSinglePage) {
    set_frame(q - 1);
    platform::set_active(button(q - 1), true);
    platform::set_active(button(q), false);
  } else if (q <= 12) {
    // Leaving page 11 shows button 10, lays out 10, 11 and 12, and hides 13, which undoes the step
    // next1 made.
    platform::set_active(button(q - 1), true);
    row(q - 1, q, q + 1, false);
    platform::set_active(button(q + 2), false);
  }
}

void levelselection::backlevl() {
  world().service<platform::Scenes>().load(scene_index::kMainMenu);
}

void levelselection::stop() {
  platform::activate(next, true, *this, "next");
  platform::activate(back, true, *this, "back");
}

void levelselection::stop1() {
  platform::activate(next, true, *this, "next");
}

void levelselection::stop2() {
  platform::activate(back, true, *this, "back");
}

void levelselection::fadeIn() {
  start_routine(reveal_next_picture());
}

// Reveals one picture per frame and then starts itself again through fadeIn, without end. The wait
// for the next frame must come first, or the restarts would not be spread over frames. load runs
// from 1 to kLoadingImages, then wraps to 1, so load - 1 is a valid index.
platform::Routine levelselection::reveal_next_picture() {
  co_await platform::next_frame();
  platform::set_active(platform::require(loadingimage, load - 1, *this, "loadingimage"), true);
  load = load % kLoadingImages + 1;
  fadeIn();
}

// The list sizes follow the paging: page 12 reaches button 14, so levels needs at least 15
// entries, and single pages 1 to 9 use pictures 0 to 8, for levels 2 to 10.
void levelselection::reflect(platform::TypeBuilder<levelselection>& t) {
  t.RL_FIELD(next)
      .RL_FIELD(back)
      .RL_FIELD(play1)
      .RL_FIELD(levels)
      .RL_FIELD(leveimg)
      .RL_STATE(i)
      .RL_STATE(a)
      .RL_STATE(level)
      .RL_STATE(levelselect)
      .RL_FIELD(locked)
      .RL_FIELD(loading)
      .RL_FIELD(bg)
      .RL_FIELD(sele)
      .RL_FIELD(filling)
      .RL_STATE(isok)
      .RL_STATE(load)
      .RL_FIELD(loadingimage)
      .RL_OP(select)
      .RL_OP(Play)
      .RL_OP(next1)
      .RL_OP(back1)
      .RL_OP(backlevl)
      .RL_OP(stop)
      .RL_OP(stop1)
      .RL_OP(stop2)
      .RL_OP(starting)
      .RL_OP(wait)
      .RL_OP(fadeIn);

  // The scene contract: a button per level, a lock badge and a picture per level after the
  // first (pictures for the single pages only), and the loading screen's pictures.
  t.needs_list(RL_MEMBER_(levels), kLevels)
      .needs_list(RL_MEMBER_(locked), kLevels - 1)
      .needs_list(RL_MEMBER_(leveimg), kLastSinglePage)
      .needs_list(RL_MEMBER_(loadingimage), kLoadingImages)
      .needs_ref(RL_MEMBER_(next))
      .needs_ref(RL_MEMBER_(back))
      .needs_ref(RL_MEMBER_(play1))
      .needs_ref(RL_MEMBER_(loading))
      .needs_ref(RL_MEMBER_(bg))
      .needs_ref(RL_MEMBER_(sele), {.component = "Sprite"})
      .needs_ref(RL_MEMBER_(filling), {.component = "ClippedSprite"});
}
RUSHLINE_REGISTER(levelselection)

}  // namespace game
