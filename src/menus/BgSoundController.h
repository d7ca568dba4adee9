#pragma once
// Keeps one background-music object alive across scene loads.

#include "platform/behaviour.h"

namespace game {

class BgSoundController : public platform::Behaviour {
 public:
  // Runs when the object is created, before any start step: a second keeper switches its own
  // object off at once and destroys it, so returning to the menu keeps the first music playing.
  void awake() override;
  static void reflect(platform::TypeBuilder<BgSoundController>& t);

 private:
  // "instance": the surviving keeper, one per run; empty until one is created.
  struct Keeper {
    platform::ObjRef instance;
  };
};

}  // namespace game
