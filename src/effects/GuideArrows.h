#pragma once
// Guide arrows: 3D arrows turned (forward axis, world up) toward the player's next goal.

#include <string_view>
#include <vector>

#include "effects/SteadyTurn.h"
#include "platform/behaviour.h"

namespace game {

// Turns the level's guide arrow toward its goal while the level clock runs and `arrow` is
// itself active. The arrow and its goal are found by name, by level (and by `i` on 8 and 9).
class ArrowHandler : public platform::Behaviour {
 public:
  struct Guide {
    std::string_view arrow;
    std::string_view target;
  };
  // The arrow and its goal on `level` with control-set index `i`; empty names: none.
  static Guide guide_for(int level, int i);

  platform::ObjRef arrow;

  void update() override;
  static void reflect(platform::TypeBuilder<ArrowHandler>& t);

 private:
  SteadyTurn turned_;
};

// Keeps its object aimed at `point`, when there is one.
class ArrowLookAt : public platform::Behaviour {
 public:
  platform::ObjRef point;

  void update() override;
  static void reflect(platform::TypeBuilder<ArrowLookAt>& t);

 private:
  SteadyTurn turned_;
};

// Bobs its arrow up to local y 3 at 1 unit per second, restarting from the bottom each time.
class arrowmove : public platform::Behaviour {
 public:
  static constexpr float kTop = 3;
  static constexpr float kSpeed = 1;
  void start() override;
  static void reflect(platform::TypeBuilder<arrowmove>& t);
};

// Turns the pointer of the current pointer mode (`indicate` 1 or 2) toward the next ring.
class arrrows : public platform::Behaviour {
 public:
  static constexpr int kRings = 17;
  static constexpr int kPointers = 2;

  std::vector<platform::ObjRef> arrows;   // ring to aim at after k rings, k = 0 to 16
  std::vector<platform::ObjRef> indicat;  // the pointer of each mode

  void update() override;
  static void reflect(platform::TypeBuilder<arrrows>& t);

 private:
  SteadyTurn turned_;
};

}  // namespace game
