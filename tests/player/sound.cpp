// What a player hears, measured on the WAV file `rushline play --audio-out` writes of a session
// (SDL's dummy sound driver: no speaker needed). Runs under xvfb-run, as the window needs a
// display; the sessions are in tests/player/sound/. The mixer's placement and pause are also
// checked in-process on a small world of their own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/store.h"
#include "player/audio_out.h"
#include "player/mixer.h"
#include "player/sounds.h"
#include "player/wav.h"

namespace {

namespace fs = std::filesystem;
using player::kSampleRate;

constexpr double kFrame = 1.0 / 60;  // the sessions' frame time

// A 16-bit stereo WAV as the mixer wrote it, as the mean of its two channels.
struct Wav {
  std::vector<float> left, right;

  std::size_t at(double seconds) const {
    return std::min(left.size(), static_cast<std::size_t>(std::lround(seconds * kSampleRate)));
  }
  float mono(std::size_t i) const { return (left[i] + right[i]) / 2; }
  // Loudness over [from, to) seconds in dB of full scale (-200 for digital silence).
  double rms_db(double from, double to) const {
    double sum = 0;
    const std::size_t a = at(from), b = at(to);
    for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(mono(i)) * mono(i);
    const double rms = b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
    return rms > 1e-10 ? 20 * std::log10(rms) : -200;
  }
  // The strongest frequency between `low` and `high` Hz over [from, to), to the nearest hertz.
  int dominant_hz(double from, double to, int low, int high) const {
    const std::size_t a = at(from), b = at(to);
    int best = low;
    double most = -1;
    for (int f = low; f <= high; ++f) {
      const double w = 2 * std::numbers::pi * f / kSampleRate;
      double re = 0, im = 0;
      for (std::size_t i = a; i < b; ++i) {
        re += mono(i) * std::cos(w * static_cast<double>(i));
        im += mono(i) * std::sin(w * static_cast<double>(i));
      }
      if (re * re + im * im > most) most = re * re + im * im, best = f;
    }
    return best;
  }
};

std::vector<char> bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Wav read_wav(const fs::path& file) {
  const std::vector<char> b = bytes_of(file);
  Wav w;
  if (b.size() < 44) return w;
  auto sample = [&](std::size_t at) {
    const auto lo = static_cast<std::uint8_t>(b[at]), hi = static_cast<std::uint8_t>(b[at + 1]);
    return static_cast<float>(static_cast<std::int16_t>(lo | hi << 8)) / 32768.0f;
  };
  for (std::size_t at = 44; at + 3 < b.size(); at += 4) {
    w.left.push_back(sample(at));
    w.right.push_back(sample(at + 2));
  }
  return w;
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ =
        fs::temp_directory_path() / ("rushline-sound-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays a session of tests/player/sound offscreen, its sound into `wav`; the exit status.
  int play(const std::string& session, int frames, const fs::path& wav,
           const std::string& driver = "dummy") {
    const fs::path session_file = fs::path(RUSHLINE_TESTS_DIR) / "player" / "sound" / session;
    const std::string command =
        "SDL_AUDIODRIVER=" + driver + " " + RUSHLINE_BINARY + " play --store " +
        (dir_ / (wav.stem().string() + ".db")).string() + " --session " + session_file.string() +
        " --frames " + std::to_string(frames) + " --screenshot " + (dir_ / "last.png").string() +
        " --audio-out " + wav.string() + " >/dev/null 2>" + (dir_ / "stderr.txt").string();
    return std::system(command.c_str());
  }
  Wav heard(const std::string& session, int frames) {
    const fs::path wav = dir_ / "heard.wav";
    EXPECT_EQ(play(session, frames, wav), 0) << session;
    Wav w = read_wav(wav);
    EXPECT_EQ(w.left.size(), static_cast<std::size_t>(frames) * kSampleRate / 60) << session;
    return w;
  }
  std::string stderr_text() const {
    const std::vector<char> b = bytes_of(dir_ / "stderr.txt");
    return {b.begin(), b.end()};
  }

  fs::path dir_;
};

TEST_F(Sound, TheTrucksEngineIsHeardAndItsNoteClimbsWithSpeed) {
  const Wav w = heard("drive.session", 300);
  EXPECT_GT(w.rms_db(4, 5), -30);
  const int pulling_away = w.dominant_hz(0, 0.25, 30, 400);
  const int at_speed = w.dominant_hz(4, 5, 30, 400);
  EXPECT_GT(at_speed, pulling_away * 1.4) << pulling_away << " Hz, then " << at_speed << " Hz";
}

TEST_F(Sound, ThePauseDialogSilencesEverythingWithinATenthOfASecond) {
  const Wav w = heard("pause.session", 240);
  const double pressed = 180 * kFrame;
  EXPECT_GT(w.rms_db(pressed - 1, pressed), -40);  // engine and music, before
  EXPECT_LT(w.rms_db(pressed + 0.1, 4), -60);
}

TEST_F(Sound, TheCannonsShotStandsOutAsATransient) {
  const Wav w = heard("cannon.session", 180);
  const double fired = 120 * kFrame;
  const double before = w.rms_db(fired - 0.5, fired), shot = w.rms_db(fired, fired + 0.05);
  EXPECT_GT(shot, -20);
  EXPECT_GT(shot, before + 20) << before << " dB, then " << shot << " dB";
  EXPECT_LT(w.rms_db(fired + 1.5, 3), shot - 20);  // and dies away
}

TEST_F(Sound, TheCannonSetSilencesTheVesselAndTheShipSetGivesHerEngineBack) {
  const Wav w = heard("ship_set.session", 360);
  const double cannon = 180 * kFrame, ship = 300 * kFrame;
  EXPECT_GT(w.rms_db(cannon - 0.5, cannon), -45);
  EXPECT_LT(w.rms_db(cannon + 0.1, ship), -60);
  EXPECT_GT(w.rms_db(ship + 0.1, 6), -30);
}

// The keeper's music, heard alone in the menu, is the tune from where it began: after the menu
// loads again it matches the clip carried on, not the clip from its start.
TEST_F(Sound, TheKeepersTunePlaysOnAcrossALoadOfTheMenu) {
  const Wav w = heard("music.session", 240);
  const player::Sounds sounds;
  const std::vector<float>& tune = sounds.find("music")->samples;
  const std::size_t load = w.at(100 * kFrame), from = w.at(1.8), to = w.at(4);
  auto likeness = [&](std::size_t offset) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = from; i < to; ++i) {
      const double x = w.mono(i), y = tune[(i - offset) % tune.size()];
      xy += x * y, xx += x * x, yy += y * y;
    }
    return xy / std::sqrt(xx * yy + 1e-20);
  };
  EXPECT_GT(w.rms_db(1.8, 4), -40);
  EXPECT_GT(likeness(0), 0.99);
  EXPECT_LT(likeness(load), 0.5);
}

