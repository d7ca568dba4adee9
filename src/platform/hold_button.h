#pragma once
// An on-screen control held down: pressing it sends `down` to the target and letting go sends
// `up` (a hold button whose two edges are bound to a pair of operations).

#include <string>

#include "platform/behaviour.h"

namespace platform {

class HoldButton : public Behaviour {
 public:
  ObjRef target;  // none: this object
  std::string down;
  std::string up;
  bool pressed = false;

  void on_pointer_down() override;
  void on_pointer_up() override;
  static void reflect(TypeBuilder<HoldButton>& t);

 private:
  void send_edge(const std::string& operation);
};

}  // namespace platform
