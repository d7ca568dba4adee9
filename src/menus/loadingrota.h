#pragma once
// The loading indicator: spins about its Z axis for as long as it lives.

#include "platform/behaviour.h"

namespace game {

class loadingrota : public platform::Behaviour {
 public:
  static constexpr float kTurn = -1080;
  static constexpr float kSpeed = 100;

  void start() override;
  static void reflect(platform::TypeBuilder<loadingrota>& t);
};

}  // namespace game
