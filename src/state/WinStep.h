#pragma once
// The common win step of the objectives: the level-complete dialog, or the time-over dialog
// when a loss, time-out or pause is pending and the level controller has already given up.

namespace platform {
class Object;
class World;
}  // namespace platform

namespace game {

// When `gameover`, `time` or `pause` is set: shows the time-over dialog and stops if `check1`
// is 1, else sets `check1` = 2. Then asks the level controller ("GamePlay", found by the caller)
// for the level-complete dialog.
void wait_for_win(platform::World& world, platform::Object* controller);

}  // namespace game
