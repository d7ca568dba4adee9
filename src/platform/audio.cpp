/*
 * Keeps the playback state of sound sources and the run's single pause switch, which is also
 * published as a record. Pausing leaves each source's own playing flag alone.
 */
#include "platform/audio.h"

#include "platform/record.h"

namespace platform {

namespace {
// Written through set_paused, so that a script setting the record is told like the game.
[[maybe_unused]] const bool audio_record_published = [] {
  // Runs during static initialisation, before main, so the accessors receive their world as an
  // argument when called.
  Records::instance().add(
      "audio", "paused", [](World& w) { return w.service<AudioPause>().paused(); },
      [](World& w, bool on) { w.service<AudioPause>().set_paused(on); });
  return true;
}();
}  // namespace

void AudioSource::play() {
  playing_ = true;
  ++plays_;
}

void AudioSource::play_one_shot() {
  ++one_shots_;
}

void AudioSource::awake() {
  if (play_on_awake) play();
}

// Writing "playing" goes through set_playing, which flips the flag without adding to plays_ as the
// play operation does.
void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.RL_FIELD(clip)
      .RL_FIELD(pitch)
      .RL_FIELD(volume)
      .RL_FIELD(loop)
      .RL_FIELD(play_on_awake)
      .RL_FIELD(spatial)
      .RL_FIELD(min_distance)
      .RL_FIELD(max_distance)
      .property("playing", &AudioSource::playing, &AudioSource::set_playing)
      .state("plays", &AudioSource::plays_)
      .state("one_shots", &AudioSource::one_shots_)
      .RL_OP(play)
      .RL_OP(play_one_shot)
      .RL_OP(stop);
}
RUSHLINE_REGISTER(AudioSource)

void AudioPause::set_paused(bool on) {
  // Setting the same value again reports nothing.
  if (paused_ == on) return;
  paused_ = on;
  world_.report(on ? "audio paused" : "audio resumed");
}

}  // namespace platform
