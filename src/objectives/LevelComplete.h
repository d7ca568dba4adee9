#pragma once
// The cannon ball of the ship levels: hitting an enemy vessel's hull damages and sinks it, and
// sinking the vessels wins the level through the ship end sequence.

#include "platform/behaviour.h"

namespace game {

class LevelComplete : public platform::Behaviour {
 public:
  platform::ObjRef Explosion;  // template copied where a vessel sinks

  void on_collision_enter(const platform::Collision& collision) override;
  static void reflect(platform::TypeBuilder<LevelComplete>& t);

 private:
  void hit_first_hull(const platform::Collision& collision);
  void hit_second_hull(const platform::Collision& collision);
  // Pushes the hit vessel up at the first contact point.
  void lift(const platform::Collision& collision, float force);
  // Takes the hit vessel out: no hull collider, an explosion, no driver and no engine.
  void sink(const platform::Collision& collision);
  // The ship controls and then the fire step of the ship control sets.
  void hide_ship_set();
  void send_controls(const char* operation);
  // The health fill of the named vessel's health script (1 when it cannot be read).
  float ship_fill(const char* ship);
  void send_ship(const char* ship, const char* operation);
};

}  // namespace game
