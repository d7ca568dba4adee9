#pragma once
// The player's best times and the ghost of each level's best run, kept in saved progress under
// keys of our own: "BEST_TIME_<n>" (an integer number of milliseconds, absent until level n's
// first win) and "GHOST_<n>" (the best run's path, see GhostPath). "SHOW_GHOST" set to 0 turns
// the ghost off. A value that is not what its key keeps is ignored with a warning, and the next
// win replaces it; nothing else in the store is touched.

#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace platform {
class Store;
class World;
}  // namespace platform

namespace game {

std::string best_time_key(int level);
std::string ghost_key(int level);
inline constexpr const char* kShowGhostKey = "SHOW_GHOST";

// Level n's best time in milliseconds; absent when there is none or when what is kept is not a
// positive whole number (warned once).
std::optional<int> best_time_ms(platform::World& world, int level);

// A time as the screens show it: "1:23.456" (minutes, seconds, milliseconds).
std::string time_text(int ms);

// The levels' best times, fastest first: what the ranking board lists.
struct LevelTime {
  int level = 0;
  int ms = 0;
};
std::vector<LevelTime> fastest_levels(platform::World& world);

// A run's path: the vehicle's world position and rotation sampled every kStep seconds of the
// level's clock from its start. Kept as text: "G1" followed by the samples in base64 (per sample
// the position in millimetres as three little-endian 32-bit integers and the rotation as four
// 16-bit components of the unit quaternion scaled by 32767).
class GhostPath {
 public:
  static constexpr float kStep = 0.1f;

  struct Pose {
    platform::Vec3 position;
    platform::Quat rotation;
  };

  void add(const Pose& pose) { poses_.push_back(pose); }
  void reserve(std::size_t poses) { poses_.reserve(poses); }
  bool empty() const { return poses_.empty(); }
  std::size_t size() const { return poses_.size(); }
  // The pose at `time` seconds after the start, between the samples around it; the last one
  // once the run is over.
  Pose at(float time) const;
  // The run's length in seconds.
  float duration() const;

  std::string encode() const;
  // The same into `text` (replacing what it held), which allocates nothing when the text has
  // room for encoded_size(size()) characters.
  void encode_into(std::string& text) const;
  static std::size_t encoded_size(std::size_t poses);
  // The path in `text`, or nothing when it is not one.
  static std::optional<GhostPath> decode(const std::string& text);

 private:
  std::vector<Pose> poses_;
};

}  // namespace game
