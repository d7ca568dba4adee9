#pragma once
// Placeholders the scenes carry: no behaviour of their own.

#include "platform/behaviour.h"

namespace game {

class loading1 : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<loading1>&) {}
};
class AdmobMediation : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<AdmobMediation>&) {}
};
class LevelHandler : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<LevelHandler>&) {}
};

}  // namespace game
