#pragma once
// Legacy animation: an object's clips played by name. Headless, the component keeps what was
// played so that scenes and sessions can see it.
//
// Clip events: event k (the k-th entry of event_clips, event_times, event_targets and
// event_operations) sends its operation to its target (this object when unset) once its clip has
// played for its time in seconds of scaled game time. Playing a clip (again) starts its events
// afresh; stopping it, playing another clip, disabling the component or deactivating the object
// cancels those still waiting. A clip played automatically plays each time the component comes
// on (the object activated again, say), so its events fire each time.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"

namespace platform {

class Animation : public Component {
 public:
  std::string clip;  // the default clip
  bool play_automatically = false;
  std::vector<std::string> event_clips;
  std::vector<float> event_times;
  std::vector<ObjRef> event_targets;
  std::vector<std::string> event_operations;

  // Plays the default clip; false when there is none.
  bool play();
  // Plays the named clip.
  bool play(const std::string& name);
  void stop();

  bool playing() const { return playing_; }
  const std::string& last_played() const { return last_played_; }
  int plays() const { return plays_; }

  // What is wrong with the events as set (lists of different lengths, an event without a clip,
  // an operation its receiver lacks or cannot take without an argument); empty when nothing.
  std::vector<std::string> event_problems() const;

  void on_enable() override;
  void on_disable() override;
  static void reflect(TypeBuilder<Animation>& t);

 private:
  bool play_default() { return play(); }
  bool play_named(const std::string& name) { return play(name); }
  std::size_t event_count() const;
  bool event_lists_match() const;
  Object* receiver(std::size_t event) const;
  void start_events(const std::string& name);
  Routine fire_after(float time, ObjRef target, std::string operation);

  bool playing_ = false;
  std::string last_played_;
  int plays_ = 0;
};

// An animator's state machine parameters; headless, only the boolean ones the game sets.
class Animator : public Component {
 public:
  void set_bool(std::string_view parameter, bool value);
  // False for a parameter never set.
  bool get_bool(std::string_view parameter) const;

  static void reflect(TypeBuilder<Animator>& t);

 private:
  // "name=true" / "name=false" entries, as scenes write and sessions read them.
  std::vector<std::string> parameter_list() const;
  void set_parameter_list(std::vector<std::string> entries);

  std::map<std::string, bool, std::less<>> bools_;
};

}  // namespace platform
