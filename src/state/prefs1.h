#pragma once
// Jet-ski and second-world locks in saved progress (1 = locked, 0 = available), for scene
// buttons to call.

#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace game {

class prefs1 : public platform::Behaviour {
 public:
  static constexpr const char* JETSKI1 = "JETSKI1";
  static constexpr const char* JETSKI2 = "JETSKI2";
  static constexpr const char* JETSKI3 = "JETSKI3";
  static constexpr const char* JETSKI4 = "JETSKI4";
  static constexpr const char* JETSKI5 = "JETSKI5";
  static constexpr const char* WORLD2 = "WORLD22";

  prefs1();

  // The keys of jet skis 1 to 5, in order.
  std::vector<std::string> JETS;

  void setFIRST();
  // Jet ski `i` (1 to 5) is locked; false, with a warning, for any other number.
  bool check_jetski_locked(int i);
  bool check_world2();
  // Opens jet ski `i` (1 to 5); any other number is refused with a warning.
  void unlock_jetski(int i);
  void unlock_WORLD2();

  static void reflect(platform::TypeBuilder<prefs1>& t);

 private:
  // The key of jet ski `i`, or null (with a warning) outside 1..5.
  const std::string* jetski_key(int i) const;
};

}  // namespace game
