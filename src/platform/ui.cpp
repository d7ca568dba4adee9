#include "platform/ui.h"

#include <algorithm>
#include <charconv>

#include "platform/log.h"

namespace platform {

void Renderer::reflect(TypeBuilder<Renderer>& t) { t.field("color", &Renderer::color); }
RUSHLINE_REGISTER(Renderer)

void Canvas::reflect(TypeBuilder<Canvas>&) {}
RUSHLINE_REGISTER(Canvas)

void Text::reflect(TypeBuilder<Text>& t) {
  t.field("text", &Text::text).field("color", &Text::color);
}
RUSHLINE_REGISTER(Text)

void Image::set_fill_amount(float f) { fill_amount_ = std::clamp(f, 0.0f, 1.0f); }

void Image::reflect(TypeBuilder<Image>& t) {
  t.field("color", &Image::color).property("fill", &Image::fill_amount, &Image::set_fill_amount);
}
RUSHLINE_REGISTER(Image)

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.field("value", &Slider::value).field("min", &Slider::min).field("max", &Slider::max);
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
  t.field("target", &Button::target)
      .field("operation", &Button::operation)
      .field("argument", &Button::argument)
      .op("click", &Button::click);
}
RUSHLINE_REGISTER(Button)

}  // namespace platform
