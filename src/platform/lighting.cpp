/*
 * Publishes lights and particle systems to the type registry; a light's shadow mode passes through
 * it as text, by way of a getter and setter pair.
 */
#include "platform/lighting.h"

#include "platform/log.h"

namespace platform {

std::string Light::shadow_name() const {
  switch (shadows) {
    case Shadows::none:
      return "none";
    case Shadows::hard:
      return "hard";
    case Shadows::soft:
      return "soft";
  }
  // Reached only when `shadows` holds a value outside the enum's names.
  return "none";
}

// Matches exact lower-case names; "Soft" leaves the mode as it was and logs a warning.
void Light::set_shadow_name(std::string name) {
  if (name == "none")
    shadows = Shadows::none;
  else if (name == "hard")
    shadows = Shadows::hard;
  else if (name == "soft")
    shadows = Shadows::soft;
  else
    log::warning("light shadows '" + name + "' is not none, hard or soft; kept " + shadow_name());
}

void Light::reflect(TypeBuilder<Light>& t) {
  t.property("shadows", &Light::shadow_name, &Light::set_shadow_name)
      .RL_FIELD(color)
      .RL_FIELD(intensity);
}
RUSHLINE_REGISTER(Light)

void ParticleSystem::awake() {
  if (play_on_awake) play();
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
  t.RL_FIELD(start_speed)
      .RL_FIELD(start_lifetime)
      .RL_FIELD(play_on_awake)
      .state("playing", &ParticleSystem::playing_)
      .RL_OP(play)
      .RL_OP(stop);
}
RUSHLINE_REGISTER(ParticleSystem)

}  // namespace platform
