#pragma once
// The endless scale pulse shared by the pulsing title and the level buttons: the object scales
// to `target` on every axis over 1 s, eased in and out, and back, for ever.

namespace platform {
class Object;
}

namespace game {

void start_scale_pulse(platform::Object& object, float target);

}  // namespace game
