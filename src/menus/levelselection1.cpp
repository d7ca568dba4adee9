/*
 * Pages a row of three level cards and starts the chosen level. The page i drives the row: next1
 * raises it, back1 lowers it, and start can go straight to a later page through jump_to, while
 * level follows as the number shown. Picking takes another path: select stores levelselect,
 * start_loading shows the loading object, and after a short delay wait copies levelselect into
 * GameManager and asks for the gameplay scene. Forward steps are counted in a, which back1 checks
 * before it moves.
 */
#include "menus/levelselection1.h"

#include <algorithm>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "state/AppConstants.h"
#include "state/GameManager.h"
#include "state/LockInApps.h"
#include "state/SceneIndex.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// The three places of a row on the canvas, left to right.
constexpr Vec3 kRowPlaces[3] = {{-550, -49.8f, 0}, {0, -49.8f, 0}, {550, -49.8f, 0}};
// The last page: the cards of levels 10, 11 and 12.
constexpr int kLastPage = levelselection1::kCards - 3;

}  // namespace

Object* levelselection1::card(int index) {
  return platform::require(levels, index, *this, "levels");
}

// Hides the cards left of the page, then places and shows cards page to page + 2, so page must not
// exceed kLastPage. Cards further right are left as they are, which is why back1 hides the one
// that drops off the row.
void levelselection1::show_row(int page) {
  for (int j = 0; j < page; ++j) platform::set_active(card(j), false);
  for (int place = 0; place < 3; ++place) {
    Object* shown = card(page + place);
    if (!shown) continue;
    shown->transform().set_local_position(kRowPlaces[place]);
    shown->set_active(true);
  }
}

// Leaves the same state as paging forward would: the back button shows, and the step counted in a
// lets back1 past its zero check.
void levelselection1::jump_to(int page, int shown_level) {
  i = page;
  level = shown_level;
  show_row(page);
  if (page == kLastPage) platform::set_active(platform::require(next, *this, "next"), false);
  platform::set_active(platform::require(back, *this, "back"), true);
  ++a;
}

void levelselection1::start() {
  invoke(&levelselection1::starting, 1);
  isok = false;
  world().service<platform::AudioPause>().set_paused(false);

  const int last = GameManager::Instance(world()).i_CurrentLevel;
  // Level 5 opens page 4, whose cards are levels 5, 6 and 7. Level 11 shares the last page with
  // level 10, since a row starting at 11 would need a thirteenth card.
  if (last >= 2 && last <= 9) jump_to(last - 1, last);
  if (last == 10 || last == 11) jump_to(kLastPage, last);

  hide_open_level_badges(locked, kCards, *this);
}

void levelselection1::update() {
  world().service<platform::App>().set_orientation(platform::Orientation::landscape_left);
  if (!isok) return;
  // The step is per frame, not per second, so the speed follows the frame rate. From 0 the bar is
  // full after 16 frames, and the minimum holds it at 1.
  if (auto image = platform::require_component<platform::Image>(
          platform::require(filling, *this, "filling"), "Image"))
    image->set_fill_amount(std::min(1.0f, image->fill_amount() + kFillPerFrame));
}

void levelselection1::next1() {
  // k is the page before the step: from page 3, level becomes 5 and cards 4, 5 and 6 show.
  const int k = i++;
  if (k <= 7) {
    level = k + 2;
    show_row(k + 1);
    if (k == 0) platform::set_active(platform::require(back, *this, "back"), true);
  } else if (k == 8) {
    level = 10;
    show_row(kLastPage);
    platform::set_active(platform::require(next, *this, "next"), false);
  } else if (k <= 13) {
    level = k + 2;
  } else {
    return;  // past the last level: nothing counts as a step
  }
  ++a;
}

void levelselection1::back1() {
  // The level and buttons are set from the page being left, before i changes: leaving page 4 gives
  // level 4.
  if (i == 1) {
    level = 1;
    platform::set_active(platform::require(back, *this, "back"), false);
  } else if (i >= 2 && i <= 8) {
    level = i;
  } else if (i == kLastPage) {
    level = kLastPage;
    platform::set_active(platform::require(next, *this, "next"), true);
  }

  if (a == 0) return;
  const int q = i--;
  if (q < 1 || q > kLastPage) return;
  show_row(q - 1);
  // Card q + 2 was the right end of the old row: going from page 4 to 3 hides card 6, the card of
  // level 7.
  platform::set_active(card(q + 2), false);
}

void levelselection1::shrink(const platform::ObjRef& control, std::string_view what) {
  if (Object* shown = platform::require(control, *this, what))
    shown->transform().set_local_scale({0, 0, 0});
}

void levelselection1::start_loading() {
  platform::set_active(platform::require(loading, *this, "loading"), true);
  invoke(&levelselection1::wait, kLoadDelay);
}

void levelselection1::select(int pNum) {
  if (level_locked(world(), pNum)) return;  // a locked card ignores the press
  levelselect = pNum;
  shrink(next, "next");
  shrink(back, "back");
  shrink(bg, "bg");
  start_loading();
}

void levelselection1::Play() {
  shrink(play1, "play1");
  shrink(next, "next");
  shrink(back, "back");
  shrink(bg, "bg");
  start_loading();
}

void levelselection1::wait() {
  // The level is stored before the load is requested, so the gameplay scene can read the new pick.
  GameManager::Instance(world()).i_CurrentLevel = levelselect;
  world().service<platform::Scenes>().load_async(scene_index::kGameplay);
}

void levelselection1::backlevl() {
  world().service<platform::Scenes>().load(scene_index::kMainMenu);
}

void levelselection1::stop() {
  platform::set_active(platform::require(next, *this, "next"), true);
  platform::set_active(platform::require(back, *this, "back"), true);
}

void levelselection1::stop1() {
  platform::set_active(platform::require(next, *this, "next"), true);
}

void levelselection1::stop2() {
  platform::set_active(platform::require(back, *this, "back"), true);
}

void levelselection1::reflect(platform::TypeBuilder<levelselection1>& t) {
  t.RL_FIELD(levels)
      .RL_STATE(i)
      .RL_STATE(a)
      .RL_STATE(level)
      .RL_STATE(levelselect)
      .RL_FIELD(locked)
      .RL_FIELD(play)
      .RL_FIELD(loading)
      .RL_FIELD(bg)
      .RL_FIELD(sele)
      .RL_FIELD(filling)
      .RL_FIELD(back)
      .RL_FIELD(next)
      .RL_FIELD(play1)
      .RL_STATE(isok)
      .RL_OP(select)
      .RL_OP(Play)
      .RL_OP(next1)
      .RL_OP(back1)
      .RL_OP(backlevl)
      .RL_OP(stop)
      .RL_OP(stop1)
      .RL_OP(stop2)
      .RL_OP(starting)
      .RL_OP(wait);
  // The scene contract: a card per level and a lock badge per level after the first.
  t.needs_list(RL_MEMBER_(levels), kCards)
      .needs_list(RL_MEMBER_(locked), kBadges)
      .needs_ref(RL_MEMBER_(next))
      .needs_ref(RL_MEMBER_(back))
      .needs_ref(RL_MEMBER_(loading))
      .needs_ref(RL_MEMBER_(filling), {.component = "Image"});
}
RUSHLINE_REGISTER(levelselection1)

}  // namespace game
