#pragma once
// The waypoint ring of a bike race: one object publishes the ring and its tuning values to every
// AI bike of the level. Each waypoint's heading is the one to take after it; its tag
// ("turn_left", "turn_right", "turn_straight") tells the first rider which way to turn there.

#include <vector>

#include "platform/behaviour.h"
#include "platform/object.h"

namespace game {

// The values every AI bike of the run reads (the "AIpts" record in sessions).
struct AIptsShared {
  std::vector<platform::ObjRef> AI_points;
  int size = 0;
  float static_turnPoints_offset = 0;
  float static_time_to_recover_MIN = 0;
  float static_time_to_recover_MAX = 0;
  float staticDistanceFindFromPoint = 0;

  static AIptsShared& of(platform::World& world);
};

class AIpts : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> AI_points_give;
  float turnPoints_offset = 7;  // half-width of the scatter around a waypoint
  float time_to_recover_MIN = 0;
  float time_to_recover_MAX = 0;
  float distanceFindFromPoint = 0;  // arrival radius

  void start() override;
  static void reflect(platform::TypeBuilder<AIpts>& t);
};

}  // namespace game
