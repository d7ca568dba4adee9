// The interface pass of the painter: the canvases' elements in the style of style.h, and the 2D
// extras drawn after them, batched into one atlas texture (see draw.h).

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/vehicles/car_pedal.h"
#include "player/draw.h"
#include "player/gl_program.h"
#include "player/style.h"

namespace player {

namespace {

// Per vertex: position, atlas texel, colour, the point relative to its box's centre, the box's
// half size and corner radius (pixels), for the rounded corners.
constexpr int kFloatsPerVertex = 13;
constexpr int kAtlasSize = 2048;
constexpr int kWhiteCorner = 4;  // texels of white at the atlas's origin, for plain shapes

// Positions are window pixels from the bottom left: x = 0 lands at -1 in clip space and x = the
// window's width at 1.
constexpr const char* kInterfaceVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_local;
layout(location = 4) in vec3 a_box;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec3 v_box;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_box = a_box;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The value d is the distance to the rounded edge, negative inside, and alpha fades over one pixel
// around it. For a half size of 50 by 20 and radius 10, the middle of the right side gives d = 0
// and half alpha, while the corner point gives 14.1 - 10 = 4.1 and vanishes. Radius 0 skips the
// test, so square boxes and pictures keep their hard edges.
constexpr const char* kInterfaceFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec3 v_box;
out vec4 o_color;
uniform sampler2D u_atlas;
void main() {
  vec4 c = texture(u_atlas, v_uv) * v_color;
  if (v_box.z > 0.0) {
    vec2 q = abs(v_local) - v_box.xy + v_box.z;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_box.z;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  o_color = c;
}
)";

Color times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Scales the alpha instead of replacing it, so a colour that is already translucent only gets
// fainter.
Color faded(Color c, float alpha) {
  return {c.r, c.g, c.b, c.a * alpha};
}

Rect inset(const Rect& r, float by) {
  return {r.x + by, r.y + by, std::max(0.0f, r.width - 2 * by), std::max(0.0f, r.height - 2 * by)};
}

}  // namespace

void Painter::set_up_interface() {
  ui_program_ = link_program(kInterfaceVertex, kInterfaceFragment);
  glGenVertexArrays(1, &ui_vao_);
  glGenBuffers(1, &ui_vbo_);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  // Component counts in the order vertex() writes them. They must add up to kFloatsPerVertex (2 +
  // 2 + 4 + 2 + 3 = 13) and match the shader's locations 0 to 4; the offsets come out as 0, 2, 4,
  // 8 and 10.
  const int sizes[] = {2, 2, 4, 2, 3};
  int offset = 0;
  for (int i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, kFloatsPerVertex * sizeof(float),
                          reinterpret_cast<void*>(offset * sizeof(float)));
    offset += sizes[i];
  }
  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  // Pictures are drawn at their own pixel size, texel for pixel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Uploads the white corner, so the texture must have its storage by now.
  start_atlas();
}

// Forgets every picture packed so far and keeps only the white corner.
void Painter::start_atlas() {
  regions_.clear();
  // Regions handed out earlier keep the old number, which lets picture() refuse them instead of
  // drawing whatever has since taken their place.
  ++generation_;
  const std::vector<unsigned char> white(kWhiteCorner * kWhiteCorner * 4, 255);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWhiteCorner, kWhiteCorner, GL_RGBA, GL_UNSIGNED_BYTE,
                  white.data());
  // The first shelf starts to the right of the white corner, one texel clear of it.
  shelf_x_ = kWhiteCorner + 1;
  shelf_y_ = 0;
  shelf_height_ = kWhiteCorner;
}

// Packs in shelves: pictures go side by side from left to right, and a shelf is as high as its
// tallest picture. One that does not fit the rest of the row opens a new shelf below.
Painter::Region Painter::pack(const std::string& key, int width, int height,
                              const std::vector<unsigned char>& rgba) {
  // The empty region is stored under its key as well, so a missing icon or blank text is not
  // rendered again until the atlas restarts.
  if (width <= 0 || height <= 0 || width > kAtlasSize || height > kAtlasSize)
    return regions_[key] = Region{};
  for (int attempt = 0; attempt < 2; ++attempt) {
    // With the shelf at y 0, 24 high and filled to x 2000, a picture 60 wide would reach 2060, so
    // it goes to x 0, y 25.
    if (shelf_x_ + width > kAtlasSize) {
      shelf_y_ += shelf_height_ + 1;
      shelf_x_ = 0;
      shelf_height_ = 0;
    }
    if (shelf_y_ + height <= kAtlasSize) break;
    // Full: draw what is batched with the pictures it uses, then start afresh.
    flush();
    // Must follow the flush: the batched vertices still point at texels that new pictures will
    // overwrite.
    start_atlas();
  }
  Region r{shelf_x_, shelf_y_, width, height, generation_};
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                  rgba.data());
  // The spare texel keeps linear filtering at a picture's edge from picking up its neighbour.
  shelf_x_ += width + 1;
  shelf_height_ = std::max(shelf_height_, height);
  return regions_[key] = r;
}

