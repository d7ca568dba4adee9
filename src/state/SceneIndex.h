#pragma once
// Build indices of the three scenes, as every script that loads one names them.

namespace game::scene_index {

constexpr int kMainMenu = 0;
constexpr int kSelection = 1;
constexpr int kGameplay = 2;

}  // namespace game::scene_index
