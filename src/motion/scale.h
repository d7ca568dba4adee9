#pragma once
// The pulsing title: on start, scales its object to 0.7 and back for ever.

#include "platform/behaviour.h"

namespace game {

class scale : public platform::Behaviour {
 public:
  static constexpr float kTarget = 0.7f;

  void start() override;
  static void reflect(platform::TypeBuilder<scale>& t);
};

}  // namespace game
