#pragma once
// The wall pieces of a level, released to physics once a wall has been blown open: while
// `explor` is set, every frame it makes the numbered pieces of the current level and stage
// ("Brick1" ... "Brick30" on level 3) non-kinematic.

#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"

namespace game {

class wallf : public platform::Behaviour {
 public:
  struct Pieces {
    int level;
    int count;  // stage (`count`) it needs; 0: any
    std::string_view prefix;
    int number;
  };
  // The pieces released on `level` at stage `count`, or null.
  static const Pieces* pieces_for(int level, int count);

  void update() override;
  static void reflect(platform::TypeBuilder<wallf>& t);

 private:
  const Pieces* named_ = nullptr;  // the list `names_` holds the names of
  std::vector<std::string> names_;
};

}  // namespace game
