/*
 * Writes the initial level locks once per saved progress and answers from the same keys whether a
 * level is locked. The badge step builds on that answer, so it needs the locks to have been
 * written first.
 */
#include "state/LockInApps.h"

#include "platform/refs.h"
#include "platform/store.h"
#include "platform/world.h"
#include "state/AppConstants.h"

namespace game {

bool level_locked(platform::World& world, int level) {
  return world.service<platform::Prefs>().store().get_bool(level_locked_key(level));
}

void hide_open_level_badges(const std::vector<platform::ObjRef>& badges, int last,
                            const platform::Component& owner) {
  // Level 1 has no badge: level 2 uses badges[0], level 15 badges[13].
  for (int n = 2; n <= last; ++n)
    if (!level_locked(owner.world(), n))
      platform::set_active(platform::require(badges, n - 2, owner, "locked"), false);
}

void LockInApps::start() {
  platform::Store& store = world().service<platform::Prefs>().store();
  // Without this return, a later start would lock opened levels again.
  if (store.get_bool(AppConstants::IS_FIRST_TIME, false)) return;
  store.set_bool(AppConstants::IS_FIRST_TIME, true);
  for (int level = 1; level <= kLevels; ++level)
    store.set_bool(level_locked_key(level), level != 1);
}

void LockInApps::reflect(platform::TypeBuilder<LockInApps>&) {}
RUSHLINE_REGISTER(LockInApps)

}  // namespace game
