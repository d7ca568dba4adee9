#include "player/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "platform/log.h"
#include "player/wav.h"

namespace player {

namespace {

constexpr double kTau = 2 * std::numbers::pi;
using Buffer = std::vector<float>;

std::size_t samples_of(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// The same noise every run: xorshift from a fixed seed per sound.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed | 1u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// One-pole filters, cut-off in hertz.
class LowPass {
 public:
  explicit LowPass(double cutoff)
      : a_(static_cast<float>(1 - std::exp(-kTau * cutoff / kSampleRate))) {}
  float operator()(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_, y_ = 0;
};

class HighPass {
 public:
  explicit HighPass(double cutoff) : low_(cutoff) {}
  float operator()(float x) { return x - low_(x); }

 private:
  LowPass low_;
};

void normalise(Buffer& b, float peak) {
  float most = 0;
  for (float s : b) most = std::max(most, std::fabs(s));
  if (most > 0)
    for (float& s : b) s *= peak / most;
}

// Filtered noise `seconds` long that loops without a seam: the tail is faded into the head.
Buffer looping_noise(double seconds, std::uint32_t seed,
                     const std::function<float(float)>& filter) {
  const std::size_t n = samples_of(seconds), fade = n / 10;
  Noise noise(seed);
  Buffer raw(n + fade);
  for (float& s : raw) s = filter(noise.next());
  Buffer out(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    out[i] = raw[i] * t + raw[n + i] * (1 - t);
  }
  return out;
}

// Harmonic amplitudes of a periodic tone; partial k (from 1) sounds at k times the note.
using Partials = std::vector<float>;
const Partials kSine{1};
const Partials kSoft{1, 0.3f, 0.12f, 0.05f};
const Partials kSquare{1, 0, 0.33f, 0, 0.2f, 0, 0.14f};
const Partials kSaw{1, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f, 0.14f, 0.12f};

double midi(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A note added into `b` (wrapping round its end when the sound loops): a 5 ms attack, then an
// exponential decay of time constant `decay` seconds (0: held), released over 30 ms at its end.
struct Note {
  double start, length, frequency;
  float amplitude;
  const Partials* partials = &kSoft;
  double decay = 0;
};

void add_note(Buffer& b, const Note& n, bool wrap) {
  const std::size_t first = samples_of(n.start), count = samples_of(n.length + 0.03);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = wrap ? (first + i) % b.size() : first + i;
    if (at >= b.size()) break;
    const double t = static_cast<double>(i) / kSampleRate;
    double env = std::min(1.0, t / 0.005);
    if (n.decay > 0) env *= std::exp(-t / n.decay);
    if (t > n.length) env *= std::max(0.0, 1 - (t - n.length) / 0.03);
    double v = 0;
    for (std::size_t k = 0; k < n.partials->size(); ++k)
      v += (*n.partials)[k] * std::sin(kTau * n.frequency * static_cast<double>(k + 1) * t);
    b[at] += static_cast<float>(v * env * n.amplitude);
  }
}

// ---- Vehicles ----

// An engine: harmonics of `base` hertz over one second (a whole number of periods, so it loops
// cleanly) and a low rumble. Pitch plays it faster: the note follows the revs.
Buffer engine_note(double base, const Partials& partials, std::uint32_t seed) {
  Buffer b = looping_noise(1.0, seed,
                           [lp = LowPass(base * 1.5)](float x) mutable { return lp(x) * 0.5f; });
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double v = 0;
    for (std::size_t k = 0; k < partials.size(); ++k)
      v += partials[k] * std::sin(kTau * base * static_cast<double>(k + 1) * t + 0.7 * k);
    b[i] += static_cast<float>(v);
  }
  return b;
}

Buffer engine() {
  return engine_note(80, {1, 0.55f, 0.4f, 0.3f, 0.22f, 0.15f, 0.1f, 0.08f}, 11);
}

Buffer bike() {
  return engine_note(120, {1, 0.2f, 0.6f, 0.1f, 0.4f, 0.08f, 0.3f, 0.05f, 0.2f}, 12);
}

Buffer brake() {
  return looping_noise(
      1.0, 13, [hp = HighPass(3000), lp = LowPass(9000)](float x) mutable { return lp(hp(x)); });
}

// Tyres: a squeal wavering six times a second (a whole number of cycles: no seam) over hiss.
Buffer skid() {
  Buffer b =
      looping_noise(1.0, 14, [hp = HighPass(1500)](float x) mutable { return hp(x) * 0.25f; });
  double phase = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    phase += kTau * (950 + 60 * std::sin(kTau * 6 * t)) / kSampleRate;
    b[i] += static_cast<float>(std::sin(phase) + 0.3 * std::sin(2 * phase));
  }
  return b;
}

// A knock: a burst of noise, a thump and two metal clangs, all dying away.
Buffer crash() {
  Buffer b(samples_of(0.8));
  Noise noise(15);
  LowPass lp(2500);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    b[i] = static_cast<float>(lp(noise.next()) * 1.6 * std::exp(-t / 0.12) +
                              std::sin(kTau * 60 * t) * std::exp(-t / 0.08) +
                              0.3 * std::sin(kTau * 430 * t) * std::exp(-t / 0.25) +
                              0.2 * std::sin(kTau * 1170 * t) * std::exp(-t / 0.18));
  }
  return b;
}

// Water thrown up: low noise swelling in over 40 ms and falling away, a hiss of spray on top.
Buffer splash() {
  Buffer b(samples_of(1.0));
  Noise noise(16);
  LowPass low(700);
  HighPass spray(4000);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double swell = std::min(1.0, t / 0.04) * std::exp(-t / 0.3);
    const float x = noise.next();
    b[i] = static_cast<float>(low(x) * 3 * swell + spray(x) * 0.4 * std::exp(-t / 0.15));
  }
  return b;
}

