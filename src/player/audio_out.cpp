/*
 * Turns elapsed world time into a whole number of stereo frames, has the mixer fill a block of
 * that length, and hands the block to the WAV writer and the SDL queue. frame() works out how many
 * frames are due and send() delivers them, while the fraction left over waits in owed_ for the
 * next call. Volume and mute are loaded in the constructor, reach the mixer through apply(), and
 * are stored again by change().
 */
#include "player/audio_out.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace player {

namespace {
// The device is fed no further ahead than this, and topped up to `kLeast` when playing live.
constexpr double kMostAhead = 0.25, kLeast = 0.06;
constexpr int kBytesAFrame = 4;  // two 16-bit channels
constexpr const char* kVolumeKey = "rushline_volume";
constexpr const char* kMutedKey = "rushline_muted";

std::size_t samples_of(double seconds) {
  return static_cast<std::size_t>(seconds * kSampleRate);
}
}  // namespace

AudioOut::AudioOut(platform::World& world, const std::optional<std::filesystem::path>& wav,
                   platform::Store* settings)
    : world_(world),
      sounds_(world.service<platform::Scenes>().content_dir() / "sounds"),
      frame_(world.frame()),
      settings_(settings) {
  if (settings_) {
    volume_ = std::clamp(settings_->get_float(kVolumeKey, 1), 0.0f, 1.0f);
    muted_ = settings_->get_int(kMutedKey, 0) == 1;
  }
  apply();
  if (wav) wav_.emplace(*wav, kSampleRate);
  // On either failure below device_ stays 0, which frame(), send() and the destructor test before
  // they touch SDL.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    platform::log::warning(std::string("no sound: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) {
    platform::log::warning(std::string("no sound device (") + SDL_GetError() +
                           "): playing without sound");
    // The destructor returns early when device_ is 0, so the subsystem has to be released here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens a device paused; queued audio would not play without this.
  SDL_PauseAudioDevice(device_, 0);
}

AudioOut::~AudioOut() {
  if (wav_) wav_->finish();
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::frame(bool live) {
  // A repeated call within one world frame adds no time, though a live one can still top up the
  // device.
  if (world_.frame() != frame_) {
    frame_ = world_.frame();
    owed_ += world_.time().unscaled_delta() * kSampleRate;
  }
  auto frames = static_cast<std::size_t>(owed_);
  // With 800.6 owed, 800 are mixed now and 0.6 is carried over, so rounding never builds up into
  // drift.
  owed_ -= static_cast<double>(frames);
  if (live && device_) {
    const std::size_t queued = SDL_GetQueuedAudioSize(device_) / kBytesAFrame;
    // Both counts are unsigned, so they are compared before subtracting; a queue longer than
    // kLeast would otherwise wrap to a huge number.
    frames = std::max(frames, samples_of(kLeast) > queued ? samples_of(kLeast) - queued : 0);
  }
  if (frames) send(frames);
}

void AudioOut::send(std::size_t frames) {
  block_.clear();
  mixer_.mix(world_, frames, block_);
  if (wav_) wav_->write(block_);
  // The WAV file already has the block by now, so a full queue drops it for the device alone.
  if (!device_ || SDL_GetQueuedAudioSize(device_) / kBytesAFrame > samples_of(kMostAhead)) return;
  pcm_.resize(block_.size());
  std::transform(block_.begin(), block_.end(), pcm_.begin(), pcm16);
  SDL_QueueAudio(device_, pcm_.data(), static_cast<Uint32>(pcm_.size() * sizeof(std::int16_t)));
}

}  // namespace player

namespace player {

void AudioOut::apply() {
  mixer_.volume = muted_ ? 0.0f : volume_;
}

void AudioOut::change(Change change) {
  if (change == Change::mute) muted_ = !muted_;
  // In whole tenths, so that steps down and up meet again.
  const float tenths = std::round(volume_ * 10);
  // From 0.5 this gives (5 - 1) / 10 = 0.4, and at 0 it stays at 0.
  if (change == Change::quieter) volume_ = std::max(0.0f, tenths - 1) / 10;
  if (change == Change::louder) volume_ = std::min(10.0f, tenths + 1) / 10;
  if (change != Change::mute) muted_ = false;
  apply();
  if (!settings_) return;
  settings_->set_float(kVolumeKey, volume_);
  settings_->set_int(kMutedKey, muted_ ? 1 : 0);
}

}  // namespace player
