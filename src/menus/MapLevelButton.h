#pragma once
// A level button of the route map: picking it starts that level when it is open (a locked level
// refuses, as on the second world's cards), showing the loading overlay while the gameplay
// scene loads.

#include "platform/behaviour.h"

namespace game {

class MapLevelButton : public platform::Behaviour {
 public:
  int level = 1;
  platform::ObjRef loading;

  void Pick();
  static void reflect(platform::TypeBuilder<MapLevelButton>& t);
};

}  // namespace game
