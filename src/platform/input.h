#pragma once
// Keyboard and pointer input. Events fed between frames (by the runner or a window front end)
// become current in the next frame's input phase; "pressed" and "released" last that one frame.

#include <set>
#include <string>
#include <string_view>

#include "platform/math.h"
#include "platform/world.h"

namespace platform {

class Input : public Service {
 public:
  explicit Input(World&) {}

  // Keys by lower-case name: "escape", "f5", "a" ... Mouse buttons: 0 primary, 1 secondary.
  bool key(std::string_view name) const { return held_.contains(std::string(name)); }
  bool key_pressed(std::string_view name) const { return pressed_.contains(std::string(name)); }
  bool key_released(std::string_view name) const { return released_.contains(std::string(name)); }
  bool mouse_button(int b) const { return key(button_key(b)); }
  bool mouse_button_pressed(int b) const { return key_pressed(button_key(b)); }
  bool mouse_button_released(int b) const { return key_released(button_key(b)); }
  Vec3 pointer() const { return pointer_; }

  void feed_key(std::string_view name, bool down);
  // Whether `name` is a key's name: a single character ("a", "5", "."; letters in lower case),
  // "f1" to "f24", "keypad 0" ..., or a named key ("escape", "space", "left shift", "up" ...).
  static bool is_key_name(std::string_view name);
  // Every key name, in short: "a-z, 0-9 and other single characters, f1-f24, ...".
  static std::string key_names();
  void feed_mouse_button(int b, bool down) { feed_key(button_key(b), down); }
  void feed_pointer(float x, float y) { pointer_ = {x, y, 0}; }

  void input_phase() override;
  void end_of_frame() override;

 private:
  static std::string button_key(int b) { return "mouse" + std::to_string(b); }
  std::set<std::string> held_, pressed_, released_;
  std::set<std::string> fed_down_, fed_up_;
  Vec3 pointer_{};
};

}  // namespace platform
