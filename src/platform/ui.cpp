#include "platform/ui.h"

#include <algorithm>
#include <charconv>

#include "platform/log.h"

namespace platform {

void Renderer::reflect(TypeBuilder<Renderer>& t) { t.RL_FIELD(color); }
RUSHLINE_REGISTER(Renderer)

void Canvas::reflect(TypeBuilder<Canvas>&) {}
RUSHLINE_REGISTER(Canvas)

void Text::reflect(TypeBuilder<Text>& t) {
  t.RL_FIELD(text).RL_FIELD(color);
}
RUSHLINE_REGISTER(Text)

void Image::set_fill_amount(float f) { fill_amount_ = std::clamp(f, 0.0f, 1.0f); }

void Image::reflect(TypeBuilder<Image>& t) {
  t.RL_FIELD(color).property("fill", &Image::fill_amount, &Image::set_fill_amount);
}
RUSHLINE_REGISTER(Image)

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.RL_FIELD(value).RL_FIELD(min).RL_FIELD(max);
}
RUSHLINE_REGISTER(Slider)

Value parse_argument(const std::string& text) {
  if (text.empty()) return {};
  const char* end = text.data() + text.size();
  int i = 0;
  if (auto [p, ec] = std::from_chars(text.data(), end, i); ec == std::errc{} && p == end) return i;
  float f = 0;
  if (auto [p, ec] = std::from_chars(text.data(), end, f); ec == std::errc{} && p == end) return f;
  return text;
}

bool Button::click() {
  if (!object().active_in_hierarchy() || !enabled()) return false;
  Object* receiver = target ? target.get() : &object();
  if (operation.empty()) {
    log::debug("button " + object().path() + " has no operation");
    return true;
  }
  receiver->send(operation, parse_argument(argument));
  return true;
}

void Button::reflect(TypeBuilder<Button>& t) {
  t.RL_FIELD(target)
      .RL_FIELD(operation)
      .names_operation("target", "argument")
      .RL_FIELD(argument)
      .RL_OP(click);
}
RUSHLINE_REGISTER(Button)

}  // namespace platform
