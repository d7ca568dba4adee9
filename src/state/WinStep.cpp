/*
 * Picks the end dialog from the shared flags; with a null controller nothing is sent, but check1
 * can still change.
 */
#include "state/WinStep.h"

#include "platform/object.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

void wait_for_win(platform::World& world, platform::Object* controller) {
  GameManager& gm = GameManager::Instance(world);
  if (gm.gameover || gm.time || gm.pause) {
    if (gm.check1 == 1) {
      if (controller) controller->send("ShowTimeOver");
      return;
    }
    // The level-complete dialog still follows in this case.
    gm.check1 = 2;
  }
  if (controller) controller->send("ShowLevelCompleteDialog");
}

}  // namespace game
