#pragma once
// Lights and particle systems: plain data the game switches and a front end draws.

#include <string>

#include "platform/object.h"

namespace platform {

enum class Shadows { none, hard, soft };

// A light; `enabled` is whether it shines.
class Light : public Component {
 public:
  Shadows shadows = Shadows::none;
  Color color = Color::white();
  float intensity = 1;

  static void reflect(TypeBuilder<Light>& t);

 private:
  // "none", "hard" or "soft".
  std::string shadow_name() const;
  void set_shadow_name(std::string name);
};

// Emits particles while playing; start speed and life time are those of new particles.
class ParticleSystem : public Component {
 public:
  float start_speed = 5;
  float start_lifetime = 5;
  bool play_on_awake = false;

  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  bool is_playing() const { return playing_; }
  bool is_stopped() const { return !playing_; }

  void awake() override;
  static void reflect(TypeBuilder<ParticleSystem>& t);

 private:
  bool playing_ = false;
};

}  // namespace platform
