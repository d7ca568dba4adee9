/*
 * Implements the behaviour behind the UI components and the renderer's material access, and
 * registers them for reflection. Input ends in a button: a slider that moves stores its value and
 * clicks the button on its own object, and a click parses the argument text and sends the named
 * operation to the target. Text entry decodes UTF-8 one character at a time, and setting and
 * typing share that path, so both obey the same filter and limit.
 */
#include "platform/ui.h"

#include <algorithm>
#include <charconv>

#include "platform/log.h"

namespace platform {

// The first call makes this renderer's own instance from the first material, or from a default one
// when there is none, and later calls return that instance. Changes through it therefore belong to
// this renderer.
Material& Renderer::material() {
  if (!own_material_) {
    Materials& assets = object().world().service<Materials>();
    own_material_ = materials.empty() ? Material{} : assets.get(materials.front());
    own_material_->name += " (Instance)";
  }
  return *own_material_;
}

Vec3 Renderer::main_texture_offset() const {
  // Reading does not create an instance; until one exists the offset is reported as zero.
  return own_material_ ? own_material_->get_texture_offset("_MainTex") : Vec3{};
}

void Renderer::set_main_texture_offset(Vec3 offset) {
  material().set_texture_offset("_MainTex", offset);
}

void Renderer::reflect(TypeBuilder<Renderer>& t) {
  t.RL_FIELD(color)
      .RL_FIELD(mesh)
      .RL_FIELD(materials)
      .RL_FIELD(model)
      .RL_FIELD(fit_colliders)
      .RL_FIELD(road_width)
      .property("texture_offset", &Renderer::main_texture_offset,
                &Renderer::set_main_texture_offset);
}
RUSHLINE_REGISTER(Renderer)

void Canvas::reflect(TypeBuilder<Canvas>&) {}
RUSHLINE_REGISTER(Canvas)

void Text::reflect(TypeBuilder<Text>& t) {
  t.RL_FIELD(text).RL_FIELD(color);
}
RUSHLINE_REGISTER(Text)

void Image::set_fill_amount(float f) {
  fill_amount_ = std::clamp(f, 0.0f, 1.0f);
}

void Image::reflect(TypeBuilder<Image>& t) {
  t.RL_FIELD(color).property("fill", &Image::fill_amount, &Image::set_fill_amount);
}
RUSHLINE_REGISTER(Image)

bool Slider::move_to(float v) {
  // Taking the smaller and larger bound allows `min` above `max`; clamping with reversed bounds
  // would be undefined.
  const float moved = std::clamp(v, std::min(min, max), std::max(min, max));
  if (moved == value) return false;
  value = moved;
  // The value is stored before the click, so the operation it sends can read the new one. The
  // result reports the move, whether or not a button took the click.
  if (Button* change = object().get<Button>()) change->click();
  return true;
}

bool Slider::step(int direction) {
  std::vector<float> stops = notches;
  // Without notches the range is cut into tenths: 0 to 1 gives eleven stops, 0, 0.1 and so on up
  // to 1.
  if (stops.empty())
    for (int k = 0; k <= 10; ++k) stops.push_back(min + (max - min) * static_cast<float>(k) / 10);
  // The nearest stop beyond the value, so a value between two notches goes to the next one.
  constexpr float kSame = 1e-4f;
  // Both scans take the first stop that differs by more than the tolerance, so a value a rounding
  // error away from a notch counts as on it. The first is the nearest only when stops ascend. Zero
  // steps down like a negative direction.
  if (direction > 0) {
    for (float stop : stops)
      if (stop > value + kSame) return move_to(stop);
  } else {
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
      if (*it < value - kSame) return move_to(*it);
  }
  return false;
}

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.RL_FIELD(value).RL_FIELD(min).RL_FIELD(max).RL_FIELD(notches);
}
RUSHLINE_REGISTER(Slider)

void RectLayout::reflect(TypeBuilder<RectLayout>& t) {
  t.RL_FIELD(width).RL_FIELD(height);
}
RUSHLINE_REGISTER(RectLayout)

void Look::reflect(TypeBuilder<Look>& t) {
  t.RL_FIELD(label)
      .RL_FIELD(icon)
      .RL_FIELD(anchor)
      .RL_FIELD(role)
      .RL_FIELD(width)
      .RL_FIELD(height)
      .RL_FIELD(layer)
      .RL_FIELD(zoom);
}
RUSHLINE_REGISTER(Look)

namespace {

// Length of the valid UTF-8 sequence at the start of `s` and its code point; 0 when invalid.
std::size_t utf8_sequence(std::string_view s, char32_t& code) {
  // The caller must pass a non-empty view, since the first byte is read unchecked.
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
  if (length == 0 || length > s.size()) return 0;
  // The mask keeps the lead byte's payload: for length 3 it is 0x0F, so E2 82 AC gives 2, then
  // 0x82, then 0x20AC.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past the last plane are not text.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return 0;
  return length;
}

// Control characters are refused, tab and line breaks among them, as are DEL and the range 0x80 to
// 0x9F.
bool printable(char32_t code) {
  return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0);
}

}  // namespace

void InputField::set_text(std::string typed) {
  text_.clear();
  type(typed);
}

void InputField::type(const std::string& typed) {
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes; this works because `text_`
  // only receives sequences that passed the decoder.
  std::size_t characters = 0;
  for (std::size_t k = 0; k < text_.size(); ++k)
    if ((static_cast<unsigned char>(text_[k]) & 0xC0) != 0x80) ++characters;
  std::string_view rest = typed;
  while (!rest.empty()) {
    char32_t code = 0;
    const std::size_t length = utf8_sequence(rest, code);
    if (length == 0) {  // a stray byte is dropped, the text after it kept
      rest.remove_prefix(1);
      continue;
    }
    if (printable(code)) {
      // A limit of zero or less means no limit. Once it is reached, the rest of the input is
      // discarded.
      if (character_limit > 0 && characters >= static_cast<std::size_t>(character_limit)) return;
      text_.append(rest.substr(0, length));
      ++characters;
    }
    rest.remove_prefix(length);
  }
}

void InputField::reflect(TypeBuilder<InputField>& t) {
  t.RL_FIELD(character_limit)
      .property("text", &InputField::text, &InputField::set_text)
      .RL_OP(type);
}
RUSHLINE_REGISTER(InputField)

Value parse_argument(const std::string& text) {
  if (text.empty()) return {};
  const char* end = text.data() + text.size();
  int i = 0;
  // The whole text must be consumed: "12" is an integer, "1.5" stops at the point and becomes a
  // float, and "12px" stays text. An integer too large for int is tried as a float next.
  if (auto [p, ec] = std::from_chars(text.data(), end, i); ec == std::errc{} && p == end) return i;
  float f = 0;
  if (auto [p, ec] = std::from_chars(text.data(), end, f); ec == std::errc{} && p == end) return f;
  return text;
}

bool Button::click() {
  // False means the button could not take the click. A button without an operation still returns
  // true.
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
