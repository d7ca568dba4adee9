#pragma once
// Legacy animation: an object's clips played by name. Headless, the component keeps what was
// played so that scenes and sessions can see it.

#include <string>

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

}  // namespace platform
