/*
 * Decides whether the way to another selection screen is open, shows or hides its button at start,
 * and on Open points the selection build index at that screen and loads it.
 */
#include "menus/WorldGate.h"

#include "platform/refs.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "state/SceneIndex.h"
#include "state/prefs1.h"

namespace game {

bool WorldGate::is_open() const {
  // A gate that does not follow the lock is open without reading the store.
  return !needs_world2_open ||
         world().service<platform::Prefs>().store().get_int(prefs1::WORLD2) != 1;
}

void WorldGate::start() {
  platform::set_active(platform::require(button, *this, "button"), is_open());
}

void WorldGate::Open() {
  auto& scenes = world().service<platform::Scenes>();
  if (!is_open()) return;
  // Must come before the load, which takes only the index; if it fails, nothing is loaded.
  if (!scenes.set_build_scene_name(scene_index::kSelection, scene)) {
    platform::log::warning("WorldGate on " + object().path() + ": no selection screen '" + scene +
                           "'");
    return;
  }
  scenes.load(scene_index::kSelection);
}

void WorldGate::reflect(platform::TypeBuilder<WorldGate>& t) {
  t.RL_FIELD(button).RL_FIELD(scene).RL_FIELD(needs_world2_open).RL_OP(Open);
  t.needs_ref(RL_MEMBER_(button));
}
RUSHLINE_REGISTER(WorldGate)

}  // namespace game
