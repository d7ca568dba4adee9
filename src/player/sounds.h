#pragma once
// The game's sounds, made here when the player starts: no sound file is shipped. Each is
// synthesised from a few lines of arithmetic (harmonics, filtered noise, envelopes) with a fixed
// noise seed, so every run hears the same samples. A designer replaces one, or adds another,
// with a WAV file of its name in the content's sounds/ folder. An AudioSource names one by its
// `clip`; docs/sound.md lists them and what each is made of.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace player {

inline constexpr int kSampleRate = 48000;

// One sound: mono samples at kSampleRate, about -1..1. A looping clip ends where it begins, so
// playing it round again has no seam.
struct Clip {
  std::string name;
  std::vector<float> samples;
};

class Sounds {
 public:
  // Makes every sound (a few tens of milliseconds), or reads it from `folder`/NAME.wav when
  // there is one; any other WAV file there is a sound by its name too. A file that cannot be
  // read is told (a warning) and left out.
  explicit Sounds(const std::filesystem::path& folder = {});
  // The sound of that name, or null.
  const Clip* find(std::string_view name) const;
  std::span<const Clip> all() const { return clips_; }

 private:
  std::vector<Clip> clips_;
};

}  // namespace player
