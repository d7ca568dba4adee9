/*
 * Holds the table of lanes and turns the one that fits the current level into a tween request
 * every frame. The same table feeds the reflect methods, so the object names a scene must supply
 * and the objects moved at run time come from one place. TrafficMover::update asks lane, which
 * remembers its last lookup, then finds the object and starts the motion.
 */
#include "ai/traffic.h"

#include <string>

#include "platform/tween.h"
#include "state/GameManager.h"

namespace game::traffic {

namespace {

using platform::Repeat;

// Fields left out take the defaults of Lane: the car rows get level 0 and loop, the arrow rows 1
// second per pass. lane_for returns the first match, so a level 0 row would hide any later row of
// the same member.
constexpr Lane kLanes[] = {
    {.member = "carsmove1", .moved = "Car_6", .z = 460.5f, .seconds = 15},
    {.member = "carmove2", .moved = "Car_7", .z = 210, .seconds = 25},
    {.member = "move", .level = 1, .moved = "arrow1", .z = -180, .repeat = Repeat::ping_pong},
    {.member = "move", .level = 2, .moved = "arrow2", .z = 99, .repeat = Repeat::ping_pong},
    {.member = "move", .level = 3, .moved = "arrow3", .z = -415, .repeat = Repeat::ping_pong},
};

}  // namespace

std::span<const Lane> lanes() {
  return kLanes;
}

const Lane* lane_for(std::string_view member, int level) {
  for (const Lane& lane : kLanes)
    if (lane.member == member && (lane.level == 0 || lane.level == level)) return &lane;
  return nullptr;
}

}  // namespace game::traffic

namespace game {

const traffic::Lane* TrafficMover::lane(int level) {
  // An empty optional differs from every int, so the first call looks the lane up. A null result
  // is remembered too: "move" on level 4 searches once, then returns null until the level changes.
  if (level != lane_level_) {
    lane_ = traffic::lane_for(member_, level);
    lane_level_ = level;
  }
  return lane_;
}

void TrafficMover::update() {
  const traffic::Lane* lane = this->lane(GameManager::Instance(world()).i_CurrentLevel);
  if (!lane) return;
  platform::Object* moved = find(lane->moved);
  if (!moved) return;
  auto request =
      world().service<platform::Tweens>().move(*moved).z(lane->z).local().time(lane->seconds);
  if (lane->repeat == platform::Repeat::loop)
    request.loop();
  else
    request.ping_pong();
  request.start();
}

template <class T>
void TrafficMover::needs_lanes(platform::TypeBuilder<T>& t, std::string_view member) {
  for (const traffic::Lane& lane : traffic::lanes()) {
    if (lane.member != member) continue;
    t.needs_name(std::string(lane.moved), {.from_level = lane.level});
  }
}

void carsmove1::reflect(platform::TypeBuilder<carsmove1>& t) {
  needs_lanes(t, "carsmove1");
}
RUSHLINE_REGISTER(carsmove1)

void carmove2::reflect(platform::TypeBuilder<carmove2>& t) {
  needs_lanes(t, "carmove2");
}
RUSHLINE_REGISTER(carmove2)

void move::reflect(platform::TypeBuilder<move>& t) {
  needs_lanes(t, "move");
}
RUSHLINE_REGISTER(move)

}  // namespace game