Painter::Region Painter::text_region(const std::string& text, int pixel_height) {
  // The leading letter keeps texts apart from icons. The newline ends the size, so "3" at size 12
  // and "23" at size 1 get different keys.
  const std::string key = "t" + std::to_string(pixel_height) + '\n' + text;
  if (auto it = regions_.find(key); it != regions_.end()) return it->second;
  const TextPicture p = fonts_.render(text, pixel_height);
  return pack(key, p.width, p.height, p.rgba);
}

Painter::Region Painter::icon_region(const std::string& name, int size) {
  const std::string key = "i" + std::to_string(size) + '\n' + name;
  if (auto it = regions_.find(key); it != regions_.end()) return it->second;
  const IconPicture p = icons_ ? icons_->render(name, size) : IconPicture{};
  return pack(key, p.width, p.height, p.rgba);
}

void Painter::vertex(float x, float y, float u, float v, Color c, float lx, float ly, const Rect& r,
                     float radius) {
  batch_.insert(batch_.end(),
                {x, y, u, v, c.r, c.g, c.b, c.a, lx, ly, r.width / 2, r.height / 2, radius});
}

void Painter::box(const Rect& r, Color color, float radius) {
  if (r.empty() || color.a <= 0) return;
  // Capped at half the shorter side, which turns an oversized radius into a pill: a 40 by 12 box
  // with radius 20 gets 6.
  radius = std::min({radius, r.width / 2, r.height / 2});
  // The centre of the white corner, far enough from its edges that filtering reads nothing but
  // white and the vertex colour comes through unchanged.
  const float u = (kWhiteCorner / 2.0f) / kAtlasSize;
  const float hw = r.width / 2, hh = r.height / 2;
  const float xs[2] = {r.x, r.right()}, ys[2] = {r.y, r.top()};
  const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  // The offsets from the centre are interpolated across the box, giving the fragment shader each
  // pixel's place relative to the rounded edge.
  for (const auto& [i, j] : corners)
    vertex(xs[i], ys[j], u, u, color, i ? hw : -hw, j ? hh : -hh, r, radius);
}

void Painter::picture(const Rect& r, const Region& region, Color tint) {
  // Covers both an empty picture and one packed before the atlas was last restarted.
  if (region.width == 0 || region.generation != generation_) return;
  const float k = 1.0f / kAtlasSize;
  const float u0 = static_cast<float>(region.x) * k,
              u1 = static_cast<float>(region.x + region.width) * k;
  const float v0 = static_cast<float>(region.y) * k,
              v1 = static_cast<float>(region.y + region.height) * k;
  // Picture rows run from the top, screen rows from the bottom.
  const float xs[2] = {r.x, r.right()}, ys[2] = {r.y, r.top()};
  // Swapped against ys, so the bottom of the rectangle takes the picture's last row.
  const float us[2] = {u0, u1}, vs[2] = {v1, v0};
  const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  for (const auto& [i, j] : corners) vertex(xs[i], ys[j], us[i], vs[j], tint, 0, 0, r, 0);
}

void Painter::flush() {
  if (batch_.empty()) return;
  // Depth test, blending, program and buffers are all set here, since the world and clay passes
  // run before with state of their own.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_program_);
  glUniform2f(glGetUniformLocation(ui_program_, "u_screen"), static_cast<float>(width_),
              static_cast<float>(height_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glUniform1i(glGetUniformLocation(ui_program_, "u_atlas"), 0);
  glBindVertexArray(ui_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(float)),
               batch_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size() / kFloatsPerVertex));
  batch_.clear();
  ++calls_this_frame_;
}

void Painter::rect(const Rect& r, Color color) {
  box(r, color);
  // Within draw() the box waits in the batch to keep the painting order; afterwards no later flush
  // is certain to come, so it goes out at once.
  if (!in_frame_) flush();
}

float Painter::text(float x, float y, const std::string& text, float pixel_height, Color color,
                    Align align) {
  const Region t = text_region(text, static_cast<int>(std::lround(pixel_height)));
  if (t.width == 0) return 0;
  const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
  // Starts on a whole pixel so that texels and pixels line up: a text 41 wide centred on 100 would
  // begin at 79.5 and is moved to 80.
  const float left = std::round(align == Align::centre ? x - w / 2 : x);
  picture({left, std::round(y), w, h}, t, color);
  if (!in_frame_) flush();
  return w;
}

