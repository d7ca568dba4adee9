#include "motion/scale.h"

#include "platform/tween.h"

namespace game {

void scale::start() {
  world()
      .service<platform::Tweens>()
      .scale(object())
      .to({kTarget, kTarget, kTarget})
      .time(kPassTime)
      .ease(platform::Ease::in_out_quad)
      .ping_pong()
      .start();
}

void scale::reflect(platform::TypeBuilder<scale>&) {}
RUSHLINE_REGISTER(scale)

}  // namespace game
