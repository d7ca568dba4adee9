/*
 * Hands the pulse to one eased ping-pong scale tween on its own object, so the behaviour needs no
 * per-frame update.
 */
#include "menus/ScaleBtnEffect.h"

#include "platform/tween.h"

namespace game {

void ScaleBtnEffect::start() {
  world()
      .service<platform::Tweens>()
      .scale(object())
      .to({kTarget, kTarget, kTarget})
      .time(1)
      .ease(platform::Ease::in_out_quad)
      .ping_pong()
      .start();
}

void ScaleBtnEffect::reflect(platform::TypeBuilder<ScaleBtnEffect>&) {}
RUSHLINE_REGISTER(ScaleBtnEffect)

}  // namespace game
