#include "state/LockInApps.h"

#include "platform/store.h"
#include "platform/world.h"
#include "state/AppConstants.h"

namespace game {

void LockInApps::start() {
  platform::Store& store = world().service<platform::Prefs>().store();
  if (store.get_bool(AppConstants::IS_FIRST_TIME, false)) return;
  store.set_bool(AppConstants::IS_FIRST_TIME, true);
  for (int level = 1; level <= kLevels; ++level)
    store.set_bool(level_locked_key(level), level != 1);
}

void LockInApps::reflect(platform::TypeBuilder<LockInApps>&) {}
RUSHLINE_REGISTER(LockInApps)

}  // namespace game
