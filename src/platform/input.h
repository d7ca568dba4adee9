#pragma once
// Keyboard, mouse, fingers and gamepad. Events fed between frames (by the runner or a window
// front end) become current in the next frame's input phase; "pressed" and "released" last that
// one frame. The input phase also presses the on-screen controls, the same way whoever fed it:
//
// - The mouse's primary button and each finger press the element under them in the screen
//   layout (canvas_layout.h) at the screen's size: a control with behaviours (a pedal, a hold
//   button) hears pointer down, and pointer up when the press ends or slides off it; a slider
//   follows the press while it is held; a button is clicked when the press ends over it. One
//   finger holds one control, so gas can be held while another finger steers.
// - Keys and gamepad inputs press controls through the binding table (bindings.h).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/value.h"
#include "platform/world.h"

namespace platform {

struct CanvasLayout;

class Input : public Service {
 public:
  explicit Input(World& world) : world_(world) {}

  // Keys by lower-case name: "escape", "f5", "a" ... Mouse buttons: 0 primary, 1 secondary.
  // Gamepad buttons as "pad a", "pad start" ..., an axis past half way as "pad leftx-" ...
  bool key(std::string_view name) const { return held_.contains(std::string(name)); }
  bool key_pressed(std::string_view name) const { return pressed_.contains(std::string(name)); }
  bool key_released(std::string_view name) const { return released_.contains(std::string(name)); }
  bool mouse_button(int b) const { return key(button_key(b)); }
  bool mouse_button_pressed(int b) const { return key_pressed(button_key(b)); }
  bool mouse_button_released(int b) const { return key_released(button_key(b)); }
  // The mouse pointer, in pixels of the screen from its bottom-left corner.
  Vec3 pointer() const { return pointer_; }
  // A gamepad axis: sticks -1..1 (x right, y down), triggers 0..1.
  float axis(std::string_view name) const;

  void feed_key(std::string_view name, bool down);
  // Whether `name` is a key's name: a single character ("a", "5", "."; letters in lower case),
  // "f1" to "f24", "keypad 0" ..., or a named key ("escape", "space", "left shift", "up" ...).
  static bool is_key_name(std::string_view name);
  // Every key name, in short: "a-z, 0-9 and other single characters, f1-f24, ...".
  static std::string key_names();
  void feed_mouse_button(int b, bool down);
  void feed_pointer(float x, float y);

  // Fingers on the screen, by an id the device gives each touch, at pixels of the screen.
  enum class Touch { down, move, up };
  void feed_touch(std::int64_t finger, Touch what, float x, float y);
  // The finger leaves the screen where it last was.
  void lift_finger(std::int64_t finger);

  // Gamepad buttons ("a", "b", "x", "y", "back", "start", "leftshoulder", "dpup" ...) and axes
  // ("leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger").
  static bool is_pad_button(std::string_view name);
  static bool is_pad_axis(std::string_view name);
  void feed_pad_button(std::string_view name, bool down) {
    feed_key("pad " + std::string(name), down);
  }
  void feed_pad_axis(std::string_view name, float value);
  // The gamepad was unplugged: everything it held lets go.
  void release_pad();

  void input_phase() override;
  void end_of_frame() override;

 private:
  static std::string button_key(int b) { return "mouse" + std::to_string(b); }
  static constexpr std::int64_t kMouse = -1;  // the mouse's press among the fingers

  struct PointerEvent {
    std::int64_t pointer;
    Touch what;
    float x, y;
  };
  // A press on a control, by the mouse, a finger, a key or a gamepad input.
  struct Press {
    ObjRef control;
    bool holds = false;   // its behaviours heard pointer down
    bool slider = false;  // it follows the pointer
    bool clicks = false;  // a button, clicked when the press ends over it
  };

  void apply_key_edges();
  void apply_axes();
  void route_pointers(const CanvasLayout& layout);
  void pointer_down(const PointerEvent& e, const CanvasLayout& layout);
  void pointer_moved(const PointerEvent& e, const CanvasLayout& layout);
  void pointer_up(const PointerEvent& e, const CanvasLayout& layout);
  void route_bindings(const CanvasLayout& layout);
  void let_go(Press& press, const std::string& who);
  void report(const std::string& who, const std::string& what, const Object& control,
              const std::string& tail = "");
  static std::string pointer_name(std::int64_t pointer);

  World& world_;
  std::set<std::string> held_, pressed_, released_;
  std::set<std::string> fed_down_, fed_up_;
  Vec3 pointer_{};
  std::vector<PointerEvent> pointer_events_;
  std::map<std::int64_t, Press> pointer_presses_;
  std::map<std::int64_t, Vec3> fingers_;        // where each finger on the screen was fed last
  std::map<std::string, Press> bound_presses_;  // by input name
  std::map<std::string, float, std::less<>> axes_, fed_axes_;
};

}  // namespace platform
