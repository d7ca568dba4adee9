#pragma once
// The ship levels' two control sets: the ship set (lever and switch to the cannon) and the
// cannon set (direction buttons, cannon camera); the switch buttons swap them.

#include <vector>

#include "platform/behaviour.h"

namespace game {

class controlshift : public platform::Behaviour {
 public:
  static constexpr int kShipSet = 1;
  static constexpr int kCannonSet = 2;
  static constexpr float kLeverRest = 0.35f;
  // Where the cannon stands on deck in ship mode (local position).
  static constexpr platform::Vec3 kCannonOnDeck{-1881, 6.37f, 474};

  platform::ObjRef truck;
  platform::ObjRef cam;
  platform::ObjRef cam1;
  platform::ObjRef boat;
  platform::ObjRef boatsaver;
  platform::ObjRef top1;
  platform::ObjRef too2;
  platform::ObjRef canopoint;
  platform::ObjRef camer;
  platform::ObjRef toopcontrol;
  platform::ObjRef shipbtn;
  platform::ObjRef toopbtn;
  std::vector<platform::ObjRef> truckcontrol;  // four ship controls; entry 3 is the lever

  void toop1();
  void ship1();
  static void reflect(platform::TypeBuilder<controlshift>& t);

 private:
  void set_vessel_sound(bool on);
  void set_barrel_effect(bool on);
};

}  // namespace game
