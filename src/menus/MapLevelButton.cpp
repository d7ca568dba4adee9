/*
 * Opens the level behind a map button: a locked level ends the press at once, otherwise the
 * gameplay scene starts loading in the background.
 */
#include "menus/MapLevelButton.h"

#include "platform/refs.h"
#include "platform/scene.h"
#include "state/GameManager.h"
#include "state/LockInApps.h"
#include "state/SceneIndex.h"

namespace game {

void MapLevelButton::Pick() {
  if (level_locked(world(), level)) return;
  // Stored before the load is requested, so the choice is already there when the scene arrives.
  GameManager::Instance(world()).i_CurrentLevel = level;
  platform::set_active(platform::require(loading, *this, "loading"), true);
  world().service<platform::Scenes>().load_async(scene_index::kGameplay);
}

void MapLevelButton::reflect(platform::TypeBuilder<MapLevelButton>& t) {
  t.RL_FIELD(level).RL_FIELD(loading).RL_OP(Pick);
  t.needs_ref(RL_MEMBER_(loading));
}
RUSHLINE_REGISTER(MapLevelButton)

}  // namespace game
