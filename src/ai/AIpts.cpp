/*
 * Copies a level's waypoint ring and tuning values from an `AIpts` object into the world's shared
 * `AIptsShared`, where the bikes read them. The copy is taken in `start`, so a later change to the
 * object's own fields does not reach the record. If two such objects start, the values of the
 * later one stand.
 */
#include "ai/AIpts.h"

#include "platform/record.h"
#include "platform/world.h"

namespace game {

namespace {
template <class M>
void publish(const char* name, M AIptsShared::*member) {
  platform::Records::instance().add(
      "AIpts", name, [member](platform::World & w) -> auto& { return AIptsShared::of(w).*member; });
}

// The lambda runs for its side effect during static initialisation, so each accessor is given its
// world later, at the time of the read.
[[maybe_unused]] const bool ring_record_published = [] {
  publish("AI_points", &AIptsShared::AI_points);
  publish("size", &AIptsShared::size);
  publish("static_turnPoints_offset", &AIptsShared::static_turnPoints_offset);
  publish("static_time_to_recover_MIN", &AIptsShared::static_time_to_recover_MIN);
  publish("static_time_to_recover_MAX", &AIptsShared::static_time_to_recover_MAX);
  publish("staticDistanceFindFromPoint", &AIptsShared::staticDistanceFindFromPoint);
  return true;
}();
}  // namespace

AIptsShared& AIptsShared::of(platform::World& world) {
  return world.run_state<AIptsShared>();
}

void AIpts::start() {
  AIptsShared& shared = AIptsShared::of(world());
  shared.AI_points = AI_points_give;
  shared.size = static_cast<int>(AI_points_give.size());
  shared.static_turnPoints_offset = turnPoints_offset;
  shared.static_time_to_recover_MIN = time_to_recover_MIN;
  shared.static_time_to_recover_MAX = time_to_recover_MAX;
  shared.staticDistanceFindFromPoint = distanceFindFromPoint;
}

void AIpts::reflect(platform::TypeBuilder<AIpts>& t) {
  t.RL_FIELD(AI_points_give)
      .RL_FIELD(turnPoints_offset)
      .RL_FIELD(time_to_recover_MIN)
      .RL_FIELD(time_to_recover_MAX)
      .RL_FIELD(distanceFindFromPoint);
  t.needs_list(RL_MEMBER_(AI_points_give), 1);
}
RUSHLINE_REGISTER(AIpts)

}  // namespace game
