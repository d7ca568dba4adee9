/*
 * Queues key, pointer and gamepad input as it is fed, and once a frame turns it into held, pressed
 * and released names and into actions on canvas controls. input_phase first settles keys and axes,
 * then lays out the canvases if there is something to route, and serves the pointers before the
 * bindings. Both routes move sliders, send down and up to behaviours and click buttons. Open
 * presses are kept by pointer or by input name, so that the end of a press finds the control that
 * got its start. end_of_frame has to run between two input phases.
 */
#include "platform/input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/behaviour.h"
#include "platform/bindings.h"
#include "platform/canvas_layout.h"
#include "platform/screen.h"
#include "platform/ui.h"

namespace platform {

namespace {
// The names keys go by, as the window player reads them from the keyboard (lower case).
constexpr std::string_view kNamedKeys[] = {
    "escape",   "space",      "return",      "tab",       "backspace",  "delete",   "insert",
    "home",     "end",        "pageup",      "pagedown",  "up",         "down",     "left",
    "right",    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "capslock", "shift",      "ctrl",        "alt"};
constexpr int kFunctionKeys = 24;
constexpr std::string_view kKeypad = "keypad ";
constexpr std::string_view kPadButtons[] = {"a",
                                            "b",
                                            "x",
                                            "y",
                                            "back",
                                            "guide",
                                            "start",
                                            "leftstick",
                                            "rightstick",
                                            "leftshoulder",
                                            "rightshoulder",
                                            "dpup",
                                            "dpdown",
                                            "dpleft",
                                            "dpright"};
constexpr std::string_view kPadAxes[] = {"leftx",  "lefty",       "rightx",
                                         "righty", "lefttrigger", "righttrigger"};
// An axis pushed this far holds its input; it lets go below the second mark, so a stick
// resting near the mark does not flicker.
constexpr float kAxisPressed = 0.5f, kAxisReleased = 0.35f;

bool is_single_key(std::string_view name) {
  // Letters go by their lower-case name; digits and punctuation by themselves.
  return name.size() == 1 && name[0] > ' ' && name[0] < 0x7f && !(name[0] >= 'A' && name[0] <= 'Z');
}

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Counts enabled behaviours only, as hear() does, so that no press is reported that nothing would
// hear.
bool any_behaviour(const Object& o) {
  for (const auto* b : o.get_all<Behaviour>())
    if (b->enabled()) return true;
  return false;
}

// A press ends even on a control that went inactive meanwhile, so that none stays held.
void hear(Object& o, bool down) {
  std::vector<std::uint64_t> ids;
  for (const auto* b : o.get_all<Behaviour>())
    if (b->enabled()) ids.push_back(b->id());
  // A handler may destroy its neighbours: each one is looked up again before it hears the event.
  for (std::uint64_t id : ids)
    if (auto* b = dynamic_cast<Behaviour*>(o.world().component(id)))
      down ? b->on_pointer_down() : b->on_pointer_up();
}

std::string moved_to(const Slider& s) {
  char text[32];
  std::snprintf(text, sizeof text, " to %g", static_cast<double>(s.value));
  return text;
}

std::string clicked(const Button& b) {
  return b.operation.empty() ? "" : " -> " + b.operation;
}

// Where along its track a point lies: a slider runs from `min` at its left to `max` at its
// right, or from its bottom to its top when it stands taller than it is wide.
float slider_value_at(const Slider& s, const ScreenRect& r, float x, float y) {
  // A point at x = 150 on a track from 100 to 300 lies at 0.25, which gives 2 for a slider from 0
  // to 8. Points beyond either end give `min` or `max`.
  const bool upright = r.height > r.width;
  const float along = upright ? (y - r.y) / r.height : (x - r.x) / r.width;
  return s.min + (s.max - s.min) * std::clamp(along, 0.0f, 1.0f);
}

// The object an element of the layout shows.
Object* object_of(World& world, const CanvasElement& e) {
  // The layout is a snapshot, and a handler run since may have destroyed the component. It is
  // therefore looked up again by handle, and its object must still be the one the element was laid
  // out for.
  Component* c = world.component(e.handle);
  return c && c->object().id() == e.object ? &c->object() : nullptr;
}

const CanvasElement* element_of(const CanvasLayout& layout, const Object& o) {
  for (const CanvasElement& e : layout.elements)
    if (e.object == o.id()) return &e;
  return nullptr;
}

// A player can see and press it now: shown and at least partly on the canvas.
bool on_screen(const CanvasLayout& layout, const CanvasElement& e) {
  return e.shown() && !e.rect.outside(layout.canvas);
}
}  // namespace

bool Input::is_key_name(std::string_view name) {
  if (is_single_key(name)) return true;
  if (name.starts_with(kKeypad)) {
    const std::string_view rest = name.substr(kKeypad.size());
    return is_single_key(rest) || rest == "enter";
  }
  // "f12" passes and "f25" fails the range; "f05" is kept out by its zero. A name that does not
  // parse to its end falls through to the list, and a lone "f" was already accepted as a letter.
  if (name.size() > 1 && name[0] == 'f' && name[1] != '0') {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (ec == std::errc{} && end == name.data() + name.size()) return n >= 1 && n <= kFunctionKeys;
  }
  return listed(kNamedKeys, name);
}

std::string Input::key_names() {
  std::string names = "a-z, 0-9 and other single characters, f1-f" + std::to_string(kFunctionKeys) +
                      ", keypad 0-9 and keypad enter";
  for (std::string_view key : kNamedKeys) names += ", " + std::string(key);
  return names;
}

bool Input::is_pad_button(std::string_view name) {
  return listed(kPadButtons, name);
}

bool Input::is_pad_axis(std::string_view name) {
  return listed(kPadAxes, name);
}

// The value apply_axes last set: one fed since then does not show until the next input phase. An
// axis never fed reads 0.
float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::feed_key(std::string_view name, bool down) {
  std::string key(name);
  if (down) {
    // A down cancels an up fed earlier in the same frame, so a held key stays held with no edge.
    // An up does not cancel a down, so a short tap between two frames is still seen.
    fed_up_.erase(key);
    fed_down_.insert(std::move(key));
  } else {
    fed_up_.insert(std::move(key));
  }
}

void Input::feed_mouse_button(int b, bool down) {
  feed_key(button_key(b), down);
  // Mouse button 0 also acts as a pointer. It presses where feed_pointer last put the mouse, so a
  // move has to be fed before the button that follows it.
  if (b == 0)
    pointer_events_.push_back({kMouse, down ? Touch::down : Touch::up, pointer_.x, pointer_.y});
}

void Input::feed_pointer(float x, float y) {
  pointer_ = {x, y, 0};
  feed_touch(kMouse, Touch::move, x, y);
}

// Ends a touch for a caller without coordinates, using the place feed_touch last stored for the
// finger. A finger that is not down is ignored.
void Input::lift_finger(std::int64_t finger) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  const Vec3 at = it->second;
  feed_touch(finger, Touch::up, at.x, at.y);
}

