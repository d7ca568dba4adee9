/*
 * Passes a hit on to on_damage only while health remains; negative damage heals, capped at
 * max_health.
 */
#include "platform/damage.h"

#include <algorithm>

namespace platform {

void DamageReceiver::receive_damage(float damage) {
  if (health <= 0) return;
  on_damage(damage);
}

void DamageReceiver::on_damage(float damage) {
  health = std::min(health - damage, max_health);
}

}  // namespace platform
