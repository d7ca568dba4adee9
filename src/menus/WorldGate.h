#pragma once
// The way between the two worlds' selection screens: a button that makes `scene` the selection
// screen (build index 1) and opens it. On the first world the button shows only while the
// saved key "WORLD22" reads the second world open (any value but 1, absent included).

#include <string>

#include "platform/behaviour.h"

namespace game {

class WorldGate : public platform::Behaviour {
 public:
  platform::ObjRef button;        // shown when the way is open
  std::string scene;              // the selection screen this way leads to
  bool needs_world2_open = true;  // the way follows the second world's lock

  void start() override;
  void Open();
  static void reflect(platform::TypeBuilder<WorldGate>& t);

 private:
  bool is_open() const;
};

}  // namespace game
