#pragma once
// First-run level locks: on the first start ever, level 1 open and levels 2 to 15 locked.

#include <vector>

#include "platform/behaviour.h"
#include "state/Levels.h"

namespace game {

// Whether level n reads locked in saved progress: its key holds 1 (absent or any other value
// reads open).
bool level_locked(platform::World& world, int level);

// Hides the lock badge of every open level from 2 to `last`; badge j belongs to level j+2.
void hide_open_level_badges(const std::vector<platform::ObjRef>& badges, int last,
                            const platform::Component& owner);

class LockInApps : public platform::Behaviour {
 public:
  static constexpr int kLevels = kLevelCount;

  void start() override;
  static void reflect(platform::TypeBuilder<LockInApps>& t);
};

}  // namespace game