// ---- Weapons ----

// The deck cannon: a crack, a boom that falls from 110 to 35 Hz, and a long rumble.
Buffer cannon() {
  Buffer b(samples_of(1.5));
  Noise noise(17);
  LowPass rumble(300), crack(6000);
  double phase = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    phase += kTau * (35 + 75 * std::exp(-t / 0.12)) / kSampleRate;
    const float x = noise.next();
    b[i] =
        static_cast<float>(std::sin(phase) * std::exp(-t / 0.35) + crack(x) * std::exp(-t / 0.025) +
                           rumble(x) * 2.5 * std::exp(-t / 0.5));
  }
  return b;
}

// ---- Screens ----

// The clock's warning: a short 1 kHz beep.
Buffer beep() {
  Buffer b(samples_of(0.2));
  add_note(b, {0, 0.16, 1000, 1, &kSoft}, false);
  return b;
}

// A button: a 4 ms tick.
Buffer click() {
  Buffer b(samples_of(0.03));
  Noise noise(18);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    b[i] =
        static_cast<float>((std::sin(kTau * 2500 * t) + 0.3 * noise.next()) * std::exp(-t / 0.004));
  }
  return b;
}

// A pickup: two notes up a fifth.
Buffer pickup() {
  Buffer b(samples_of(0.35));
  add_note(b, {0, 0.1, midi(81), 0.8f, &kSquare, 0.15}, false);
  add_note(b, {0.1, 0.2, midi(88), 0.8f, &kSquare, 0.15}, false);
  return b;
}

// A checkpoint: a small bell (inharmonic partials, long decay).
Buffer checkpoint() {
  Buffer b(samples_of(1.0));
  const Partials bell{1, 0, 0, 0, 0, 0};
  for (auto [ratio, amp] : {std::pair{1.0, 1.0f}, {2.76, 0.5f}, {5.4, 0.25f}, {8.93, 0.1f}})
    add_note(b, {0, 0.9, 880 * ratio, amp, &kSine, 0.3 / std::sqrt(ratio)}, false);
  return b;
}

// Won: a rising major arpeggio that rings on as a chord.
Buffer win() {
  Buffer b(samples_of(1.8));
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i)
    add_note(b, {i * 0.14, 1.6 - i * 0.14, midi(notes[i]), 0.5f, &kSquare, 0.6}, false);
  return b;
}

// Lost: four notes sliding down, the last one drooping.
Buffer loss() {
  Buffer b(samples_of(1.9));
  const int notes[] = {67, 66, 65, 64};
  for (int i = 0; i < 3; ++i)
    add_note(b, {i * 0.32, 0.28, midi(notes[i]), 0.5f, &kSaw, 0.5}, false);
  double phase = 0;
  for (std::size_t i = samples_of(0.96); i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate - 0.96;
    phase += kTau * midi(notes[3]) * (1 - 0.06 * t) / kSampleRate;
    const double env = std::min(1.0, t / 0.01) * std::max(0.0, 1 - t / 0.9);
    double v = 0;
    for (std::size_t k = 0; k < kSaw.size(); ++k)
      v += kSaw[k] * std::sin(phase * static_cast<double>(k + 1));
    b[i] += static_cast<float>(0.5 * v * env);
  }
  return b;
}

