// The level controller's vehicle reset and its camera operations.

#include <array>
#include <optional>

#include "flow/GameController.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Levels.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// A marker rather than an angle. It is compared for exact equality, which holds because the table
// stores this same constant.
constexpr float kKeep = 1000;  // the rotation is left as it is

// Heading after a reset, by level (row = level - 1) and rings collected (column = rings - 1).
constexpr std::array<std::array<float, 5>, kLevelCount> kResetHeadings = {{
    {90, 0, 90, 90, 90},
    {90, 90, 90, 90, 90},
    {90, 90, -90, kKeep, 90},
    {90, 0, 90, -90, 90},
    {90, 0, 0, 90, 90},
    {90, 0, 0, -90, 90},
    {90, 90, 0, 0, 90},
    {90, 0, -90, 0, 90},
    {90, 0, 180, 180, 90},
    {90, 0, 0, -90, 90},
    {90, 90, 90, 0, 90},
    {90, 0, 90, 0, 90},
    {90, 0, 90, 90, 90},
    {90, 180, 90, -90, 90},
    {90, 90, 0, -90, 90},
}};

// Where a reset before any ring puts the vehicle, below the vehicle root.
constexpr Vec3 kBesideTheStart{-42.21f, 3.5f, -2.73f};
constexpr float kLiftAboveCheckpoint = 1.5f;

std::optional<float> reset_heading(int level, int rings) {
  if (rings < 1 || rings > 5 || level > kLevelCount) return std::nullopt;
  // Levels 0 and below keep the rotation except at the fifth ring, which faces 90 on every level.
  if (rings == 5) return 90.0f;
  if (level < 1) return std::nullopt;
  const float heading = kResetHeadings[level - 1][rings - 1];
  return heading == kKeep ? std::nullopt : std::optional<float>(heading);
}

}  // namespace

void GameController::resetcar() {
  GameManager& gm = GameManager::Instance(world());
  gm.popcheck = 0;
  if (Object* truck_hud = platform::require(truck, *this, "truck"))
    world().service<platform::Tweens>().pause(*truck_hud);

  Object* vehicle = platform::require(position, *this, "position");
  if (!vehicle) return;
  const int rings = gm.rings_collected;
  if (rings == 0) {
    // Before any ring the vehicle goes back beside the start of its course, in the space of the
    // vehicle root that the level start placed; every level holds ground there.
    if (gm.i_CurrentLevel >= 1) {
      vehicle->transform().set_local_position(kBesideTheStart);
      vehicle->transform().set_local_euler_angles({0, 90, 0});
    }
    return;
  }
  if (rings < 1 || rings > 5) return;
  platform::set_kinematic(vehicle, true);  // stays frozen until something releases it
  vehicle->transform().set_position(gm.poistion + Vec3{0, kLiftAboveCheckpoint, 0});
  if (auto* car = vehicle_controller()) car->current_speed = 0;
  if (auto heading = reset_heading(gm.i_CurrentLevel, rings))
    vehicle->transform().set_euler_angles({0, *heading, 0});
}

// Searches the physics body and its children first, then the vehicle root. Unset references are
// skipped, and callers must expect null.
platform::CarController* GameController::vehicle_controller() const {
  for (const platform::ObjRef* ref : {&position, &plane})
    if (Object* o = ref->get())
      if (auto* car = o->get_in_children<platform::CarController>()) return car;
  return nullptr;
}

void GameController::camer() {
  invoke(&GameController::waitg, 1.5f);
}
void GameController::camer11() {
  invoke(&GameController::waitg, 1.5f);
}

void GameController::camercc() {
  GameManager& gm = GameManager::Instance(world());
  platform::activate(gm.go_Level4, true, *this, "go_Level4");
  if (Object* body = platform::require(position, *this, "position"))
    body->transform().set_position({325.1f, -61.8f, 936.3f});
  platform::set_kinematic(find("HelicopterOH58(Clone)"), false);
}

}  // namespace game
