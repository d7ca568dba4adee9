#pragma once
// The route-map level picker (scene 1): a boat travels the route on the spline path mover; at
// the stop of the level played last it halts, the badges of the open levels up to it vanish and
// the buttons of level 1 up to it take input, the current one pulsing. The stops call the
// eleven stop operations by name as the boat reaches them; each acts only for its own level.

#include <vector>

#include "platform/behaviour.h"

namespace game {

class boatmove : public platform::Behaviour {
 public:
  static constexpr int kButtons = 12;
  static constexpr int kFirstLevelButton = 11;  // element 11 is level 1's

  platform::ObjRef boat;                 // carries the spline path mover
  std::vector<platform::ObjRef> levels;  // element j: the button of level j+2; element 11: level 1
  std::vector<platform::ObjRef> locked;  // element j: the lock badge of level j+2

  // The stops of levels 2 to 12, by the names the route calls them.
  void second() { stop_at(2); }
  void third() { stop_at(3); }
  void four() { stop_at(4); }
  void five() { stop_at(5); }
  void six() { stop_at(6); }
  void eight() { stop_at(7); }
  void nine() { stop_at(8); }
  void ten() { stop_at(9); }
  void elaven() { stop_at(10); }
  void thirteen() { stop_at(11); }
  void fiveteen() { stop_at(12); }

  static void reflect(platform::TypeBuilder<boatmove>& t);

 private:
  void stop_at(int level);
  void switch_on(int index);
};

}  // namespace game
