#pragma once
// One set of on-screen pedals at a time: while its object is live (its level is played) the
// objects in `hides` (another vehicle's pedals, which share names like "Gas" and "Brake") are
// switched off, and they come back when it stops.

#include <vector>

#include "platform/behaviour.h"
#include "platform/object.h"

namespace game {

class PedalSet : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> hides;

  // From its first frame: a scene being loaded (or checked) is left as its files say.
  void start() override { show_hidden(false); }
  void on_enable() override {
    if (started()) show_hidden(false);
  }
  void on_disable() override {
    if (started()) show_hidden(true);
  }
  static void reflect(platform::TypeBuilder<PedalSet>& t);

 private:
  void show_hidden(bool shown);
};

}  // namespace game
