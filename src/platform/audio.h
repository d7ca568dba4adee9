#pragma once
// Sound: audio sources on scene objects and the one global audio pause.

#include <string>

#include "platform/object.h"
#include "platform/world.h"

namespace platform {

// A sound on an object. Headless: what was asked is kept so the runner and tests can read it;
// the window player mixes what the source says each frame (its clip by name, its pitch as a
// playback rate, its volume) and silences every source while the global audio pause is on.
class AudioSource : public Component {
 public:
  std::string clip;  // the sound's name among the player's sounds (docs/sound.md); "" is silent
  float pitch = 1;
  float volume = 1;
  bool loop = false;
  bool play_on_awake = false;
  // Heard where the object is from the active camera (fading with distance past min_distance,
  // silent past max_distance, panned left and right); otherwise heard as it is, in the middle.
  bool spatial = false;
  float min_distance = 5;
  float max_distance = 300;

  bool playing() const { return playing_; }
  // Starts the clip from its beginning.
  void play();
  // Plays the clip once over whatever is playing; it does not make the source "playing".
  void play_one_shot();
  void stop() { playing_ = false; }
  int plays() const { return plays_; }
  int one_shots() const { return one_shots_; }

  void awake() override;
  static void reflect(TypeBuilder<AudioSource>& t);

 private:
  void set_playing(bool on) { playing_ = on; }
  bool playing_ = false;
  int plays_ = 0;
  int one_shots_ = 0;
};

// The global audio pause: one switch for the whole run (record "audio", field "paused"),
// changed through the world so that every change is told.
class AudioPause : public Service {
 public:
  explicit AudioPause(World& world) : world_(world) {}

  bool paused() const { return paused_; }
  // Reports "audio paused" / "audio resumed" when the switch actually changes.
  void set_paused(bool on);

 private:
  World& world_;
  bool paused_ = false;
};

}  // namespace platform
