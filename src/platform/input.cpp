#include "platform/input.h"

namespace platform {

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
