#pragma once
// The one table of keys and gamepad inputs: each presses the first on-screen control of its
// list that the screen shows at that moment, as a finger on it would. So one key serves every
// control set (W is the truck's gas, the ship's lever a notch ahead, the cannon's elevation, the
// cart's forward button) and presses nothing that is hidden, shrunk away or off the screen.
//
// What a pressed control hears depends on what it is: a control with behaviours (a pedal, a
// hold button) is held down while the input is held; a slider moves a notch (`step`); a button
// is clicked once when the input goes down.
//
// Inputs go by the input service's names: keys by their lower-case names ("w", "left shift"),
// gamepad buttons as "pad a", "pad start" ..., and a gamepad axis pushed past half way as
// "pad leftx-", "pad leftx+", "pad lefttrigger" (triggers only rise).

#include <array>
#include <span>
#include <string_view>

namespace platform {

struct Binding {
  std::array<std::string_view, 5> inputs;
  std::array<std::string_view, 5> controls;  // object names; the first shown is pressed
  int step = 0;                              // a slider moves a notch this way
  std::string_view does;                     // for the help screen
};

std::span<const Binding> bindings();
// The binding of an input, or null.
const Binding* binding_of(std::string_view input);

}  // namespace platform
