#pragma once
// First-run level locks: on the first start ever, level 1 open and levels 2 to 15 locked.

#include "platform/behaviour.h"

namespace game {

class LockInApps : public platform::Behaviour {
 public:
  static constexpr int kLevels = 15;

  void start() override;
  static void reflect(platform::TypeBuilder<LockInApps>& t);
};

}  // namespace game