void Input::feed_touch(std::int64_t finger, Touch what, float x, float y) {
  if (finger != kMouse) {
    if (what == Touch::up)
      fingers_.erase(finger);
    else
      fingers_[finger] = {x, y, 0};
  }
  // Moves between two frames count as one, to where the pointer went last.
  if (what == Touch::move && !pointer_events_.empty() && pointer_events_.back().pointer == finger &&
      pointer_events_.back().what == Touch::move) {
    pointer_events_.back().x = x;
    pointer_events_.back().y = y;
    return;
  }
  pointer_events_.push_back({finger, what, x, y});
}

// The last value before a frame replaces the earlier ones, so unlike a key tap, a push that
// returns to rest between two frames leaves no press.
void Input::feed_pad_axis(std::string_view name, float value) {
  fed_axes_[std::string(name)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::release_pad() {
  // Nothing is let go until the next input phase: a 0 lies below the release mark, so apply_axes
  // ends the axis sides, and the buttons go through the key queue. held_ can be walked meanwhile
  // because feed_key changes only the fed sets.
  for (std::string_view name : kPadAxes) feed_pad_axis(name, 0);
  for (const std::string& k : held_)
    if (k.starts_with("pad ") && is_pad_button(std::string_view(k).substr(4))) feed_key(k, false);
}

void Input::input_phase() {
  // Both steps add to pressed_ and released_, so they must come before the test of those sets
  // below.
  apply_key_edges();
  apply_axes();
  // The layout is read at most once a frame, and only when something presses.
  const bool pointers_press =
      std::any_of(pointer_events_.begin(), pointer_events_.end(), [this](const PointerEvent& e) {
        return e.what != Touch::move || pointer_presses_.contains(e.pointer);
      });
  if (!pointers_press && pressed_.empty() && released_.empty()) {
    // Only moves of pointers without an open press can be left here, and pointer_moved would
    // ignore them.
    pointer_events_.clear();
    return;
  }
  const Resolution size = world_.service<Screen>().size();
  // Both routes share this one layout, so what a handler moves or hides during routing does not
  // change the positions used until a later frame.
  const CanvasLayout layout = lay_out_canvases(world_, size.width, size.height);
  route_pointers(layout);
  route_bindings(layout);
}

void Input::apply_key_edges() {
  // Downs go first, so a tap fed whole between two frames enters held_ and leaves it again, giving
  // both edges. A key that repeats while held gives no second press, and an up for a key that is
  // not held gives no release.
  for (const auto& k : fed_down_)
    if (held_.insert(k).second) pressed_.insert(k);
  for (const auto& k : fed_up_)
    if (held_.erase(k) || fed_down_.contains(k)) released_.insert(k);
  fed_down_.clear();
  fed_up_.clear();
}

// Each axis holds "pad NAME-" and "pad NAME+" (a trigger "pad NAME") while pushed past the mark.
void Input::apply_axes() {
  for (const auto& [name, value] : fed_axes_) {
    axes_[name] = value;
    const bool trigger = name.ends_with("trigger");
    // With "leftx" at -0.8 the "+" side is pushed by -0.8 and the "-" side by 0.8, so "pad leftx-"
    // is pressed. If the stick then returns to -0.4 it stays held, as 0.4 is not below the release
    // mark. A trigger's second side always gets 0 and so never presses.
    const std::pair<std::string, float> sides[] = {{"pad " + name + (trigger ? "" : "+"), value},
                                                   {"pad " + name + "-", trigger ? 0 : -value}};
    for (const auto& [input, push] : sides) {
      if (held_.contains(input)) {
        if (push < kAxisReleased && held_.erase(input)) released_.insert(input);
      } else if (push >= kAxisPressed) {
        held_.insert(input);
        pressed_.insert(input);
      }
    }
  }
  fed_axes_.clear();
}

// Edges last one frame: if they stayed, the next input phase would route them again and a single
// key press would click twice.
void Input::end_of_frame() {
  pressed_.clear();
  released_.clear();
}

// ---- Pointers: the mouse and the fingers ----

std::string Input::pointer_name(std::int64_t pointer) {
  return pointer == kMouse ? "mouse" : "finger " + std::to_string(pointer);
}

void Input::report(const std::string& who, const std::string& what, const Object& control,
                   const std::string& tail) {
  world_.report(who + " " + what + " " + control.path() + tail);
}

void Input::route_pointers(const CanvasLayout& layout) {
  // Taken out before any handler runs, so that an event fed by a handler waits for the next frame
  // instead of changing the list being walked.
  const std::vector<PointerEvent> events = std::move(pointer_events_);
  pointer_events_.clear();
  for (const PointerEvent& e : events) switch (e.what) {
      case Touch::down:
        pointer_down(e, layout);
        break;
      case Touch::move:
        pointer_moved(e, layout);
        break;
      case Touch::up:
        pointer_up(e, layout);
        break;
    }
}

void Input::pointer_down(const PointerEvent& e, const CanvasLayout& layout) {
  const std::string who = pointer_name(e.pointer);
  if (auto held = pointer_presses_.find(e.pointer); held != pointer_presses_.end()) {
    let_go(held->second, who);  // a press whose end never came
    pointer_presses_.erase(held);
  }
  const CanvasElement* hit = layout.hit(e.x, e.y);
  Object* hit_object = hit ? object_of(world_, *hit) : nullptr;
  if (!hit_object) return;
  Object& control = *hit_object;
  Press press;
  press.control = control;
  if (Slider* slider = control.get<Slider>(); slider && slider->enabled()) {
    // An enabled slider takes the press for itself: behaviours and a button on the same object do
    // not hear of it.
    press.slider = true;
    if (slider->move_to(slider_value_at(*slider, hit->rect, e.x, e.y)))
      report(who, "moves", control, moved_to(*slider));
  } else {
    if (any_behaviour(control)) {
      press.holds = true;
      report(who, "down", control);
      hear(control, true);
    }
    // A disabled button counts too; whether it may click is decided in pointer_up, when the press
    // ends.
    press.clicks = control.get<Button>() != nullptr;
  }
  if (press.holds || press.slider || press.clicks) pointer_presses_[e.pointer] = press;
}

void Input::pointer_moved(const PointerEvent& e, const CanvasLayout& layout) {
  auto it = pointer_presses_.find(e.pointer);
  if (it == pointer_presses_.end()) return;
  Press& press = it->second;
  Object* control = press.control.get();
  const CanvasElement* where = control ? element_of(layout, *control) : nullptr;
  // A slider keeps its press when the pointer strays off it: the value follows along the track and
  // stops at its ends. If the control is gone or not in the layout, the move does nothing.
  if (press.slider) {
    Slider* slider = control ? control->get<Slider>() : nullptr;
    if (slider && where && slider->move_to(slider_value_at(*slider, where->rect, e.x, e.y)))
      report(pointer_name(e.pointer), "moves", *control, moved_to(*slider));
    return;
  }
  // A press that slides off its control lets it go (and will not click it).
  if (!where || !where->rect.contains(e.x, e.y)) {
    let_go(press, pointer_name(e.pointer));
    pointer_presses_.erase(it);
  }
}

void Input::pointer_up(const PointerEvent& e, const CanvasLayout& layout) {
  auto it = pointer_presses_.find(e.pointer);
  if (it == pointer_presses_.end()) return;
  // let_go runs handlers, so the press leaves the map first and the rest works on a copy.
  Press press = it->second;
  pointer_presses_.erase(it);
  const std::string who = pointer_name(e.pointer);
  let_go(press, who);
  // Fetched only after let_go, whose handlers may have destroyed the control.
  Object* control = press.control.get();
  if (!press.clicks || !control) return;
  // A click: the press ended over the element it went down on.
  const CanvasElement* over = layout.hit(e.x, e.y);
  if (!over || over->object != control->id()) return;
  Button* button = control->get<Button>();
  // Tested now and not at the down, since handlers may have disabled the button or deactivated its
  // object in between.
  if (button && button->enabled() && control->active_in_hierarchy()) {
    report(who, "clicks", *control, clicked(*button));
    button->click();
  }
}

void Input::let_go(Press& press, const std::string& who) {
  if (!press.holds) return;
  // Cleared before the handlers run, so that a second call on the same press sends no second up.
  press.holds = false;
  Object* control = press.control.get();
  if (!control) return;
  report(who, "up", *control);
  hear(*control, false);
}

// ---- Keys and gamepad through the binding table ----

void Input::route_bindings(const CanvasLayout& layout) {
  for (const std::string& input : released_) {
    auto it = bound_presses_.find(input);
    if (it == bound_presses_.end()) continue;
    // The stored press, not the binding table, names the control, so the up goes where the down
    // went even if the name now finds another control.
    Press press = it->second;
    bound_presses_.erase(it);
    let_go(press, input);
  }
  for (const std::string& input : pressed_) {
    const Binding* binding = binding_of(input);
    if (!binding) continue;
    // The names are tried in order until a control takes the input. One that is not shown, a
    // slider without a step or disabled, or a control with nothing enabled to act passes it on to
    // the next name; an empty name ends the list.
    for (std::string_view name : binding->controls) {
      if (name.empty()) break;
      // The topmost shown control of that name.
      Object* control = nullptr;
      for (auto e = layout.elements.rbegin(); e != layout.elements.rend() && !control; ++e)
        if (e->name == name && on_screen(layout, *e)) control = object_of(world_, *e);
      if (!control) continue;
      if (Slider* slider = control->get<Slider>()) {
        if (binding->step == 0 || !slider->enabled()) continue;
        if (slider->step(binding->step)) report(input, "moves", *control, moved_to(*slider));
        break;
      }
      // A control with an enabled behaviour gets only the down and the later up here, even if it
      // also has a button; a pointer press would click that button too.
      if (any_behaviour(*control)) {
        Press press;
        press.control = *control;
        press.holds = true;
        // Ends a press still open under this input, as overwriting it would leave its control
        // without an up.
        if (auto held = bound_presses_.find(input); held != bound_presses_.end())
          let_go(held->second, input);
        bound_presses_[input] = press;
        report(input, "down", *control);
        hear(*control, true);
        break;
      }
      Button* button = control->get<Button>();
      if (!button || !button->enabled()) continue;
      // A bound button clicks at once when the input goes down and stores no press, so letting go
      // does nothing.
      report(input, "clicks", *control, clicked(*button));
      button->click();
      break;
    }
  }
}

}  // namespace platform
