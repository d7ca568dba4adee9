#pragma once
// The opening and closing move of a level's prize (`win`): it rises when the level opens, while
// a camera shows it and the level's vehicles are held still, and descends once the enemy is
// beaten (`Down`, sent by the enemy health script).

#include <vector>

#include "motion/TweenedObstacle.h"

namespace game {

class moveup : public TweenedObstacle {
 public:
  static constexpr float kHiddenCameraDepth = -2;

  platform::ObjRef camer;
  platform::ObjRef win;
  platform::ObjRef arrow;
  std::vector<platform::ObjRef> car;  // held kinematic until the opening move ends

  void start() override;
  void stop2();
  void Down();
  void stop3();
  static void reflect(platform::TypeBuilder<moveup>& t);

 private:
  void move_prize(std::string_view leg);
  void release_car(int index, bool release);
  void show_pause_button(bool on);
};

}  // namespace game
