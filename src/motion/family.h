#pragma once
// The motions of the tweened obstacle family and the tween-driven rotators, as one table: each
// leg says which member requests it, from which of its operations ("start" for the object's
// start), on which levels and stages, and the request itself. The members look their legs up
// here instead of carrying the values themselves.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/easing.h"
#include "platform/object.h"
#include "platform/tween.h"
#include "state/Levels.h"

namespace game::family {

// Bit n stands for level n (1 to kLevelCount).
using LevelSet = std::uint16_t;
inline constexpr LevelSet kAllLevels = 0xFFFE;

constexpr LevelSet levels(std::initializer_list<int> numbers) {
  LevelSet set = 0;
  for (int n : numbers) set = static_cast<LevelSet>(set | (1u << n));
  return set;
}
constexpr bool contains(LevelSet set, int level) {
  return is_level(level) && (set & (1u << level)) != 0;
}

inline constexpr std::string_view kStart = "start";

struct Leg {
  std::string_view member;  // the class that requests it
  std::string_view op = kStart;
  LevelSet on = kAllLevels;  // levels (`i_CurrentLevel`) it applies on
  int count = 0;             // the stage (`count`) it needs; 0: any stage
  platform::TweenKind kind = platform::TweenKind::move;
  std::uint8_t axes = 0;  // bit 0 X, bit 1 Y, bit 2 Z
  platform::Vec3 target{};
  platform::Space space = platform::Space::self;
  bool by_speed = true;  // `duration` is a speed, else seconds per pass
  float duration = 1;
  float delay = 0;
  platform::Ease ease = platform::Ease::linear;
  platform::Repeat repeat = platform::Repeat::none;
  std::string_view then = {};   // completion sent to the requesting script's object
  std::string_view moved = {};  // scene object moved, by name; empty: the one the member gives

  // Seconds of one pass from `from` (its current value of the leg's kind), the rotation target
  // adjusted as the tweening facility adjusts it.
  float pass_time(platform::Vec3 from) const;
  // The values the moved object reaches from `from`.
  platform::Vec3 resolved_target(platform::Vec3 from) const;
};

std::span<const Leg> legs();

// The first leg of `member` for `op` that applies on `level` at stage `count`, or null: a
// combination the table does not name requests nothing.
const Leg* find(std::string_view member, std::string_view op, int level, int count);

// Requests the leg's motion of `moved`; the completion goes to `requester`.
bool request(const Leg& leg, platform::Object& moved, platform::Object& requester);

}  // namespace game::family
