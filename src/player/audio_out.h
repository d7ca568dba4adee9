#pragma once
// What the player hears, made each frame: the mixer's block for the time the frame took, sent to
// the sound device (SDL's audio, when it opens) and written to a WAV file (`--audio-out`).
//
// The blocks follow the world's unscaled clock, so a run stepped by the fixed frame time (a
// session, `--frames`) gives the same samples every time, device or not. Playing live, the
// device is kept a few blocks ahead: a slow frame makes the mixer run on rather than leave a
// gap. Without a device the run goes on silently, with one warning.
//
// The player's own setting, kept in saved progress under keys of the player's (never the
// game's): "rushline_volume" (0 to 1, in tenths) and "rushline_muted" (1 or 0). In the window,
// F9 mutes and unmutes, F10 turns the sound down and F11 up.

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "player/mixer.h"
#include "player/sounds.h"
#include "player/wav.h"

namespace platform {
class Store;
}

namespace player {

class AudioOut {
 public:
  AudioOut(platform::World& world, const std::optional<std::filesystem::path>& wav,
           platform::Store* settings = nullptr);
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // False when the WAV file named cannot be written.
  bool ok() const { return !wav_ || wav_->ok(); }
  bool has_device() const { return device_ != 0; }
  // After each world frame: mixes the time it took. `live`: a person is listening now.
  void frame(bool live);
  Mixer& mixer() { return mixer_; }

  enum class Change { mute, quieter, louder };
  // Changes the setting and keeps it in saved progress.
  void change(Change change);
  float volume() const { return volume_; }
  bool muted() const { return muted_; }

 private:
  void send(std::size_t frames);
  void apply();

  platform::World& world_;
  Sounds sounds_;  // from the content's sounds/ folder, or made
  Mixer mixer_{sounds_};
  std::optional<WavWriter> wav_;
  SDL_AudioDeviceID device_ = 0;
  std::uint64_t frame_ = 0;  // the world frame last mixed
  double owed_ = 0;          // samples of world time not mixed yet
  std::vector<float> block_;
  std::vector<std::int16_t> pcm_;
  platform::Store* settings_;
  float volume_ = 1;
  bool muted_ = false;
};

}  // namespace player
