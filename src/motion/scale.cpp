/*
 * Starts the shared pulse once, so no update method is needed.
 */
#include "motion/scale.h"

#include "motion/pulse.h"

namespace game {

void scale::start() { start_scale_pulse(object(), kTarget); }

void scale::reflect(platform::TypeBuilder<scale>&) {}
RUSHLINE_REGISTER(scale)

}  // namespace game
