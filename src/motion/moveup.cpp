/*
 * Moves a level's prize up and down by requesting legs of the family table, and switches the
 * camera, pause button and vehicle physics around those moves. start requests the opening leg, and
 * stop2 hands the level over once it has ended. Down brings the camera back and requests the
 * closing leg, after which stop3 puts the camera away.
 */
#include "motion/moveup.h"

#include <algorithm>

#include "motion/family.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "state/GameManager.h"

namespace game {

namespace {

// The vehicles released, beyond the first, when the opening move ends: first and last index.
struct CarRange {
  int level, first, last;
};
// Car 0 is released on every level, so a level without a row, such as 3, frees that one alone.
// Level 5 frees cars 0, 6, 7 and 8.
constexpr CarRange kReleasedCars[] = {{1, 1, 1},  {2, 2, 3},   {4, 4, 5},    {5, 6, 8},
                                      {7, 9, 11}, {8, 12, 15}, {10, 16, 19}, {12, 20, 24}};

}  // namespace

void moveup::start() {
  move_prize(family::kStart);
}

void moveup::move_prize(std::string_view leg) {
  if (platform::Object* prize = platform::require(win, *this, "win")) run_leg(leg, prize);
}

void moveup::stop2() {
  platform::set_active(platform::require(camer, *this, "camer"), false);
  show_pause_button(true);
  release_car(0, true);
  const int level = GameManager::Instance(world()).i_CurrentLevel;
  for (const CarRange& r : kReleasedCars)
    if (r.level == level)
      for (int i = r.first; i <= r.last; ++i) release_car(i, true);
}

void moveup::Down() {
  if (GameManager::Instance(world()).i_CurrentLevel == 1) {
    platform::set_active(platform::require(arrow, *this, "arrow"), true);
    platform::set_active(platform::require(car, 1, *this, "car"), false);
    // Car 1 was released by stop2 on this level, so it is made kinematic again as well as hidden.
    release_car(1, false);
  }
  show_pause_button(false);
  platform::set_active(platform::require(camer, *this, "camer"), true);
  move_prize("Down");
}

void moveup::stop3() {
  platform::Object* cam = platform::require(camer, *this, "camer");
  platform::set_active(cam, false);
  if (auto* camera = platform::require_component<platform::Camera>(cam, "Camera"))
    camera->depth = kHiddenCameraDepth;
}

void moveup::release_car(int index, bool release) {
  // The flag is inverted: releasing a car means making its body non-kinematic, so that forces move
  // it again.
  if (auto* body = platform::require_component<platform::RigidBody>(
          platform::require(car, index, *this, "car"), "RigidBody"))
    body->set_kinematic(!release);
}

void moveup::show_pause_button(bool on) {
  platform::Object* button = find("PauseBtn");
  // A scene without the button is accepted. The object itself stays active; just its drawing and
  // its input are switched.
  if (!button) return;
  if (auto* r = button->get<platform::Renderer>()) r->set_enabled(on);
  if (auto* b = button->get<platform::Button>()) b->set_enabled(on);
}

void moveup::reflect(platform::TypeBuilder<moveup>& t) {
  t.RL_FIELD(camer).RL_FIELD(win).RL_FIELD(arrow).RL_FIELD(car).RL_OP(stop2).RL_OP(Down).RL_OP(
      stop3);
  // The scene contract: every car a level releases, by its entry in `car`.
  int last_car = 1;
  for (const CarRange& r : kReleasedCars) last_car = std::max(last_car, r.last);
  // The list needs one entry more than the highest index: the last range ends at 24, so 25
  // entries.
  t.needs_list(RL_MEMBER_(car), static_cast<std::size_t>(last_car) + 1)
      .needs_ref(RL_MEMBER_(win))
      .needs_ref(RL_MEMBER_(camer), {.component = "Camera"})
      .needs_ref(RL_MEMBER_(arrow));
}
RUSHLINE_REGISTER(moveup)

}  // namespace game
