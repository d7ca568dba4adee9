#pragma once
// Scripted traffic: movers that ask the tweening facility every frame for one local Z motion of
// a scene object found by name. The running motion makes the repeats no-ops, so a looping car
// drives its stretch pass after pass (jumping back to its start after each) and an arrow
// shuttles to and fro.

#include <optional>
#include <span>
#include <string_view>

#include "platform/behaviour.h"
#include "platform/tween.h"

namespace game::traffic {

// One mover's request: on `level` (0: every level) move `moved` along local Z to `z`.
struct Lane {
  std::string_view member;  // the class that requests it
  int level = 0;
  std::string_view moved;
  float z = 0;
  float seconds = 1;  // per pass
  platform::Repeat repeat = platform::Repeat::loop;
};

std::span<const Lane> lanes();
// The lane of `member` on `level`, or null: the mover requests nothing there.
const Lane* lane_for(std::string_view member, int level);

}  // namespace game::traffic

namespace game {

// Requests its class's lane on the current level every frame.
class TrafficMover : public platform::Behaviour {
 public:
  explicit TrafficMover(std::string_view member) : member_(member) {}
  void update() override;

 protected:
  // The scene contract of `member`: the objects its lanes move, on the levels they run.
  template <class T>
  static void needs_lanes(platform::TypeBuilder<T>& t, std::string_view member);

 private:
  const traffic::Lane* lane(int level);

  std::string_view member_;        // the class name, looked up in the lanes
  std::optional<int> lane_level_;  // the level `lane_` was looked up for
  const traffic::Lane* lane_ = nullptr;
};

// The traffic car "Car_6": 15 s passes to local Z 460.5.
class carsmove1 : public TrafficMover {
 public:
  carsmove1() : TrafficMover("carsmove1") {}
  static void reflect(platform::TypeBuilder<carsmove1>& t);
};

// The traffic car "Car_7": 25 s passes to local Z 210.
class carmove2 : public TrafficMover {
 public:
  carmove2() : TrafficMover("carmove2") {}
  static void reflect(platform::TypeBuilder<carmove2>& t);
};

// The arrows "arrow1" to "arrow3" of levels 1 to 3: a 1 s ping-pong along local Z.
class move : public TrafficMover {
 public:
  move() : TrafficMover("move") {}
  static void reflect(platform::TypeBuilder<move>& t);
};

}  // namespace game
