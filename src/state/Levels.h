#pragma once
// How many levels the game has: level roots "Level1" to "Level15", one countdown, placement and
// reset row each, a lock each past the first, the game-complete dialog after the last.

namespace game {

inline constexpr int kLevelCount = 15;

// Whether `level` numbers one of the game's levels (1 to kLevelCount).
constexpr bool is_level(int level) {
  return level >= 1 && level <= kLevelCount;
}

}  // namespace game
