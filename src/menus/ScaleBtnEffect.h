#pragma once
// The level buttons' endless pulse: on start (for a button the scene leaves disabled, the first
// time it is enabled) scales its object to 1.1 and back for ever. Pausing the button's tweens
// stops the pulse.

#include "platform/behaviour.h"

namespace game {

class ScaleBtnEffect : public platform::Behaviour {
 public:
  static constexpr float kTarget = 1.1f;

  void start() override;
  static void reflect(platform::TypeBuilder<ScaleBtnEffect>& t);
};

}  // namespace game
