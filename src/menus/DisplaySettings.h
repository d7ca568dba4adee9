#pragma once
// Display and pointer settings, each placed on a scene object of its own.

#include "platform/behaviour.h"

namespace game {

// F5 toggles between full screen at the display's resolution and a 1280 x 720 window.
class FullScreenOption : public platform::Behaviour {
 public:
  void update() override;
  static void reflect(platform::TypeBuilder<FullScreenOption>& t);
};

// Sets the target frame rate to 60 when its object starts.
class SetFPS : public platform::Behaviour {
 public:
  static constexpr int kFrameRate = 60;
  void start() override;
  static void reflect(platform::TypeBuilder<SetFPS>& t);
};

// Hides the mouse pointer once, and keeps it locked at the centre of the window.
class CursorLockHide : public platform::Behaviour {
 public:
  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<CursorLockHide>& t);
};

}  // namespace game
