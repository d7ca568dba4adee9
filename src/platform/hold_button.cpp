#include "platform/hold_button.h"

#include "platform/log.h"

namespace platform {

void HoldButton::on_pointer_down() {
  pressed = true;
  send_edge(down);
}

void HoldButton::on_pointer_up() {
  pressed = false;
  send_edge(up);
}

void HoldButton::send_edge(const std::string& operation) {
  // A target that is gone (its level ended while the button was held) hears nothing.
  if (target.gone()) return;
  Object* receiver = target ? target.get() : &object();
  if (operation.empty()) {
    log::debug("hold button " + object().path() + " has no operation for this edge");
    return;
  }
  receiver->send(operation);
}

void HoldButton::reflect(TypeBuilder<HoldButton>& t) {
  t.RL_FIELD(target)
      .RL_FIELD(down)
      .names_operation("target")
      .RL_FIELD(up)
      .names_operation("target")
      .RL_STATE(pressed);
}
RUSHLINE_REGISTER(HoldButton)

}  // namespace platform
