#include "platform/audio.h"

#include "platform/record.h"

namespace platform {

namespace {
bool audio_paused = false;

[[maybe_unused]] const bool audio_record_published = [] {
  Records::instance().add("audio", "paused", &audio_paused);
  return true;
}();
}  // namespace

void AudioSource::play() {
  playing_ = true;
  ++plays_;
}

void AudioSource::play_one_shot() { ++one_shots_; }

void AudioSource::awake() {
  if (play_on_awake) play();
}

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
  t.RL_FIELD(pitch)
      .RL_FIELD(volume)
      .RL_FIELD(loop)
      .RL_FIELD(play_on_awake)
      .property("playing", &AudioSource::playing, &AudioSource::set_playing)
      .state("plays", &AudioSource::plays_)
      .state("one_shots", &AudioSource::one_shots_)
      .RL_OP(play)
      .RL_OP(play_one_shot)
      .RL_OP(stop);
}
RUSHLINE_REGISTER(AudioSource)

bool AudioPause::paused() { return audio_paused; }

void AudioPause::set_paused(bool on) {
  if (audio_paused == on) return;
  audio_paused = on;
  world_.report(on ? "audio paused" : "audio resumed");
}

}  // namespace platform
