// Includes of the subsystem's own folder, the engine layer and the state record are fine.
#include "flow/Own.h"

#include "platform/world.h"
#include "state/GameManager.h"
