/*
 * Records which clip an object was asked to play and runs that clip's timed events, and keeps an
 * animator's boolean parameters. Both forms of play end in the named one, which drops the routines
 * still waiting and starts one routine per matching event; each sleeps for its event's time and
 * then sends the operation. Stopping or disabling cancels them through the same stop_routines
 * call, so this component's routines must be nothing but clip events.
 */
#include "platform/animation.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/world.h"

namespace platform {

bool Animation::play() {
  if (clip.empty()) {
    world().warn_once(object().path() + "#clip",
                      object().path() + " has no default animation clip; nothing played");
    return false;
  }
  return play(clip);
}

bool Animation::play(const std::string& name) {
  world().stop_routines(*this);  // the clip playing before is left, with its waiting events
  playing_ = true;
  last_played_ = name;
  ++plays_;
  start_events(name);
  return true;
}

// Only the flag and the waiting events go; last_played_ and plays_ keep their values for whoever
// reads the state afterwards.
void Animation::stop() {
  world().stop_routines(*this);
  playing_ = false;
}

// The empty check comes first so that a component without a default clip comes on quietly instead
// of raising the warning in play.
void Animation::on_enable() {
  if (play_automatically && !clip.empty()) play();
}

void Animation::on_disable() {
  stop();
}

// The shortest list decides, so an index below this count is valid in all four. Sizes 3, 3, 2 and
// 3 give 2, and the third event is ignored.
std::size_t Animation::event_count() const {
  return std::min(
      {event_clips.size(), event_times.size(), event_targets.size(), event_operations.size()});
}

bool Animation::event_lists_match() const {
  const std::size_t n = event_clips.size();
  return event_times.size() == n && event_targets.size() == n && event_operations.size() == n;
}

// The index must be below event_count(), as nothing is checked here.
Object* Animation::receiver(std::size_t event) const {
  return event_targets[event] ? event_targets[event].get() : &object();
}

void Animation::start_events(const std::string& name) {
  // A clip does not run on an inactive object or a disabled component: its events wait for the
  // next play.
  if (!enabled() || !object().active_in_hierarchy()) return;
  const std::size_t count = event_count();
  if (!event_lists_match())
    world().warn_once(object().path() + "#events",
                      object().path() +
                          ": the animation's event lists differ in length; only the "
                          "first " +
                          std::to_string(count) + " events fire");
  for (std::size_t k = 0; k < count; ++k)
    if (event_clips[k] == name)
      world().start_routine(*this,
                            fire_after(event_times[k], event_targets[k], event_operations[k]));
}

// The target and operation are taken by value because they must live in the coroutine's frame
// across the wait; references into the event lists could dangle if the lists changed meanwhile.
Routine Animation::fire_after(float time, ObjRef target, std::string operation) {
  // Noted before the wait: afterwards a target that has gone would look the same as one never set,
  // and the operation would go to this object instead of being skipped.
  const bool aimed = static_cast<bool>(target);
  co_await seconds(time);
  Object* to = aimed ? target.get() : &object();
  if (!to) {
    world().warn_once(object().path() + "#" + operation,
                      object().path() + ": the target of the animation event " + operation +
                          " is gone; event skipped");
    co_return;
  }
  to->send(operation);
}

std::vector<std::string> Animation::event_problems() const {
  std::vector<std::string> problems;
  const std::size_t count = event_count();
  if (!event_lists_match())
    problems.push_back("the event lists differ in length: event_clips " +
                       std::to_string(event_clips.size()) + ", event_times " +
                       std::to_string(event_times.size()) + ", event_targets " +
                       std::to_string(event_targets.size()) + ", event_operations " +
                       std::to_string(event_operations.size()));
  for (std::size_t k = 0; k < count; ++k) {
    const std::string event = "event " + std::to_string(k);
    if (event_clips[k].empty()) problems.push_back(event + " names no clip");
    if (event_times[k] < 0) problems.push_back(event + " comes before its clip starts");
    const std::string& name = event_operations[k];
    if (name.empty()) {
      problems.push_back(event + " names no operation");
      // Without a name there is no operation to ask the receiver about.
      continue;
    }
    if (std::string problem = receiver(k)->operation_problem(name); !problem.empty())
      problems.push_back(event + ": " + problem);
  }
  return problems;
}

// play is overloaded, so play_default and play_named give each form a member of its own to
// register.
void Animation::reflect(TypeBuilder<Animation>& t) {
  t.RL_FIELD(clip)
      .RL_FIELD(play_automatically)
      .RL_FIELD(event_clips)
      .RL_FIELD(event_times)
      .RL_FIELD(event_targets)
      .RL_FIELD(event_operations)
      .state("playing", &Animation::playing_)
      .state("last_played", &Animation::last_played_)
      .state("plays", &Animation::plays_)
      .op("play", &Animation::play_default)
      .op("play_clip", &Animation::play_named)
      .RL_OP(stop);
}
RUSHLINE_REGISTER(Animation)

void Animator::set_bool(std::string_view parameter, bool value) {
  // The map's transparent comparator lets a string_view be looked up directly; a std::string is
  // built only when a parameter is first set.
  auto it = bools_.find(parameter);
  if (it == bools_.end())
    bools_.emplace(std::string(parameter), value);
  else
    it->second = value;
}

bool Animator::get_bool(std::string_view parameter) const {
  auto it = bools_.find(parameter);
  return it != bools_.end() && it->second;
}

std::vector<std::string> Animator::parameter_list() const {
  std::vector<std::string> out;
  for (const auto& [name, on] : bools_) out.push_back(name + (on ? "=true" : "=false"));
  return out;
}

// Replaces the whole set rather than merging into it. When a name is repeated, the later entry
// wins.
void Animator::set_parameter_list(std::vector<std::string> entries) {
  bools_.clear();
  for (const std::string& e : entries) {
    // Splits at the last '=', so a name may itself contain one: "a=b=true" sets "a=b" to true.
    const auto eq = e.rfind('=');
    if (eq == std::string::npos) {
      log::warning("animator parameter '" + e + "' is not name=true or name=false; ignored");
      continue;
    }
    set_bool(std::string_view(e).substr(0, eq), e.compare(eq + 1, std::string::npos, "true") == 0);
  }
}

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.property("parameters", &Animator::parameter_list, &Animator::set_parameter_list);
}
RUSHLINE_REGISTER(Animator)

}  // namespace platform
