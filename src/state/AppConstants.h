/*
 * Supplies the string keys under which the level locks and the first-run marker are stored. The
 * lock code builds its keys from the level number through level_locked_key, whose result for
 * levels 1 to 15 has the same text as the matching constant, so the two spellings must change
 * together.
 */
#pragma once
// Names of the saved-progress keys that the level locks use.

#include <string>

namespace game {

struct AppConstants {
  static constexpr const char* CHECK_LEVEL_1_LOCKED = "LEVEL_1_LOCKED";
  static constexpr const char* CHECK_LEVEL_2_LOCKED = "LEVEL_2_LOCKED";
  static constexpr const char* CHECK_LEVEL_3_LOCKED = "LEVEL_3_LOCKED";
  static constexpr const char* CHECK_LEVEL_4_LOCKED = "LEVEL_4_LOCKED";
  static constexpr const char* CHECK_LEVEL_5_LOCKED = "LEVEL_5_LOCKED";
  static constexpr const char* CHECK_LEVEL_6_LOCKED = "LEVEL_6_LOCKED";
  static constexpr const char* CHECK_LEVEL_7_LOCKED = "LEVEL_7_LOCKED";
  static constexpr const char* CHECK_LEVEL_8_LOCKED = "LEVEL_8_LOCKED";
  static constexpr const char* CHECK_LEVEL_9_LOCKED = "LEVEL_9_LOCKED";
  static constexpr const char* CHECK_LEVEL_10_LOCKED = "LEVEL_10_LOCKED";
  static constexpr const char* CHECK_LEVEL_11_LOCKED = "LEVEL_11_LOCKED";
  static constexpr const char* CHECK_LEVEL_12_LOCKED = "LEVEL_12_LOCKED";
  static constexpr const char* CHECK_LEVEL_13_LOCKED = "LEVEL_13_LOCKED";
  static constexpr const char* CHECK_LEVEL_14_LOCKED = "LEVEL_14_LOCKED";
  static constexpr const char* CHECK_LEVEL_15_LOCKED = "LEVEL_15_LOCKED";
  // Reads true once the initial locks have been written.
  static constexpr const char* IS_FIRST_TIME = "first_time_lock_items";
};

// The key under which level n's lock is kept: "LEVEL_<n>_LOCKED" (no leading zeros).
inline std::string level_locked_key(int level) {
  // Level 7 gives "LEVEL_7_LOCKED". The number is not range-checked, so 16 gives a key with no
  // constant above.
  return "LEVEL_" + std::to_string(level) + "_LOCKED";
}

}  // namespace game
