#pragma once
// The approach objective, on the approach target: when the player's vessel comes within the
// level's distance, play stops, the screen fades to black and back, the ship end sequence runs
// and the level is won.

#include <vector>

#include "objectives/Headings.h"
#include "platform/behaviour.h"

namespace game {

class echeckingdistanc : public platform::Behaviour {
 public:
  platform::ObjRef player;
  std::vector<platform::ObjRef> ship;  // entry 0 is frozen with the player
  platform::ObjRef fadeImg;
  float tranparancy = 0;   // alpha of the fade to black
  float tranparancy1 = 1;  // alpha of the fade back in
  float zDist = 0;
  float y_euler = 0;
  float xDist = 0;
  float X_euler = 0;
  bool check = false;  // the approach has fired

  void update() override;
  void fadeOut();
  void fadeIn();
  void wait();

  // How close the vessel must come on `level`; none (negative) where the approach never fires.
  static float reach(int level);

  static void reflect(platform::TypeBuilder<echeckingdistanc>& t);

 private:
  SteadyYaw target_yaw_;
};

}  // namespace game