// ---- Music ----

// The background tune: 16 s round, eight bars at 120 beats a minute over A minor, F, C and G
// (two bars each): bass on the beats, a plucked arpeggio in eighths, a soft pad, a lead line in
// the second half, kick, snare and hats. Notes wrap round the end, so the loop has no seam.
Buffer music() {
  constexpr double beat = 0.5;
  Buffer b(samples_of(16));
  const int roots[] = {45, 41, 48, 43};  // A2 F2 C3 G2
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  for (int bar = 0; bar < 8; ++bar) {
    const int c = bar / 2;
    const double at = bar * 4 * beat;
    for (int k = 0; k < 4; ++k)
      add_note(b, {at + k * beat, beat * 0.8, midi(roots[c]), 0.45f, &kSoft, 0.4}, true);
    for (int k = 0; k < 8; ++k)
      add_note(b,
               {at + k * beat / 2, beat / 2, midi(chords[c][k % 3] + 12 * (k / 3 % 2)), 0.18f,
                &kSoft, 0.18},
               true);
    if (bar % 2 == 0)
      for (int n : chords[c]) add_note(b, {at, 8 * beat, midi(n), 0.06f, &kSine}, true);
  }
  // The lead over bars 5 to 8: (beat, length in beats, note).
  const struct {
    double beat, length;
    int note;
  } lead[] = {{16, 1, 76}, {17, 1, 74}, {18, 2, 72}, {20, 1.5, 69}, {21.5, 0.5, 72}, {22, 2, 74},
              {24, 1, 72}, {25, 1, 71}, {26, 2, 67}, {28, 1, 71},   {29, 1, 74},     {30, 2, 76}};
  for (const auto& n : lead)
    add_note(b, {n.beat * beat, n.length * beat * 0.9, midi(n.note), 0.16f, &kSquare, 0.6}, true);
  Noise noise(19);
  HighPass hat(7000);
  LowPass body(2000);
  const std::size_t beat_samples = samples_of(beat);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::size_t in_beat = i % beat_samples, beat_no = i / beat_samples;
    const double t = static_cast<double>(in_beat) / kSampleRate;
    const float x = noise.next();
    double v = 0;
    if (beat_no % 2 == 0)
      v +=
          0.5 * std::sin(kTau * (50 + 80 * std::exp(-t / 0.03)) * t) * std::exp(-t / 0.12);  // kick
    else
      v += body(x) * 0.35 * std::exp(-t / 0.08);  // snare
    const double off = t - beat / 2;              // hats on the off-beats
    if (off >= 0) v += hat(x) * 0.12 * std::exp(-off / 0.025);
    b[i] += static_cast<float>(v);
  }
  return b;
}

struct Recipe {
  const char* name;
  Buffer (*make)();
  float peak;
};

// Peaks set the sounds' loudness against each other before a source's own volume.
constexpr Recipe kRecipes[] = {
    {"engine", engine, 0.7f},
    {"bike", bike, 0.6f},
    {"brake", brake, 0.4f},
    {"skid", skid, 0.5f},
    {"crash", crash, 0.9f},
    {"splash", splash, 0.8f},
    {"cannon", cannon, 1.0f},
    {"beep", beep, 0.5f},
    {"click", click, 0.4f},
    {"pickup", pickup, 0.5f},
    {"checkpoint", checkpoint, 0.5f},
    {"win", win, 0.6f},
    {"loss", loss, 0.6f},
    {"music", music, 0.6f},
};

}  // namespace

Sounds::Sounds(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec))
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (entry.path().extension() != ".wav") continue;
      std::string error;
      if (auto samples = read_wav(entry.path(), kSampleRate, error))
        clips_.push_back({entry.path().stem().string(), std::move(*samples)});
      else
        platform::log::warning("sound " + entry.path().string() + ": " + error);
    }
  // A fixed order whatever the folder lists first: the mixer's sum is the same every run.
  std::sort(clips_.begin(), clips_.end(),
            [](const Clip& a, const Clip& b) { return a.name < b.name; });
  for (const Recipe& r : kRecipes) {
    if (find(r.name)) continue;
    Clip clip{r.name, r.make()};
    normalise(clip.samples, r.peak);
    clips_.push_back(std::move(clip));
  }
}

const Clip* Sounds::find(std::string_view name) const {
  for (const Clip& c : clips_)
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace player
