/*
 * Halts the boat at the stop of the current level and opens the map's buttons there. The route
 * calls one operation per stop, each passing its level to stop_at, which returns unless it equals
 * i_CurrentLevel; for level 1 no stop matches, so the boat is not halted here.
 */
#include "menus/boatmove.h"

#include "menus/ScaleBtnEffect.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/vehicles/spline_mover.h"
#include "state/GameManager.h"
#include "state/LockInApps.h"

namespace game {

void boatmove::switch_on(int index) {
  if (auto* button = platform::require_component<platform::Button>(
          platform::require(levels, index, *this, "levels"), "Button"))
    button->set_enabled(true);
}

void boatmove::stop_at(int level) {
  if (GameManager::Instance(world()).i_CurrentLevel != level) return;
  if (auto* mover = platform::require_component<platform::SplineMover>(
          platform::require(boat, *this, "boat"), "SplineMover"))
    mover->pause(0);
  hide_open_level_badges(locked, level, *this);
  if (auto* pulse = platform::require_component<ScaleBtnEffect>(
          platform::require(levels, level - 2, *this, "levels"), "ScaleBtnEffect"))
    pulse->set_enabled(true);
  // Level 5 enables elements 3 down to 0, the buttons of levels 5 to 2; level 1 sits at element
  // 11, outside this run, and is enabled separately.
  for (int index = level - 2; index >= 0; --index) switch_on(index);
  switch_on(kFirstLevelButton);
}

void boatmove::reflect(platform::TypeBuilder<boatmove>& t) {
  t.RL_FIELD(boat)
      .RL_FIELD(levels)
      .RL_FIELD(locked)
      .RL_OP(second)
      .RL_OP(third)
      .RL_OP(four)
      .RL_OP(five)
      .RL_OP(six)
      .RL_OP(eight)
      .RL_OP(nine)
      .RL_OP(ten)
      .RL_OP(elaven)
      .RL_OP(thirteen)
      .RL_OP(fiveteen);
  t.needs_ref(RL_MEMBER_(boat), {.component = "SplineMover"})
      .needs_list(RL_MEMBER_(levels), kButtons)
      .needs_list(RL_MEMBER_(locked), kButtons - 1);
}
RUSHLINE_REGISTER(boatmove)

}  // namespace game
