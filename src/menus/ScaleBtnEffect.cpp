#include "menus/ScaleBtnEffect.h"

#include "motion/pulse.h"

namespace game {

void ScaleBtnEffect::start() { start_scale_pulse(object(), kTarget); }

void ScaleBtnEffect::reflect(platform::TypeBuilder<ScaleBtnEffect>&) {}
RUSHLINE_REGISTER(ScaleBtnEffect)

}  // namespace game
