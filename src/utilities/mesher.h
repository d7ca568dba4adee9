#pragma once
// Scene preparation when the scene starts: `mesher` makes the visible decoration under `XXX`
// solid (a mesh collider on every drawn object without a collider) and still (animators and
// animations removed); `SortMyWayTav` moves children under another object in the order of the
// codes of their first three characters.

#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace game {

class mesher : public platform::Behaviour {
 public:
  // An object of this name ends the walk before it is processed.
  static constexpr const char* kStopName = "ARasdasdasdROW__";

  platform::ObjRef XXX;

  void start() override;
  static void reflect(platform::TypeBuilder<mesher>& t);
};

class SortMyWayTav : public platform::Behaviour {
 public:
  static constexpr float kRecordDelay = 0.5f;
  static constexpr float kMoveDelay = 5;

  platform::ObjRef fromThis;
  std::string NameOfParent = "RANDOMT";
  int min_ACCII = 60;
  int max_ACCII = 125;  // one above the highest code taken into account
  int total_length = 0;
  std::vector<std::string> array1;
  std::vector<int> array2, array3, array4;
  std::vector<platform::ObjRef> gameOBJS;

  void start() override;
  void sorter_alpha();
  void sorter_alpha_next2();
  static void reflect(platform::TypeBuilder<SortMyWayTav>& t);

 private:
  std::vector<std::size_t> order_;  // of the move, reused
};

}  // namespace game
