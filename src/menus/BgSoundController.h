#pragma once
// Keeps one background-music object alive across scene loads.

#include "platform/behaviour.h"

namespace game {

class BgSoundController : public platform::Behaviour {
 public:
  // The surviving keeper, shared by the whole program; empty until one is created.
  static platform::ObjRef instance;

  // Runs when the object is created, before any start step: a second keeper switches its own
  // object off at once and destroys it, so returning to the menu keeps the first music playing.
  void awake() override;
  static void reflect(platform::TypeBuilder<BgSoundController>& t);
};

}  // namespace game
