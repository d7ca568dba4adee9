#pragma once
// Pickups of the gameplay scene: the checkpoint rings of a ring course, which move the guide
// arrows on and record where a vehicle reset puts the vehicle back, and the clock pickups, which
// add seconds to the countdown and come back 20 s later.

#include <vector>

#include "platform/behaviour.h"

namespace game {

// On each ring of a course. The arrows follow the shared ring count, not the ring passed.
class rings_collect : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> arrows;  // the course's guide arrows; the same list on every ring
  platform::ObjRef sound;                // carries the pickup sound
  platform::ObjRef car;                  // the player's vehicle, moved by `reset`
  platform::ObjRef indicat;
  bool once = false;  // this ring has been counted

  void on_trigger_enter(platform::Collider& other) override;
  // Marks the ring counted without counting it.
  void pass();
  // Puts the car at the first arrow's local coordinates, taken as a world position, after one ring.
  void reset();
  void coins();
  void levelClear();

  static void reflect(platform::TypeBuilder<rings_collect>& t);
};

// On the player's vehicle: the clock pickups tagged "timer1".
class timerincrease : public platform::Behaviour {
 public:
  int a = 0;                             // bonus choice drawn at start: 0, 1 or 2 (10, 12 or 15 s)
  int i = 0;                             // the pickup taken last: 1 "t1", 2 "t2", 3 any other
  std::vector<platform::ObjRef> timers;  // the three pickups, shown again by `wait`
  platform::ObjRef sound;

  void start() override;
  void on_trigger_enter(platform::Collider& other) override;
  // Shows again the pickup taken last.
  void wait();

  // The seconds every pickup of this scene adds.
  float bonus() const;

  static void reflect(platform::TypeBuilder<timerincrease>& t);
};

}  // namespace game