// A session sounds the same every time, and as much without a sound device (a warning, not a
// failure) as with one.
TEST_F(Sound, ASessionSoundsTheSameEveryTimeWithOrWithoutADevice) {
  const fs::path with = dir_ / "with.wav", without = dir_ / "without.wav";
  ASSERT_EQ(play("cannon.session", 150, with), 0);
  ASSERT_EQ(play("cannon.session", 150, without, "no-such-driver"), 0);
  EXPECT_NE(stderr_text().find("warning: no sound"), std::string::npos) << stderr_text();
  const std::vector<char> a = bytes_of(with), b = bytes_of(without);
  EXPECT_GT(a.size(), 44u);
  EXPECT_TRUE(a == b);
}

// ---- The mixer on a world of its own ----

class Mixing : public ::testing::Test {
 protected:
  Mixing() {
    world.create("Eye").add<platform::Camera>();  // at the origin, looking along +Z
    horn.clip = "engine";
    horn.loop = true;
    horn.play();
  }
  // The next block of `frames` stereo frames.
  std::vector<float> block(std::size_t frames = 4800) {
    std::vector<float> out;
    mixer.mix(world, frames, out);
    return out;
  }
  static double rms(const std::vector<float>& stereo, int channel) {
    double sum = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2)
      sum += static_cast<double>(stereo[i]) * stereo[i];
    return std::sqrt(sum / static_cast<double>(stereo.size() / 2));
  }

  platform::World world;
  platform::AudioSource& horn = world.create("Horn").add<platform::AudioSource>();
  player::Sounds sounds;
  player::Mixer mixer{sounds};
};

// A spatial source, heard from the camera: full within its near distance, fading as near /
// distance beyond it, silent past its far distance, louder on the side it is on.
TEST_F(Mixing, ASpatialSourceIsPannedAndFadesWithDistance) {
  horn.spatial = true;
  horn.min_distance = 5;
  horn.max_distance = 300;
  auto heard = [&](platform::Vec3 at) {
    horn.object().transform().set_position(at);
    block();  // the level eases to the new place over one block
    const std::vector<float> out = block();
    return std::pair{rms(out, 0), rms(out, 1)};
  };
  const auto [near_left, near_right] = heard({0, 0, 5});
  EXPECT_NEAR(near_left, near_right, 1e-6);
  const auto [far_left, far_right] = heard({0, 0, 40});
  EXPECT_NEAR(far_left / near_left, 5.0 / 40, 0.01);
  const auto [right_left, right_right] = heard({20, 0, 0});
  EXPECT_NEAR(right_right / right_left, 5, 0.05);  // the far ear hears a fifth
  const auto [left_left, left_right] = heard({-20, 0, 0});
  EXPECT_NEAR(left_left / left_right, 5, 0.05);
  const auto [gone_left, gone_right] = heard({0, 0, 400});
  EXPECT_EQ(gone_left + gone_right, 0);
}

