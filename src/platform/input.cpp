#include "platform/input.h"

#include <algorithm>
#include <charconv>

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

bool is_single_key(std::string_view name) {
  // Letters go by their lower-case name; digits and punctuation by themselves.
  return name.size() == 1 && name[0] > ' ' && name[0] < 0x7f && !(name[0] >= 'A' && name[0] <= 'Z');
}
}  // namespace

bool Input::is_key_name(std::string_view name) {
  if (is_single_key(name)) return true;
  if (name.starts_with(kKeypad)) {
    const std::string_view rest = name.substr(kKeypad.size());
    return is_single_key(rest) || rest == "enter";
  }
  if (name.size() > 1 && name[0] == 'f' && name[1] != '0') {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (ec == std::errc{} && end == name.data() + name.size()) return n >= 1 && n <= kFunctionKeys;
  }
  return std::find(std::begin(kNamedKeys), std::end(kNamedKeys), name) != std::end(kNamedKeys);
}

std::string Input::key_names() {
  std::string names = "a-z, 0-9 and other single characters, f1-f" + std::to_string(kFunctionKeys) +
                      ", keypad 0-9 and keypad enter";
  for (std::string_view key : kNamedKeys) names += ", " + std::string(key);
  return names;
}

void Input::feed_key(std::string_view name, bool down) {
  std::string key(name);
  if (down) {
    fed_up_.erase(key);
    fed_down_.insert(std::move(key));
  } else {
    fed_up_.insert(std::move(key));
  }
}

void Input::input_phase() {
  for (const auto& k : fed_down_)
    if (held_.insert(k).second) pressed_.insert(k);
  for (const auto& k : fed_up_)
    if (held_.erase(k) || fed_down_.contains(k)) released_.insert(k);
  fed_down_.clear();
  fed_up_.clear();
}

void Input::end_of_frame() {
  pressed_.clear();
  released_.clear();
}

}  // namespace platform
