#pragma once
// A kit of scene objects shared by a few levels, outside any level root (the ship levels' control
// sets, deck cannon and cameras): when the gameplay scene starts it stays active only on the
// levels it lists.

#include <vector>

#include "platform/behaviour.h"

namespace game {

class LevelKit : public platform::Behaviour {
 public:
  std::vector<int> levels;

  void awake() override;
  bool serves(int level) const;
  static void reflect(platform::TypeBuilder<LevelKit>& t);
};

}  // namespace game
