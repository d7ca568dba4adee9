#pragma once
// Falling shadow casters of the 2D light scene: the square "square" and six clones of it at
// random places, and the line "line", all falling by a fixed step each frame and wrapping back
// to the top once they drop below the view.

#include <vector>

#include "platform/behaviour.h"

namespace game {

class SpawnCasters : public platform::Behaviour {
 public:
  static constexpr int kCasters = 7;
  static constexpr float kSpread = 35;  // clones start within +-35 on x and y
  static constexpr float kBottom = -30;
  static constexpr float kCasterTop = 35;
  static constexpr float kLineTop = 40;
  static constexpr float kStep = 0.9f;  // per frame, whatever the frame time
  static constexpr float kWrapSpread = 15;
  static constexpr float kWrapGap = 12;  // half the empty band around the middle on wrap

  std::vector<platform::ObjRef> casters;
  platform::ObjRef line;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<SpawnCasters>& t);

 private:
  float wrap_x();
};

}  // namespace game
