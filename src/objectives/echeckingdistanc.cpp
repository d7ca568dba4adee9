/*
 * Measures the straight-line distance from the player's object to this one and, the first time it
 * falls within the level's reach, freezes the player and the ship and marks the game won. Control
 * then passes along a chain: update starts fadeOut, whose completion action messages GamePlay and
 * calls fadeIn, whose own completion schedules wait, which hands over to the win step.
 */
#include "objectives/echeckingdistanc.h"

#include <array>
#include <cmath>

#include "platform/audio.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/ScreenFade.h"
#include "state/WinStep.h"

namespace game {

using platform::Object;

namespace {

struct Reach {
  int level;
  float distance;
};
constexpr std::array<Reach, 3> kReaches{{{1, 30}, {6, 45}, {9, 55}}};

constexpr float kBonus = 5;
constexpr float kWinAfter = 0.5f;

}  // namespace

// A level without an entry gets -1, which no distance can meet, so update never fires there. Level
// 6 gives 45: a distance of exactly 45 fires, 45.1 does not.
float echeckingdistanc::reach(int level) {
  for (const Reach& r : kReaches)
    if (r.level == level) return r.distance;
  return -1;
}

void echeckingdistanc::update() {
  Object* vessel = platform::require(player, *this, "player");
  if (!vessel) return;
  const auto& target = object().transform();
  const platform::Vec3 d = vessel->transform().position() - target.position();
  zDist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  y_euler = vessel->transform().euler_angles().y - target_yaw_.of(target);

  GameManager& gm = GameManager::Instance(world());
  if (check || zDist > reach(gm.i_CurrentLevel)) return;
  // Set before the effects, so that kBonus is added and the fade started once, however long the
  // player stays in reach.
  check = true;
  platform::set_kinematic(vessel, true);
  platform::set_kinematic(platform::require(ship, 0, *this, "ship"), true);
  gm.gamewin = true;
  gm.timer += kBonus;
  fadeOut();
}

void echeckingdistanc::fadeOut() {
  start_routine(
      ScreenFade::out_step(*this, fadeImg, tranparancy, false, &echeckingdistanc::fadeOut, [this] {
        if (Object* controller = find("GamePlay")) controller->send("shipcontrols");
        fadeIn();
      }));
}
void echeckingdistanc::fadeIn() {
  start_routine(
      ScreenFade::in_step(*this, fadeImg, tranparancy1, &echeckingdistanc::fadeIn, [this] {
        ScreenFade::finish(*this, fadeImg, tranparancy, tranparancy1);
        invoke(&echeckingdistanc::wait, kWinAfter);
      }));
}

void echeckingdistanc::wait() {
  wait_for_win(world(), find("GamePlay"));
}

// invoke finds wait by its registration; without RL_OP(wait) the win step would never be
// scheduled.
void echeckingdistanc::reflect(platform::TypeBuilder<echeckingdistanc>& t) {
  t.RL_FIELD(player)
      .RL_FIELD(ship)
      .RL_FIELD(fadeImg)
      .RL_STATE(tranparancy)
      .RL_STATE(tranparancy1)
      .RL_STATE(zDist)
      .RL_STATE(y_euler)
      .RL_STATE(xDist)
      .RL_STATE(X_euler)
      .RL_STATE(check)
      .RL_OP(fadeOut)
      .RL_OP(fadeIn)
      .RL_OP(wait);
  t.needs_name("GamePlay", {.component = "GameController"})
      .needs_ref(RL_MEMBER_(player), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(fadeImg), {.component = "Image"})
      .needs_list(RL_MEMBER_(ship), 1);
}
RUSHLINE_REGISTER(echeckingdistanc)

}  // namespace game
