/*
 * Turns a collider's entry into operations sent to other objects, driven by three parallel lists.
 * The entry handler walks the complete events in list order, filters by tag, resolves the receiver
 * and sends. The problem report walks the same events without sending, so a scene can be checked
 * before anything enters the trigger.
 */
#include "platform/trigger_events.h"

#include <algorithm>

#include "platform/physics.h"
#include "platform/world.h"

namespace platform {

std::size_t TriggerEvents::event_count() const {
  // The shortest list sets the count, so indexing any of the three below it stays in range:
  // lengths 3, 2 and 3 give two events.
  return std::min({event_tags.size(), event_targets.size(), event_operations.size()});
}

Object* TriggerEvents::receiver(std::size_t event) const {
  return event_targets[event] ? event_targets[event].get() : &object();
}

void TriggerEvents::on_trigger_enter(Collider& other) {
  const std::string& tag = other.object().tag();
  for (std::size_t k = 0; k < event_count(); ++k) {
    if (!event_tags[k].empty() && event_tags[k] != tag) continue;
    Object* to = receiver(k);
    // Null means that a target was set but its object is gone; the event does not fall back to
    // this object, and later events still run.
    if (!to) {
      world().warn_once(object().path() + "#" + event_operations[k],
                        object().path() + ": the target of the trigger event " +
                            event_operations[k] + " is gone; event skipped");
      continue;
    }
    ++fired_;
    to->send(event_operations[k]);
  }
}

std::vector<std::string> TriggerEvents::event_problems() const {
  std::vector<std::string> problems;
  const std::size_t n = event_tags.size();
  // Unequal lengths are reported, yet the events that are complete are still checked below.
  if (event_targets.size() != n || event_operations.size() != n)
    problems.push_back("the event lists differ in length: event_tags " + std::to_string(n) +
                       ", event_targets " + std::to_string(event_targets.size()) +
                       ", event_operations " + std::to_string(event_operations.size()));
  for (std::size_t k = 0; k < event_count(); ++k) {
    const std::string event = "trigger event " + std::to_string(k);
    if (event_operations[k].empty()) {
      problems.push_back(event + " names no operation");
      continue;
    }
    if (std::string problem = receiver(k)->operation_problem(event_operations[k]); !problem.empty())
      problems.push_back(event + ": " + problem);
  }
  return problems;
}

void TriggerEvents::reflect(TypeBuilder<TriggerEvents>& t) {
  t.RL_FIELD(event_tags)
      .RL_FIELD(event_targets)
      .RL_FIELD(event_operations)
      .state("fired", &TriggerEvents::fired_);
}
RUSHLINE_REGISTER(TriggerEvents)

}  // namespace platform
