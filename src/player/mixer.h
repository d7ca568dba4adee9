#pragma once
// The mixer: what a player hears of the world, read from its audio data each time a block of
// samples is made. It never writes the world.
//
// - Every enabled AudioSource on an active object plays its clip (sounds.h) at its volume and
//   with its pitch as the playback rate: `play` (a rise of its play count) starts the clip from
//   its beginning, a looping clip goes round until `stop`, and each one-shot is a voice of its
//   own over whatever plays. A spatial source is heard from the active camera (view.h): full
//   within min_distance, falling as min_distance / distance beyond it, silent past
//   max_distance, panned by which side of the camera it is on.
// - The vehicle kits' own sounds, where each vehicle is: the car kit's brake hiss and tyre skid
//   at their volumes, and a knock (a splash for a vessel) at its crash volume for each crash it
//   counts; a motorbike that falls knocks too. Their engines are their AudioSources, which the
//   kits pitch and turn up and down.
// - The global audio pause covers all of the above: their level falls to nothing within the
//   block in which the pause comes on, their clips hold where they are, and carry on from
//   there when it goes off.
// - The player's own: a click for each button press, a fanfare when a level is won and a
//   falling tune when it is lost (the state record's outcome flags rising). These are the
//   screen's, not the world's, and the audio pause does not cover them.
//
// Changes of level are spread over the block, so a source turned up or down does not click.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/world.h"
#include "player/sounds.h"

namespace player {

class Mixer {
 public:
  explicit Mixer(const Sounds& sounds) : sounds_(sounds) {}

  // Appends `frames` stereo frames (left, right) of the world as it is now to `out`.
  void mix(platform::World& world, std::size_t frames, std::vector<float>& out);
  // A button press: heard as a click in the next block.
  void click();

  // The player's setting: 0 silent .. 1 full.
  float volume = 1;

 private:
  struct Voice {
    const Clip* clip = nullptr;
    double position = 0;  // in samples of the clip
    double rate = 1;
    bool loop = false;
    float gain = 1;             // of a knock or a screen sound, fixed as it starts
    float left = 0, right = 0;  // gains at the end of the last block
    float target_left = 0, target_right = 0;
    bool fresh = true;  // starts at its target level
    bool ended() const;
  };
  struct Source {
    std::uint64_t seen = 0;  // the block it was last found in
    int plays = 0, one_shots = 0;
    Voice main;
    bool main_on = false;
    std::vector<Voice> shots;
  };
  struct Kit {
    std::uint64_t seen = 0;
    int crashes = 0;
    bool fallen = false;
    Voice brake, skid;
    std::vector<Voice> knocks;
  };
  struct Listener {
    bool heard = false;  // a camera hears the world; without one every sound is in the middle
    platform::Vec3 position, right{1, 0, 0};
  };
  struct Placement {
    platform::Vec3 position;
    bool spatial = false;
    float min_distance = 5, max_distance = 300;
  };

  void visit(platform::Object& object, const Listener& listener);
  void hear_source(const platform::AudioSource& s, const Listener& listener);
  void hear_kit(platform::Object& object, std::uint64_t id, float brake, float skid, float crash,
                int crashes, bool fallen, bool vessel, const Listener& listener);
  void hear_outcome(platform::World& world);
  Voice start(const char* clip, bool loop, float gain = 1) const;
  static void aim(Voice& v, float gain, const Placement& where, const Listener& listener);
  void render(Voice& v, std::size_t frames, bool held, float* out) const;
  template <class Map>
  void forget_unseen(Map& map);

  const Sounds& sounds_;
  std::uint64_t block_ = 0;
  std::map<std::uint64_t, Source> sources_;  // by component id: a fixed order every run
  std::map<std::uint64_t, Kit> kits_;
  std::vector<Voice> screen_;  // clicks and outcome tunes
  int clicks_ = 0;
  bool won_ = false, lost_ = false, outcome_read_ = false;
  float master_ = -1;  // the volume as of the last block; -1 before the first
};

}  // namespace player
