/*
 * Reads best times out of saved progress, and turns a sampled run into ghost text and back.
 * Encoding quantises the poses one by one and streams their bytes through a base64 writer straight
 * into the caller's string. Decoding checks the prefix, unpacks the bytes and rebuilds the poses,
 * giving up on the whole text at the first mismatch. Both directions share the prefix, sample size
 * and alphabet, so a layout change must reach both.
 */
#include "state/BestTimes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/store.h"
#include "platform/world.h"
#include "state/Levels.h"

namespace game {

using platform::Quat;
using platform::Vec3;

namespace {

constexpr std::string_view kGhostVersion = "G1";
// Three 4-byte coordinates and four 2-byte rotation components, 20 bytes in all. The fixed offsets
// in decode, with the rotation at byte 12, depend on this layout.
constexpr std::size_t kSampleBytes = 3 * 4 + 4 * 2;
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends bytes to a text in base64 as they come, three bytes to four characters, with no
// buffer of its own: the text's room is all it needs.
class Base64Writer {
 public:
  explicit Base64Writer(std::string& out) : out_(out) {}
  void put(std::uint8_t byte) {
    group_ = (group_ << 8) | byte;
    if (++held_ < 3) return;
    emit(4);
    group_ = 0;
    held_ = 0;
  }
  // Pads the last group: one byte left makes "xx==", two make "xxx=".
  void finish() {
    // Call once, after the last byte: the group is not cleared here, so a later put would mix with
    // it.
    if (held_ == 0) return;
    const int held = held_;
    // Moves the held bytes to the top of the 24 bits, where emit expects them. A lone 0xFF becomes
    // 0xFF0000 and is written as "/w==".
    for (int i = held; i < 3; ++i) group_ <<= 8;
    emit(held + 1);
    out_.append(static_cast<std::size_t>(3 - held), '=');
  }

 private:
  void emit(int chars) {
    // Takes six bits at a time from the top, with shifts of 18, 12, 6 and 0.
    for (int k = 0; k < chars; ++k) out_ += kBase64[(group_ >> (18 - 6 * k)) & 63];
  }
  std::string& out_;
  std::uint32_t group_ = 0;
  int held_ = 0;
};

// Strict: a stray character, a length that is no multiple of four or misplaced padding yields
// nothing. Empty text is valid and yields no bytes, so decode tests for that itself.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> value;
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64[i])] = i;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t n = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      const bool last_group = i + 4 == text.size();
      // Padding counts only in the last two places of the last group; an '=' elsewhere falls
      // through to the table, where it is -1 and refused.
      if (c == '=' && last_group && k >= 2) {
        ++padding;
        n <<= 6;
        continue;
      }
      if (padding) return std::nullopt;  // data after padding
      const int v = value[static_cast<unsigned char>(c)];
      if (v < 0) return std::nullopt;
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    // One '=' leaves two real bytes in the group, two leave one.
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

