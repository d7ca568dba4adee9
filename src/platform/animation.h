#pragma once
// Legacy animation: an object's clips played by name. Headless, the component keeps what was
// played so that scenes and sessions can see it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace platform {

class Animation : public Component {
 public:
  std::string clip;  // the default clip
  bool play_automatically = false;

  // Plays the default clip; false when there is none.
  bool play();
  // Plays the named clip.
  bool play(const std::string& name);
  void stop() { playing_ = false; }

  bool playing() const { return playing_; }
  const std::string& last_played() const { return last_played_; }
  int plays() const { return plays_; }

  void awake() override;
  static void reflect(TypeBuilder<Animation>& t);

 private:
  bool play_default() { return play(); }
  bool play_named(const std::string& name) { return play(name); }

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
