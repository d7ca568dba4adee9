#pragma once
// Scene events on a trigger: when a collider enters this object's trigger, event k (the k-th
// entry of event_tags, event_targets and event_operations) sends its operation, without an
// argument, to its target (this object when unset) if the entering collider's object bears the
// event's tag (any collider when the tag is empty). A level ends or goes on through these where
// no script of its own does; paired with an Animation on the same object ("play"), an event
// fires its clip's timed events after the entry.

#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace platform {

class TriggerEvents : public Behaviour {
 public:
  std::vector<std::string> event_tags;
  std::vector<ObjRef> event_targets;
  std::vector<std::string> event_operations;

  void on_trigger_enter(Collider& other) override;

  // What is wrong with the events as set (lists of different lengths, an operation its
  // receiver lacks or cannot take without an argument); empty when nothing.
  std::vector<std::string> event_problems() const;

  static void reflect(TypeBuilder<TriggerEvents>& t);

 private:
  std::size_t event_count() const;
  Object* receiver(std::size_t event) const;

  int fired_ = 0;
};

}  // namespace platform
