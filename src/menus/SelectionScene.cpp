/*
 * Slides a strip of level cards and starts the level in view. nextB and backb raise the check
 * flags, hide the controls, change pNum and start a tween that calls finals or final by name when
 * it ends. Those stop card animations, show the controls again and, except after a forward slide
 * onto the last card, clear the flags. LoadNextlevel knows the card in view from pNum alone, so
 * pNum and the strip have to move together.
 */
#include "menus/SelectionScene.h"

#include <string>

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

namespace {
constexpr const char* kStrip = "Item";
constexpr const char* kSecondStrip = "Item1";
// Seven steps of -8 put the eighth card in view at x -56.
constexpr float kLastCardX = -SelectionScene::kCardWidth * (SelectionScene::kCards - 1);
}  // namespace

void SelectionScene::show(const platform::ObjRef& control, bool on, std::string_view what) {
  platform::set_active(platform::require(control, *this, what), on);
}

// A missing strip reads as 0, which final takes for the first card.
float SelectionScene::strip_x() {
  Object* strip = find(kStrip);
  return strip ? strip->transform().local_position().x : 0;
}

void SelectionScene::start() {
  check1 = false;
  check2 = false;
  pNum = 1;
  auto& tweens = world().service<platform::Tweens>();
  if (Object* strip = find(kStrip))
    tweens.move(*strip).x(0).local().time(1).ease(platform::Ease::in_out_bounce).start();
  if (Object* second = find(kSecondStrip))
    tweens.move(*second).x(0).local().time(2).ease(platform::Ease::in_out_bounce).start();
  hide_open_level_badges(locked, kCards, *this);
}

// The completion is an operation name called on this object when the tween ends, so it has to stay
// registered in reflect. Without a strip no tween starts and the completion is not called.
void SelectionScene::slide_strip(float by, const char* completion) {
  Object* strip = find(kStrip);
  if (!strip) return;
  world()
      .service<platform::Tweens>()
      .move(*strip)
      .x(strip->transform().local_position().x + by)
      .y(0)
      .world()
      .time(kSlideTime)
      .then(completion, object())
      .start();
}

void SelectionScene::play_cards() {
  for (int card = 1; card <= kCards; ++card)
    if (auto animator = platform::require_component<platform::SpriteAnimator>(
            find("animation" + std::to_string(card)), "SpriteAnimator"))
      animator->play();
}

void SelectionScene::stop_cards(int first, int last) {
  for (int card = first; card <= last; ++card)
    if (auto animator = platform::require_component<platform::SpriteAnimator>(
            find("animation" + std::to_string(card)), "SpriteAnimator"))
      animator->stop();
}

void SelectionScene::nextB() {
  if (check1) return;
  check1 = true;
  show(play, false, "play");
  show(backlev, false, "backlev");
  ++pNum;
  slide_strip(-kCardWidth, "finals");
  show(next, false, "next");
  show(back, false, "back");
  play_cards();
}

void SelectionScene::finals() {
  // The exact comparison works because card positions are whole multiples of 8, which a float
  // holds exactly, as long as each slide starts from a settled card.
  if (strip_x() == kLastCardX) {
    // The last card: next stays hidden and refused until a backward slide ends.
    stop_cards(kCards, kCards);
    show(back, true, "back");
    show(play, true, "play");
    show(backlev, true, "backlev");
    return;
  }
  // Card 1 is left playing; final stops it once it is back in view.
  stop_cards(2, kCards);
  show(next, true, "next");
  show(back, true, "back");
  show(play, true, "play");
  show(backlev, true, "backlev");
  check1 = false;
  check2 = false;
}

void SelectionScene::backb() {
  if (check2) return;
  // Setting check1 as well refuses next during the backward slide; on the last card it is already
  // set, and final clears it.
  check1 = true;
  check2 = true;
  show(play, false, "play");
  show(backlev, false, "backlev");
  --pNum;
  show(next, false, "next");
  show(back, false, "back");
  slide_strip(kCardWidth, "final");
  play_cards();
}

void SelectionScene::final() {
  stop_cards(2, kCards);
  show(back, true, "back");
  show(next, true, "next");
  show(play, true, "play");
  show(backlev, true, "backlev");
  check1 = false;
  check2 = false;
  // Going back from card 2 moves the strip from -8 to 0, the first card, so back, shown just
  // above, is hidden again and card 1's animation stops.
  if (strip_x() >= 0) {
    show(back, false, "back");
    show(play, true, "play");
    show(backlev, true, "backlev");
    stop_cards(1, 1);
  }
}

void SelectionScene::finalss() {
  stop_cards(1, 1);
  show(next, true, "next");
  show(play, true, "play");
  show(backlev, true, "backlev");
}

void SelectionScene::finalsss() {
  // Decides by the level stored in GameManager, not by pNum: next stays hidden for level 8.
  show(next, GameManager::Instance(world()).i_CurrentLevel != kCards, "next");
  show(back, true, "back");
  show(play, true, "play");
  show(backlev, true, "backlev");
}

void SelectionScene::LoadNextlevel() {
  if (level_locked(world(), pNum)) return;
  // Stored before the load starts, so the gameplay scene can read the chosen level.
  GameManager::Instance(world()).i_CurrentLevel = pNum;
  show(loading, true, "loading");
  world().service<platform::Scenes>().load_async(scene_index::kGameplay);
  show(play, false, "play");
  show(backlev, false, "backlev");
  show(next, false, "next");
  show(back, false, "back");
}

void SelectionScene::backlevel() {
  world().service<platform::Scenes>().load(scene_index::kMainMenu);
}

void SelectionScene::reflect(platform::TypeBuilder<SelectionScene>& t) {
  t.RL_STATE(pNum)
      .RL_FIELD(locked)
      .RL_FIELD(loading)
      .RL_FIELD(back)
      .RL_FIELD(next)
      .RL_FIELD(play)
      .RL_FIELD(backlev)
      .RL_STATE(check1)
      .RL_STATE(check2)
      .RL_OP(nextB)
      .RL_OP(backb)
      .RL_OP(finals)
      .RL_OP(final)
      .RL_OP(finalss)
      .RL_OP(finalsss)
      .RL_OP(LoadNextlevel)
      .RL_OP(backlevel)
      .RL_OP(arrowmethod);
  // The scene contract: the card strips, each card's animation and a lock per card after the
  // first.
  t.needs_name(kStrip).needs_name(kSecondStrip);
  for (int card = 1; card <= kCards; ++card)
    t.needs_name("animation" + std::to_string(card), {.component = "SpriteAnimator"});
  t.needs_list(RL_MEMBER_(locked), kCards - 1)
      .needs_ref(RL_MEMBER_(loading))
      .needs_ref(RL_MEMBER_(back))
      .needs_ref(RL_MEMBER_(next))
      .needs_ref(RL_MEMBER_(play))
      .needs_ref(RL_MEMBER_(backlev));
}
RUSHLINE_REGISTER(SelectionScene)

}  // namespace game