// Low byte first, whatever the machine's own byte order. Negative numbers arrive as two's
// complement, so the reader must cast what take returns to the signed type of the same width.
void put(Base64Writer& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t take(const std::uint8_t* in, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return v;
}

// Rounds to the nearest millimetre; 32 bits reach about 2,147 km either side of the origin.
std::int32_t millimetres(float metres) {
  return static_cast<std::int32_t>(std::lround(metres * 1000.0f));
}

// The clamp keeps a component that rounding pushed just past 1 within 16 bits.
std::int16_t unit(float component) {
  return static_cast<std::int16_t>(std::lround(std::clamp(component, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

std::string best_time_key(int level) {
  return "BEST_TIME_" + std::to_string(level);
}

std::string ghost_key(int level) {
  return "GHOST_" + std::to_string(level);
}

std::optional<int> best_time_ms(platform::World& world, int level) {
  platform::Store& store = world.service<platform::Prefs>().store();
  const std::string key = best_time_key(level);
  const platform::Value kept = store.get(key);
  if (kept.empty()) return std::nullopt;
  if (const int* ms = kept.as<int>(); ms && *ms > 0) return *ms;
  world.warn_once(key, "saved progress: " + key + " holds " + platform::describe_stored(kept) +
                           ", not a time in milliseconds; the next win of level " +
                           std::to_string(level) + " replaces it");
  return std::nullopt;
}

std::string time_text(int ms) {
  char text[32];
  // Minutes are not folded into hours: 83456 gives "1:23.456" and 3600000 gives "60:00.000".
  std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

std::vector<LevelTime> fastest_levels(platform::World& world) {
  std::vector<LevelTime> times;
  for (int level = 1; level <= kLevelCount; ++level)
    if (auto ms = best_time_ms(world, level)) times.push_back({level, *ms});
  // The list was gathered in level order, so a stable sort puts the lower level first when two
  // times are equal.
  std::stable_sort(times.begin(), times.end(),
                   [](const LevelTime& a, const LevelTime& b) { return a.ms < b.ms; });
  return times;
}

// Interpolates between neighbouring samples: 0.25 s is step 2.5, halfway from pose 2 to pose 3. An
// empty path gives a default pose.
GhostPath::Pose GhostPath::at(float time) const {
  if (poses_.empty()) return {};
  // A negative time is held at the start, since converting a negative step to an unsigned index
  // would be undefined.
  const float step = std::max(time, 0.0f) / kStep;
  const std::size_t i = static_cast<std::size_t>(step);
  if (i + 1 >= poses_.size()) return poses_.back();
  const float t = step - static_cast<float>(i);
  const Pose& a = poses_[i];
  const Pose& b = poses_[i + 1];
  return {a.position + (b.position - a.position) * t, platform::slerp(a.rotation, b.rotation, t)};
}

float GhostPath::duration() const {
  // The samples mark the ends of the steps, so 31 poses span 30 steps, or 3 seconds.
  return poses_.empty() ? 0 : static_cast<float>(poses_.size() - 1) * kStep;
}

std::string GhostPath::encode() const {
  std::string text;
  text.reserve(encoded_size(poses_.size()));
  encode_into(text);
  return text;
}

std::size_t GhostPath::encoded_size(std::size_t poses) {
  // Rounds up to whole groups of three bytes: one pose is 20 bytes, 7 groups, 28 characters, and
  // 30 with the prefix.
  return kGhostVersion.size() + (poses * kSampleBytes + 2) / 3 * 4;
}

void GhostPath::encode_into(std::string& text) const {
  text.assign(kGhostVersion);
  Base64Writer out(text);
  for (const Pose& p : poses_) {
    for (float c : {p.position.x, p.position.y, p.position.z})
      put(out, static_cast<std::uint32_t>(millimetres(c)), 4);
    // Unit length keeps the components within -1 to 1, the range that unit can store.
    const Quat q = p.rotation.normalized();
    for (float c : {q.x, q.y, q.z, q.w}) put(out, static_cast<std::uint16_t>(unit(c)), 2);
  }
  out.finish();
}

std::optional<GhostPath> GhostPath::decode(const std::string& text) {
  if (!text.starts_with(kGhostVersion)) return std::nullopt;
  const auto bytes = from_base64(std::string_view(text).substr(kGhostVersion.size()));
  // A remainder means that the text was cut inside a sample or is laid out differently.
  if (!bytes || bytes->empty() || bytes->size() % kSampleBytes != 0) return std::nullopt;
  GhostPath path;
  for (std::size_t at = 0; at < bytes->size(); at += kSampleBytes) {
    const std::uint8_t* s = bytes->data() + at;
    Vec3 position;
    for (int k = 0; k < 3; ++k)
      position[k] = static_cast<float>(static_cast<std::int32_t>(take(s + 4 * k, 4))) / 1000.0f;
    float q[4];
    for (int k = 0; k < 4; ++k)
      q[k] = static_cast<float>(static_cast<std::int16_t>(take(s + 12 + 2 * k, 2))) / 32767.0f;
    const Quat rotation{q[0], q[1], q[2], q[3]};
    // Quantising barely moves a unit quaternion's squared length from 1, so less than half cannot
    // come from encode; the test also keeps a zero quaternion away from normalized.
    if (dot(rotation, rotation) < 0.5f) return std::nullopt;  // not a rotation
    path.add({position, rotation.normalized()});
  }
  return path;
}

}  // namespace game
