/*
 * Picks the child vehicle that fits the current level and points the controller, cameras and map
 * at it. On awake the level number is read from GameManager and given to SelectVehicle, which
 * finds the child through vehicle_of, switches the marked children on or off, stores the result in
 * current and hands it to follow. Children without a VehicleVariant are never switched.
 */
#include "flow/PlayerVehicle.h"

#include <algorithm>

#include "flow/GameController.h"
#include "platform/minimap.h"
#include "platform/refs.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

using platform::Object;

bool VehicleVariant::claims(int level) const {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

void VehicleVariant::reflect(platform::TypeBuilder<VehicleVariant>& t) {
  t.RL_FIELD(levels);
  t.varies_by_level(RL_MEMBER_(levels));
}
RUSHLINE_REGISTER(VehicleVariant)

void PlayerVehicle::awake() {
  SelectVehicle(GameManager::Instance(world()).i_CurrentLevel);
}

Object* PlayerVehicle::vehicle_of(int level) const {
  Object* fallback = nullptr;
  for (std::size_t i = 0; i < object().child_count(); ++i) {
    Object* child = object().child(i);
    auto* variant = child ? child->get<VehicleVariant>() : nullptr;
    if (!variant) continue;
    // A claim ends the search at once, even after a default was seen, so child order matters only
    // between two claimants or two defaults. With lists {} and {3}, level 3 gives the second child
    // and level 4 the first.
    if (variant->claims(level)) return child;
    if (variant->is_default() && !fallback) fallback = child;
  }
  return fallback;
}

void PlayerVehicle::SelectVehicle(int level) {
  Object* chosen = vehicle_of(level);
  for (std::size_t i = 0; i < object().child_count(); ++i) {
    Object* child = object().child(i);
    // When no vehicle was chosen, chosen is null and equals no child, so every marked child goes
    // inactive.
    if (child && child->get<VehicleVariant>()) child->set_active(child == chosen);
  }
  current = chosen;
  if (chosen)
    follow(*chosen);
  else
    world().warn_once(object().path(),
                      object().path() + " has no vehicle for level " + std::to_string(level));
}

void PlayerVehicle::follow(Object& vehicle) {
  using platform::require;
  using platform::require_component;
  if (auto* c = require_component<GameController>(require(controller, *this, "controller"),
                                                  "GameController"))
    c->position = vehicle;
  for (std::size_t i = 0; i < cameras.size(); ++i)
    if (auto* c = require_component<platform::CarCamera>(
            require(cameras, static_cast<int>(i), *this, "cameras"), "CarCamera"))
      c->target = vehicle;
  if (auto* c = require_component<platform::MiniMap>(require(map, *this, "map"), "MiniMap"))
    c->target = vehicle;
}

void PlayerVehicle::reflect(platform::TypeBuilder<PlayerVehicle>& t) {
  t.RL_FIELD(controller).RL_FIELD(cameras).RL_FIELD(map).RL_STATE(current).RL_OP(SelectVehicle);
  t.needs_ref(RL_MEMBER_(controller), {.component = "GameController"})
      .needs_ref(RL_MEMBER_(map), {.component = "MiniMap"});
}
RUSHLINE_REGISTER(PlayerVehicle)

}  // namespace game
