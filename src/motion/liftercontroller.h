#pragma once
// The lift fork worked by three on-screen buttons: up, stop and down. The lift flags it writes
// tell the load trigger whether the fork is raised or lowered.

#include "motion/TweenedObstacle.h"

namespace game {

class liftercontroller : public TweenedObstacle {
 public:
  static constexpr float kSettleSeconds = 0.5f;

  platform::ObjRef up1;  // the lift fork

  void up();
  void up2();
  void down();
  void wait();
  static void reflect(platform::TypeBuilder<liftercontroller>& t);

 private:
  platform::Object* fork();
};

}  // namespace game
