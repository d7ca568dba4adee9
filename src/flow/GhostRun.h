#pragma once
// The ghost of the level's best run: `GhostRun` moves its own object along the path kept with
// the level's best time ("GHOST_<n>"), on the same clock as the run (scaled game seconds from
// the level's start), looking like the vehicle the following camera follows, drawn see-through.
// It has no collider and touches nothing. With no path kept, a damaged one (warned) or
// "SHOW_GHOST" set to 0, the ghost's object stays switched off.

#include "platform/behaviour.h"
#include "state/BestTimes.h"

namespace game {

class GhostRun : public platform::Behaviour {
 public:
  platform::ObjRef follow;  // the following camera, whose target is the player's vehicle
  // The ghost's colour over the vehicle's: a pale blue, and how opaque it is drawn.
  platform::Color tint{0.6f, 0.8f, 1.0f, 0.45f};

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<GhostRun>& t);

 private:
  void look_like_the_vehicle();
  void place();

  float elapsed_ = 0;
  int samples_ = 0;
  GhostPath path_;
};

}  // namespace game