// ---- The canvases ----

void Painter::draw_interface(const Frame& frame, platform::World& world) {
  // From here until it is cleared, rect() and text() only add to the batch.
  in_frame_ = true;
  calls_this_frame_ = 0;
  // A nearly full atlas starts afresh between frames rather than in the middle of one.
  if (shelf_y_ > kAtlasSize * 3 / 4) start_atlas();
  fills_.clear();
  clear_ = frame.clear;
  over_world_ = frame.has_world;
  unit_ = frame.unit;
  // The control under a held pointer is drawn pressed, as is a pedal held by its key.
  const platform::Input* input = world.find_service<platform::Input>();
  const Element* held = nullptr;
  // The result is compared by address in the loop below, so it has to point into this same frame's
  // elements.
  if (input && input->mouse_button(0)) held = frame.hit(input->pointer().x, input->pointer().y);
  int layer = 0;
  for (const Element& e : frame.elements) {
    // A dialog's layer dims the screen beneath it.
    if (e.layer > layer && e.shown() && !e.rect.outside(frame.canvas)) {
      // Raised only when a higher layer first shows something, so layers 0, 0, 1, 1 get a single
      // scrim, just before the third element.
      layer = e.layer;
      box(frame.canvas, style::kScrim);
      // The recorded colours no longer match what is on screen once the scrim has darkened them.
      fills_.clear();
    }
    bool down = &e == held && e.interactive();
    if (auto* c = world.component(e.handle))
      if (const auto* pedal = c->object().get<platform::CarPedal>()) down = down || pedal->pressed;
    draw_element(e, down);
  }
  flush();
  // Taken after the last flush and before any extras, whose own flushes therefore do not change
  // the reported number.
  draw_calls_ = calls_this_frame_;
  in_frame_ = false;
}

std::optional<Color> Painter::backdrop_at(float x, float y) const {
  // Searched from the newest, because a later box covers the earlier ones. The test uses the plain
  // rectangle and ignores rounded corners.
  for (auto it = fills_.rbegin(); it != fills_.rend(); ++it)
    if (it->first.contains(x, y)) return it->second;
  // Over the 3D view nothing is known of what lies beneath.
  if (over_world_) return std::nullopt;
  return clear_;
}

void Painter::draw_element(const Element& e, bool held) {
  if (!e.visible || e.rect.empty()) return;
  const style::Face f = style::face(e.role);
  Rect r = e.rect;
  // A negative radius asks for fully round ends. Otherwise it is in canvas units: 8 at 1.5 pixels
  // per unit gives 12.
  const float radius = f.radius < 0 ? std::min(r.width, r.height) / 2 : f.radius * unit_;
  // A plain element shows its own colour as it is; for other roles that colour tints the style's
  // fill.
  Color fill = e.role == Role::plain ? e.color : times(f.fill, e.color);
  Color border = faded(f.border, e.color.a);
  Color ink = faded(e.text_coloured ? e.text_color : f.text, e.color.a);
  if (e.has_button && !e.button_enabled) {
    fill = style::disabled(fill);
    border = style::disabled(border);
    ink = faded(ink, 0.7f);
  }
  if (held) fill = style::pressed(fill);
  switch (e.kind) {
    case ElementKind::clipped_sprite: {
      // A bar: its track, then the part inside the clip rectangle.
      box(r, faded(style::kNight, 0.6f * e.color.a), radius);
      // The clip values are fractions of the element: a clip_width of 0.5 on a bar 200 wide fills
      // 100 pixels.
      box({r.x + r.width * e.clip_x, r.y + r.height * e.clip_y, r.width * e.clip_width,
           r.height * e.clip_height},
          fill, radius);
      break;
    }
    case ElementKind::slider: {
      // Along its long side: a lever stands upright and fills from the bottom.
      const bool upright = r.height > r.width;
      const float thick = upright ? r.width : r.height;
      box(r, faded(style::kNight, 0.75f), thick / 2);
      box(upright ? Rect{r.x, r.y, r.width, r.height * e.fill}
                  : Rect{r.x, r.y, r.width * e.fill, r.height},
          style::kAmber, thick / 2);
      // Wider than the track and centred on the end of the fill. On a horizontal slider 200 by 10
      // at fill 0.5, the knob is 16 wide and spans 92 to 108.
      const float knob = thick * 1.6f;
      const float kx = upright ? r.centre_x() : r.x + r.width * e.fill;
      const float ky = upright ? r.y + r.height * e.fill : r.centre_y();
      box({kx - knob / 2, ky - knob / 2, knob, knob},
          held ? style::pressed(style::kPaper) : style::kPaper, knob / 2);
      break;
    }
    default: {
      const float edge = f.border_width * unit_;
      if (edge > 0.5f && border.a > 0) {
        // The border is a full box with the smaller fill painted over it, so a translucent fill
        // lets the border colour show through.
        box(r, border, radius);
        r = inset(r, edge);
      }
      // A part filled (a bar, a filled image): the rest is its track.
      if (e.fill < 1 || e.role == Role::bar) box(r, faded(style::kNight, 0.6f * e.color.a), radius);
      // The inner radius shrinks by the border's width to keep both curves concentric, for example
      // 12 outside and 10 inside a border of 2.
      box({r.x, r.y, r.width * e.fill, r.height}, fill, std::max(0.0f, radius - edge));
    }
  }
  // A fainter fill says little about what lies behind the words, and a slider paints its own
  // colours instead of `fill`. Both look up the backdrop at their centre.
  const bool opaque = fill.a >= 0.5f && e.kind != ElementKind::slider;
  if (opaque) fills_.emplace_back(e.rect, fill);
  draw_content(e, r, ink, opaque ? fill : backdrop_at(r.centre_x(), r.centre_y()));
}

