/*
 * Each button resumes or pauses the fork's tween, writes the lift flags in GameManager and, for up
 * and down, requests the matching leg of the family table.
 */
#include "motion/liftercontroller.h"

#include "platform/refs.h"
#include "platform/tween.h"
#include "state/GameManager.h"

namespace game {

platform::Object* liftercontroller::fork() {
  return platform::require(up1, *this, "up1");
}

void liftercontroller::up() {
  platform::Object* f = fork();
  // up2 may have left the fork's tween paused, so it is resumed before the new leg is requested.
  if (f) world().service<platform::Tweens>().resume(*f);
  GameManager& gm = GameManager::Instance(world());
  gm.up = true;
  gm.down = false;
  if (f) run_leg("up", f);
}

void liftercontroller::up2() {
  if (platform::Object* f = fork()) world().service<platform::Tweens>().pause(*f);
  GameManager& gm = GameManager::Instance(world());
  gm.up = false;
  gm.down = false;
}

void liftercontroller::down() {
  if (platform::Object* f = fork()) {
    world().service<platform::Tweens>().resume(*f);
    run_leg("down", f);
  }
  GameManager::Instance(world()).up = false;
  // The down flag follows 0.5 s later, through wait, while up is cleared at once.
  invoke(&liftercontroller::wait, kSettleSeconds);
}

void liftercontroller::wait() {
  GameManager::Instance(world()).down = true;
}

void liftercontroller::reflect(platform::TypeBuilder<liftercontroller>& t) {
  t.RL_FIELD(up1).RL_OP(up).RL_OP(up2).RL_OP(down).RL_OP(wait);
  t.needs_ref(RL_MEMBER_(up1));
}
RUSHLINE_REGISTER(liftercontroller)

}  // namespace game
