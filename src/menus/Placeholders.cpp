/*
 * Registers three component types that reflect no fields or operations.
 */
#include "menus/Placeholders.h"

namespace game {

RUSHLINE_REGISTER(loading1)
RUSHLINE_REGISTER(AdmobMediation)
RUSHLINE_REGISTER(LevelHandler)

}  // namespace game
