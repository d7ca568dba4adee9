#pragma once
// The 3D part of a frame, read from an object of the world: its light, the solids or model its
// renderer draws (trigger and sensor volumes only through a model their renderer names), a
// road along its children, water, a vessel's wake, a particle system. Nothing here draws.

#include "player/view.h"

namespace player {

// Adds what the object (active, off any canvas) shows of the world.
void add_world_object(const platform::Object& o, Frame& frame);
// Once every object is in: the roads laid on the ground beneath them.
void finish_world(Frame& frame);

}  // namespace player
