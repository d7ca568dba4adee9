#pragma once
// The player's vehicle by level: the root "PlayerVehicle" holds one child per vehicle (the truck,
// the vessel, the motorbike, the jet ski, the cart), each marked with the levels it is driven
// on. At level start only that level's vehicle stays active; the level controller places the
// root, and its body, cameras and map follow the chosen vehicle.

#include <vector>

#include "platform/behaviour.h"

namespace game {

// Marks a vehicle under "PlayerVehicle" with the levels it is driven on; a vehicle with no levels
// is the one driven on every level that no other vehicle claims.
class VehicleVariant : public platform::Behaviour {
 public:
  std::vector<int> levels;

  bool claims(int level) const;
  bool is_default() const { return levels.empty(); }
  static void reflect(platform::TypeBuilder<VehicleVariant>& t);
};

// On the root: keeps the current level's vehicle active and the others inactive.
class PlayerVehicle : public platform::Behaviour {
 public:
  platform::ObjRef controller;            // "GamePlay": its `position` becomes the chosen vehicle
  std::vector<platform::ObjRef> cameras;  // the following cameras (CarCamera) that target it
  platform::ObjRef map;                   // the mini-map (MiniMap) centred on it
  platform::ObjRef current;               // the vehicle active on this level

  void awake() override;
  // Activates the vehicle of `level` (the claiming one, else the default) and no other.
  void SelectVehicle(int level);
  static void reflect(platform::TypeBuilder<PlayerVehicle>& t);

 private:
  platform::Object* vehicle_of(int level) const;
  void follow(platform::Object& vehicle);
};

}  // namespace game