// The element's icon and words, centred together in its box.
void Painter::draw_content(const Element& e, const Rect& r, Color ink,
                           std::optional<Color> backdrop) {
  const bool has_icon = !e.icon.empty(), has_text = !e.text.empty();
  if (!has_icon && !has_text) return;
  // A pure text element has no box to fit, so the height cap and the shrinking below leave it
  // alone.
  const bool boxed = e.kind != ElementKind::text;
  // Alpha is forced to 1, so the ink is judged against the backdrop's plain colour.
  if (backdrop) ink = style::legible(ink, {backdrop->r, backdrop->g, backdrop->b, 1});
  float icon_size = 0;
  if (has_icon)
    // Beside words an icon stands a little taller than their letters.
    icon_size =
        std::round(has_text ? std::min({r.height * 0.62f, r.width * 0.4f, e.text_height * 1.5f})
                            : std::min(r.width, r.height) * 0.64f);
  const float gap = has_icon && has_text ? icon_size * 0.3f : 0;
  float height = e.text_height;
  Region words;
  if (has_text) {
    // In a box 40 high, letters asked for at 30 come down to 24.8.
    if (boxed) height = std::min(height, r.height * 0.62f);
    words = text_region(e.text, static_cast<int>(std::lround(height)));
    // Too wide for its box: drawn smaller, never cut.
    const float room = (boxed ? r.width * 0.9f : 1e9f) - icon_size - gap;
    // With 8 pixels or less to spare the size is kept, since scaling to such a room, which may
    // even be negative, would leave no usable height.
    if (words.width > room && room > 8) {
      // Words 150 wide at height 20 with room for 120 are rendered again at 20 * 120 / 150 = 16.
      height = std::floor(height * room / static_cast<float>(words.width));
      words = text_region(e.text, static_cast<int>(height));
    }
  }
  const Region icon = has_icon ? icon_region(e.icon, static_cast<int>(icon_size)) : Region{};
  // Packing the icon may have started the atlas afresh.
  if (has_text && words.generation != generation_)
    words = text_region(e.text, static_cast<int>(std::lround(height)));
  const float text_width = static_cast<float>(words.width);
  // Icon, gap and words are centred as one run: 24 + 7.2 + 60 = 91.2 pixels start 45.6 left of the
  // centre, rounded to a whole pixel.
  float x = std::round(r.centre_x() - (icon_size + gap + text_width) / 2);
  if (has_icon) {
    picture({x, std::round(r.centre_y() - icon_size / 2), icon_size, icon_size}, icon, ink);
    x += icon_size + gap;
  }
  if (words.width == 0) return;
  const float h = static_cast<float>(words.height);
  const Rect at{x, std::round(r.centre_y() - h / 2), text_width, h};
  if (!backdrop) {
    // Over the 3D view: a shadow of the opposite brightness keeps it readable.
    const float shadow = std::max(1.0f, std::round(height / 16));
    // Weighted by how bright each channel looks to the eye: ink above one half gets a black
    // shadow, darker ink a white one.
    const float back = ink.r * 0.3f + ink.g * 0.59f + ink.b * 0.11f > 0.5f ? 0.0f : 1.0f;
    // Drawn before the words so that they cover it, and shifted right and down, as y grows upwards
    // here.
    picture({at.x + shadow, at.y - shadow, at.width, at.height}, words,
            {back, back, back, 0.6f * ink.a});
  }
  picture(at, words, ink);
}

}  // namespace player
