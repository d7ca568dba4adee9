#pragma once
// The weapons' damage receiver: a health value filled to `max_health` when the component wakes;
// each weapon hit arrives as a damage amount and is ignored once the health is gone. A game
// script derives from it and decides what a hit does (`on_damage`); the base lowers the health.

#include "platform/behaviour.h"
#include "platform/reflection.h"

namespace platform {

class DamageReceiver : public Behaviour {
 public:
  float max_health = 1;
  float health = 0;

  void awake() override { health = max_health; }
  // One weapon hit of `damage`; ignored while the health is 0 or less.
  void receive_damage(float damage);

  // Registers the receiver's fields and its hit operation on a derived script.
  template <class T>
  static void reflect_receiver(TypeBuilder<T>& t) {
    t.field("max_health", &T::max_health)
        .state("health", &T::health)
        .op("receive_damage", &T::receive_damage);
  }

 protected:
  // What a hit does; by default the health drops by `damage`, never above `max_health`.
  virtual void on_damage(float damage);
};

}  // namespace platform
