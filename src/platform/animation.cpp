/*
 * Keeps the state of animations without moving anything: Animation records which clip was started
 * and how often, and Animator holds named on/off parameters. Both expose that state through
 * reflection, Animator as a list of name=true or name=false texts.
 */
#include "platform/animation.h"

#include "platform/log.h"
#include "platform/world.h"

namespace platform {

bool Animation::play() {
  // Only the default clip is checked. The named overload accepts any name, even an empty one, and
  // reports success.
  if (clip.empty()) {
    world().warn_once(object().path() + "#clip",
                      object().path() + " has no default animation clip; nothing played");
    return false;
  }
  return play(clip);
}

bool Animation::play(const std::string& name) {
  playing_ = true;
  last_played_ = name;
  ++plays_;
  return true;
}

void Animation::awake() {
  if (play_automatically && !clip.empty()) play();
}

void Animation::reflect(TypeBuilder<Animation>& t) {
  t.RL_FIELD(clip)
      .RL_FIELD(play_automatically)
      .state("playing", &Animation::playing_)
      .state("last_played", &Animation::last_played_)
      .state("plays", &Animation::plays_)
      .op("play", &Animation::play_default)
      .op("play_clip", &Animation::play_named)
      .RL_OP(stop);
}
RUSHLINE_REGISTER(Animation)

void Animator::set_bool(std::string_view parameter, bool value) {
  auto it = bools_.find(parameter);
  if (it == bools_.end())
    bools_.emplace(std::string(parameter), value);
  else
    it->second = value;
}

bool Animator::get_bool(std::string_view parameter) const {
  auto it = bools_.find(parameter);
  // A parameter that was never set reads as false and is not created by asking.
  return it != bools_.end() && it->second;
}

std::vector<std::string> Animator::parameter_list() const {
  std::vector<std::string> out;
  for (const auto& [name, on] : bools_) out.push_back(name + (on ? "=true" : "=false"));
  return out;
}

void Animator::set_parameter_list(std::vector<std::string> entries) {
  // The new list replaces the old parameters; those it does not mention are gone.
  bools_.clear();
  for (const std::string& e : entries) {
    // Splitting at the last '=' lets a name contain one: "a=b=true" sets "a=b".
    const auto eq = e.rfind('=');
    if (eq == std::string::npos) {
      log::warning("animator parameter '" + e + "' is not name=true or name=false; ignored");
      continue;
    }
    // Any value but exactly "true" counts as false, so "x=yes" switches x off without a warning.
    set_bool(std::string_view(e).substr(0, eq), e.compare(eq + 1, std::string::npos, "true") == 0);
  }
}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.property("parameters", &Animator::parameter_list, &Animator::set_parameter_list);
}
RUSHLINE_REGISTER(Animator)

}  // namespace platform