// The audio pause holds a clip where it is: off again, it carries on from there, neither from
// the start nor from where it would be had it played on.
TEST_F(Mixing, TheAudioPauseHoldsAClipWhereItIs) {
  const std::vector<float>& clip = sounds.find("engine")->samples;
  auto& pause = world.service<platform::AudioPause>();
  const std::size_t n = 1000;
  block(n);
  pause.set_paused(true);
  block(n);  // falls silent over this block, still moving
  const std::vector<float> held = block(n);
  EXPECT_EQ(rms(held, 0) + rms(held, 1), 0);
  pause.set_paused(false);
  block(n);  // comes back over this block
  const std::vector<float> after = block(n);
  for (std::size_t i = 0; i < n; i += 97) EXPECT_NEAR(after[2 * i], clip[3 * n + i], 1e-6) << i;
}

// A WAV file in the sounds folder stands in for the sound of its name, or adds one; a file
// that is no sound is told and left out, the made sound kept.
TEST_F(Sound, ASoundFileReplacesTheMadeSoundOfItsName) {
  const fs::path folder = dir_ / "sounds";
  fs::create_directories(folder);
  {
    player::WavWriter engine(folder / "engine.wav", 24000);  // half the mixer's rate
    const std::vector<float> ramp{0, 0, 0.5f, 0.5f, 1, 1};   // left, right
    engine.write(ramp);
    player::WavWriter horn(folder / "horn.wav", kSampleRate);
    horn.write(ramp);
  }
  std::ofstream(folder / "beep.wav") << "not a sound";
  player::WavWriter(folder / "click.wav", kSampleRate).finish();  // no samples
  const player::Sounds made, read(folder);
  const player::Clip* engine = read.find("engine");
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(engine->samples.size(), 6u);  // read at twice its rate
  EXPECT_NEAR(engine->samples[1], 0.25f, 1e-3f);
  EXPECT_NEAR(engine->samples[4], 1.0f, 1e-3f);
  ASSERT_NE(read.find("horn"), nullptr);
  EXPECT_EQ(read.find("horn")->samples.size(), 3u);
  EXPECT_EQ(read.find("beep")->samples, made.find("beep")->samples);
  EXPECT_EQ(read.find("click")->samples, made.find("click")->samples);
  EXPECT_EQ(read.all().size(), made.all().size() + 1);
}

// The window, played live, sends the mix to the sound device: SDL's disk driver stands in for
// a speaker and keeps the pace of one.
TEST_F(Sound, TheWindowIsHeardOnItsSoundDevice) {
  const fs::path device = dir_ / "device.raw";
  const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + device.string() + " " +
                              RUSHLINE_BINARY + " play --frames 45 --store " +
                              (dir_ / "live.db").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<char> raw = bytes_of(device);
  ASSERT_GT(raw.size(), 4u * kSampleRate / 2);  // at least half a second reached it
  double sum = 0;
  for (std::size_t at = 0; at + 1 < raw.size(); at += 2) {
    const auto lo = static_cast<std::uint8_t>(raw[at]), hi = static_cast<std::uint8_t>(raw[at + 1]);
    const double v = static_cast<std::int16_t>(lo | hi << 8) / 32768.0;
    sum += v * v;
  }
  EXPECT_GT(20 * std::log10(std::sqrt(sum / static_cast<double>(raw.size() / 2))), -40);
}

// The player's volume is kept in saved progress under its own keys, and muting silences the mix.
TEST_F(Sound, TheVolumeSettingIsKeptAcrossRuns) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path file = dir_ / "settings.db";
  {
    platform::Store store(file);
    platform::World world;
    player::AudioOut audio(world, std::nullopt, &store);
    EXPECT_FLOAT_EQ(audio.volume(), 1);
    for (int i = 0; i < 3; ++i) audio.change(player::AudioOut::Change::quieter);
    audio.change(player::AudioOut::Change::mute);
    EXPECT_FLOAT_EQ(audio.mixer().volume, 0);
  }
  platform::Store store(file);
  EXPECT_NEAR(store.get_float("rushline_volume"), 0.7f, 1e-6f);
  platform::World world;
  player::AudioOut audio(world, std::nullopt, &store);
  EXPECT_TRUE(audio.muted());
  audio.change(player::AudioOut::Change::louder);  // turning it up unmutes
  EXPECT_NEAR(audio.mixer().volume, 0.8f, 1e-6f);
  EXPECT_EQ(store.get_int("rushline_muted"), 0);
}

}  // namespace
