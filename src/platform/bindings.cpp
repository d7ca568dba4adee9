#include "platform/bindings.h"

#include <algorithm>

namespace platform {

namespace {

// Ship before cannon before cart before the road vehicles: only one set shows at a time, and
// where two would (the truck's HUD under a level's own canvas) the level's own comes first.
constexpr Binding kBindings[] = {
    {{"w", "up", "pad dpup", "pad lefty-"},
     {"Lever", "CannonUp", "CycleForward", "Gas"},
     +1,
     "gas; ship: lever a notch ahead; cannon: aim up; cart: forward"},
    {{"s", "down", "pad dpdown", "pad lefty+"},
     {"Lever", "CannonDown", "Brake"},
     -1,
     "brake and reverse; ship: lever a notch astern; cannon: aim down"},
    {{"pad righttrigger"}, {"CycleForward", "Gas"}, 0, "gas; cart: forward"},
    {{"pad lefttrigger"}, {"Brake"}, 0, "brake and reverse"},
    {{"a", "left", "pad dpleft", "pad leftx-"},
     {"ShipLeft", "CannonLeft", "CycleLeft", "Left", "SteerLeft"},
     0,
     "steer left; ship: rudder left; cannon: aim left"},
    {{"d", "right", "pad dpright", "pad leftx+"},
     {"ShipRight", "CannonRight", "CycleRight", "Right", "SteerRight"},
     0,
     "steer right; ship: rudder right; cannon: aim right"},
    {{"space"}, {"Fire", "Handbrake"}, 0, "handbrake; cannon: fire"},
    {{"pad b"}, {"Handbrake"}, 0, "handbrake"},
    {{"f", "return", "pad a"}, {"Fire"}, 0, "cannon: fire"},
    {{"left shift", "pad rightshoulder"}, {"Shift"}, 0, "motorbike: boost"},
    {{"tab", "pad back"}, {"ToopBtn", "ShipBtn"}, 0, "ship: to the cannon and back"},
    {{"escape", "p", "pad start"}, {"PauseBtn", "PauseResumeBtn"}, 0, "pause; again: resume"},
    {{"r", "pad x"}, {"ResetBtn"}, 0, "reset the vehicle"},
    {{"c", "pad y"}, {"CamBtn"}, 0, "switch the camera"},
};

}  // namespace

std::span<const Binding> bindings() {
  return kBindings;
}

const Binding* binding_of(std::string_view input) {
  for (const Binding& b : kBindings)
    if (std::find(b.inputs.begin(), b.inputs.end(), input) != b.inputs.end()) return &b;
  return nullptr;
}

}  // namespace platform
