/*
 * Keeps a scene object only on the levels it lists: on waking, it switches its object off if the
 * current level is not among them.
 */
#include "flow/LevelKit.h"

#include <algorithm>

#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

// An empty list serves no level.
bool LevelKit::serves(int level) const {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

void LevelKit::awake() {
  if (!serves(GameManager::Instance(world()).i_CurrentLevel)) object().set_active(false);
}

void LevelKit::reflect(platform::TypeBuilder<LevelKit>& t) {
  t.RL_FIELD(levels);
  t.varies_by_level(RL_MEMBER_(levels));
}
RUSHLINE_REGISTER(LevelKit)

}  // namespace game
