#pragma once
// The best time under a level button of the selection screens: "Best 0:20.150" once the level
// is open and has been won, nothing otherwise. The level is the one the button it sits on picks
// (the argument of its parent's button, or the route map button's level).

#include "platform/behaviour.h"

namespace game {

class LevelBestTime : public platform::Behaviour {
 public:
  void start() override;
  static void reflect(platform::TypeBuilder<LevelBestTime>& t);

 private:
  int level_ = 0;
};

}  // namespace game
