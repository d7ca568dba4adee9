/*
 * Hands the object to the world's tween service, which carries the pulse on after the call
 * returns.
 */
#include "motion/pulse.h"

#include "platform/tween.h"

namespace game {

void start_scale_pulse(platform::Object& object, float target) {
  object.world()
      .service<platform::Tweens>()
      .scale(object)
      .to({target, target, target})
      .time(1)
      .ease(platform::Ease::in_out_quad)
      .ping_pong()
      .start();
}

}  // namespace game
