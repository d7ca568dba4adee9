/*
 * Replays the stored path of a level's best run on the object it is attached to. At start the path
 * is read from the saved progress and decoded, the vehicle's look is copied, and the object is
 * placed at time 0. Each update then adds the frame's time and asks the path for the pose at that
 * moment. Without a usable path the object is switched off instead.
 */
#include "flow/GhostRun.h"

#include "flow/BestTime.h"
#include "platform/refs.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Levels.h"

namespace game {

namespace {

// The ghost counts as wanted when the setting is missing. An empty entry is the normal case of no
// best run yet and stays silent; only text that fails to decode, or a value that is not text, is
// warned about.
std::optional<GhostPath> kept_path(platform::World& world, int level) {
  platform::Store& store = world.service<platform::Prefs>().store();
  if (!store.get_bool(kShowGhostKey, true) || !is_level(level)) return std::nullopt;
  const std::string key = ghost_key(level);
  const platform::Value kept = store.get(key);
  if (kept.empty()) return std::nullopt;
  const std::string* text = kept.as<std::string>();
  std::optional<GhostPath> path = text ? GhostPath::decode(*text) : std::nullopt;
  if (!path)
    world.warn_once(key, "saved progress: " + key +
                             " is not the path of a run; no ghost this time, and the next best "
                             "time of level " +
                             std::to_string(level) + " replaces it");
  return path;
}

}  // namespace

void GhostRun::start() {
  std::optional<GhostPath> path = kept_path(world(), GameManager::Instance(world()).i_CurrentLevel);
  if (!path) {
    object().set_active(false);
    return;
  }
  path_ = std::move(*path);
  samples_ = static_cast<int>(path_.size());
  elapsed_ = 0;
  look_like_the_vehicle();
  place();
}

void GhostRun::update() {
  elapsed_ += world().time().delta();
  place();
}

void GhostRun::place() {
  const GhostPath::Pose pose = path_.at(elapsed_);
  object().transform().set_position(pose.position);
  object().transform().set_rotation(pose.rotation);
}

// The ghost takes the vehicle's renderer as it is set in the scene, tinted and see-through.
void GhostRun::look_like_the_vehicle() {
  platform::Object* vehicle = followed_vehicle(*this, follow);
  auto* look = vehicle ? vehicle->get<platform::Renderer>() : nullptr;
  auto* own = object().get<platform::Renderer>();
  if (!look || !own) return;
  // Only scene-set fields are copied, and "enabled" is left out so that the ghost keeps its own
  // switch.
  for (const platform::FieldInfo& f : look->type()->fields)
    if (f.scene && f.name != "enabled") f.set(*own, f.get(*look));
  own->color = {own->color.r * tint.r, own->color.g * tint.g, own->color.b * tint.b, tint.a};
}

void GhostRun::reflect(platform::TypeBuilder<GhostRun>& t) {
  t.RL_FIELD(follow)
      .RL_FIELD(tint)
      .state("elapsed", &GhostRun::elapsed_)
      .state("samples", &GhostRun::samples_);
}
RUSHLINE_REGISTER(GhostRun)

}  // namespace game
