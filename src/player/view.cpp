#include "player/view.h"

#include <algorithm>
#include <cmath>

#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/lighting.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/toolkit.h"
#include "platform/ui.h"
#include "platform/vehicles/car_camera.h"
#include "platform/vehicles/water.h"
#include "player/world_view.h"

namespace player {

using namespace platform;

// ---- Matrices ----

Mat4 Mat4::identity() {
  Mat4 r;
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

Mat4 Mat4::translation(Vec3 t) {
  Mat4 r = identity();
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::scaling(Vec3 s) {
  Mat4 r = identity();
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

Mat4 Mat4::rotation(Quat q) {
  const Vec3 axes[3] = {q * Vec3::right(), q * Vec3::up(), q * Vec3::forward()};
  Mat4 r = identity();
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) r.m[c * 4 + row] = axes[c][row];
  return r;
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  return translation(t) * rotation(r) * scaling(s);
}

Mat4 Mat4::view(Vec3 eye, Quat rotation) {
  const Vec3 r = rotation * Vec3::right(), u = rotation * Vec3::up(),
             f = rotation * Vec3::forward();
  // Camera space with +Z forward turned into OpenGL's eye space, which looks down -Z.
  const Vec3 rows[3] = {r, u, -f};
  Mat4 v = identity();
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) v.m[c * 4 + row] = rows[row][c];
    v.m[12 + row] = -dot(rows[row], eye);
  }
  return v;
}

Mat4 Mat4::perspective(float fov_y_degrees, float aspect, float near, float far) {
  const float f = 1.0f / std::tan(fov_y_degrees * 0.5f * kDegToRad);
  Mat4 p;
  p.m[0] = f / aspect;
  p.m[5] = f;
  p.m[10] = (far + near) / (near - far);
  p.m[11] = -1;
  p.m[14] = 2 * far * near / (near - far);
  return p;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = sum;
    }
  return r;
}

std::array<float, 4> Mat4::apply(Vec3 p, float w) const {
  std::array<float, 4> out{};
  const float in[4] = {p.x, p.y, p.z, w};
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) out[row] += m[k * 4 + row] * in[k];
  return out;
}

// ---- Frame queries ----

std::optional<std::array<float, 2>> Frame::project(Vec3 world) const {
  if (!has_world) return std::nullopt;
  const auto clip = view_projection.apply(world);
  if (clip[3] <= 1e-4f) return std::nullopt;
  return std::array<float, 2>{(clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width),
                              (clip[1] / clip[3] * 0.5f + 0.5f) * static_cast<float>(height)};
}

const Element* Frame::hit(float x, float y) const {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->blocks && it->rect.width > 0 && it->rect.height > 0 && it->rect.contains(x, y))
      return &*it;
  return nullptr;
}

const Element* Frame::element(std::string_view path) const {
  for (const Element& e : elements)
    if (e.path == path) return &e;
  return nullptr;
}

namespace {

// ---- Cameras ----

// Cameras that draw the world: enabled, on an active object, not a HUD camera. The highest
// depth wins (a cut-scene camera over the driving camera); on a tie the first in scene order.
void find_camera(const Object& o, const Camera*& best) {
  if (!o.active_in_hierarchy()) return;
  if (const Camera* c = o.get<Camera>(); c && c->enabled() && !c->ui_only)
    if (!best || c->depth > best->depth) best = c;
  for (std::size_t i = 0; i < o.child_count(); ++i) find_camera(*o.child(i), best);
}

// The shader name the clay effect draws through.
constexpr std::string_view kClayShader = "ClayShader/Clay";

std::optional<ClayPass> clay_pass(const Camera& camera, std::uint64_t frame) {
  const auto& m = camera.image_effect_material;
  if (!m || m->shader != kClayShader ||
      static_cast<std::uint64_t>(camera.image_effect_frame) != frame)
    return std::nullopt;
  ClayPass p;
  p.time = m->get_float("_TimeX");
  p.distortion = m->get_float("_Distortion");
  p.dot_size = m->get_float("_DotSize");
  p.inverse = m->get_float("_Inverse");
  p.cell_x = m->get_float("_BackGroundX");
  p.cell_y = m->get_float("_BackGroundY");
  return p;
}

}  // namespace

CameraView camera_view(World& world) {
  const Camera* best = nullptr;
  for (Object* root : world.roots()) find_camera(*root, best);
  CameraView view;
  if (!best) return view;
  view.camera = best->id();
  view.field_of_view = best->field_of_view;
  view.position = best->object().transform().position();
  view.rotation = best->object().transform().rotation();
  // A following camera the game holds still (a win's lift, a cut-scene's pause) still turns to
  // watch its vehicle, so the vehicle never leaves the picture.
  if (const CarCamera* follow = best->object().get<CarCamera>(); follow && !follow->enabled())
    if (const Object* target = follow->target.get(); target && target->active_in_hierarchy()) {
      const Vec3 to = target->transform().position() - view.position;
      if (to.magnitude() > 1e-3f) view.rotation = Quat::look_rotation(to);
    }
  return view;
}

namespace {

// ---- Solids ----

Color times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// ---- Screen elements ----

struct Size {
  float width, height;
};

// Canvas units of each kind at scale 1.
Size kind_size(ElementKind kind) {
  switch (kind) {
    case ElementKind::button:
      return {2.4f, 0.8f};
    case ElementKind::image:
      return {1.6f, 0.5f};
    case ElementKind::sprite:
      return {1, 1};
    case ElementKind::clipped_sprite:
      return {3, 0.4f};
    case ElementKind::slider:
      return {3, 0.3f};
    case ElementKind::text:
      return {0, 0};
    case ElementKind::panel:
    case ElementKind::renderer:
      return {1, 1};
  }
  return {1, 1};
}

// A canvas with layout rectangles is measured in layout units, this many to the screen height.
constexpr float kLayoutHeight = 1080;
constexpr float kTextHeight = 0.3f;  // canvas units at scale 1
constexpr float kPanelPadding = 0.4f;
// Sprites show a colour per frame number of their collection.
constexpr Color kSpriteFrames[] = {
    {0.95f, 0.75f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1},   {0.45f, 0.85f, 0.35f, 1},
    {0.9f, 0.35f, 0.3f, 1},  {0.7f, 0.45f, 0.9f, 1},   {0.95f, 0.55f, 0.75f, 1},
    {0.5f, 0.5f, 0.5f, 1},   {0.95f, 0.95f, 0.95f, 1},
};

bool is_element(const Object& o) {
  return o.get<Renderer>() || o.get<Image>() || o.get<Text>() || o.get<Button>() ||
         o.get<Sprite>() || o.get<ClippedSprite>() || o.get<Slider>();
}

class Layout {
 public:
  Layout(Frame& frame, bool flat) : frame_(frame), flat_(flat) {
    scale_ = canvas_scale(frame.height);
  }

  // Walks a subtree; `on_canvas` once an ancestor (or the object) carries a canvas.
  void walk(const Object& o, bool on_canvas) {
    if (!o.active_in_hierarchy()) return;
    if (!on_canvas && (o.get<Canvas>() || flat_)) {
      on_canvas = true;
      unit_ = uses_layout_rects(o) ? static_cast<float>(frame_.height) / kLayoutHeight : scale_;
    }
    if (on_canvas && is_element(o)) {
      element(o);
      return;
    }
    if (!on_canvas) world_object(o);
    for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i), on_canvas);
  }

 private:
  void world_object(const Object& o) {
    add_world_object(o, frame_);
    if (const TextMesh* t = o.get<TextMesh>(); t && t->enabled()) {
      const auto at = frame_.project(o.transform().position());
      if (!at) return;
      Element e = base(o, ElementKind::text);
      text_of(o, e);
      e.rect = centred((*at)[0], (*at)[1], text_size(e));
      frame_.elements.push_back(std::move(e));
    }
  }

  static bool uses_layout_rects(const Object& o) {
    if (o.get<RectLayout>()) return true;
    for (std::size_t i = 0; i < o.child_count(); ++i)
      if (uses_layout_rects(*o.child(i))) return true;
    return false;
  }

  Element base(const Object& o, ElementKind kind) {
    Element e;
    e.kind = kind;
    e.object = o.id();
    e.handle = o.components().front()->id();
    e.path = o.path();
    e.name = o.name();
    return e;
  }

  static ElementKind kind_of(const Object& o) {
    if (o.get<Button>()) return ElementKind::button;
    if (o.get<Slider>()) return ElementKind::slider;
    if (o.get<ClippedSprite>()) return ElementKind::clipped_sprite;
    if (o.get<Sprite>()) return ElementKind::sprite;
    if (o.get<Image>()) return ElementKind::image;
    if (o.get<Text>() && !o.get<Renderer>()) return ElementKind::text;
    if (o.get<Text>()) return ElementKind::text;
    return ElementKind::renderer;
  }

  void text_of(const Object& o, Element& e) {
    const Vec3 s = o.transform().lossy_scale();
    if (const Text* t = o.get<Text>(); t && t->enabled()) {
      e.text = t->text;
      e.text_color = t->color;
    }
    e.text_height = kTextHeight * std::abs(s.y) * scale_;
  }

  Size text_size(const Element& e) const {
    // Wide enough for the text in a proportional font; only texts that catch nothing use it.
    return {0.6f * e.text_height * static_cast<float>(e.text.size()), e.text_height * 1.3f};
  }

  static Rect centred(float x, float y, Size s) {
    return {x - s.width / 2, y - s.height / 2, s.width, s.height};
  }

  void style(const Object& o, Element& e) {
    const Renderer* r = o.get<Renderer>();
    e.visible = !r || r->enabled();
    e.color = r ? r->color : Color::white();
    e.has_button = o.get<Button>() != nullptr;
    e.blocks = e.kind != ElementKind::text;
    for (const auto* b : o.get_all<Behaviour>())
      e.has_behaviours = e.has_behaviours || b->enabled();
    if (const Image* i = o.get<Image>()) {
      e.color = i->color;
      e.fill = i->fill_amount();
      e.visible = e.visible && i->enabled();
    }
    if (const Sprite* s = o.get<Sprite>()) {
      const int n = static_cast<int>(std::size(kSpriteFrames));
      e.color = times(kSpriteFrames[((s->frame % n) + n) % n], s->color);
      e.visible = e.visible && s->enabled();
    }
    if (const ClippedSprite* c = o.get<ClippedSprite>()) {
      e.color = c->color;
      e.clip_x = c->clip_x;
      e.clip_y = c->clip_y;
      e.clip_width = c->clip_width;
      e.clip_height = c->clip_height;
      e.visible = e.visible && c->enabled();
    }
    if (const Slider* s = o.get<Slider>()) {
      e.fill =
          s->max > s->min ? std::clamp((s->value - s->min) / (s->max - s->min), 0.0f, 1.0f) : 0.0f;
    }
    text_of(o, e);
    // A button or control without a label of its own shows its name, small enough to fit.
    if (e.text.empty() && (e.has_button || e.kind == ElementKind::renderer)) {
      e.text = o.name();
      e.text_color = Color::black();
      e.label = true;
    }
  }

  // Lays out an element and its subtree; returns the rectangle it covers.
  void element(const Object& o) {
    Element e = base(o, kind_of(o));
    style(o, e);
    const std::size_t index = frame_.elements.size();
    frame_.elements.push_back(std::move(e));
    const std::size_t first_child = frame_.elements.size();
    for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i), true);
    Element& self = frame_.elements[index];
    self.rect = own_rect(o, self);
    if (self.label) fit_label(self);  // before a panel grows around its children
    if (frame_.elements.size() > first_child) {
      // A panel: the box around its children's elements.
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (std::size_t i = first_child; i < frame_.elements.size(); ++i) {
        const Rect& r = frame_.elements[i].rect;
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
      }
      const Vec3 s = o.transform().lossy_scale();
      const float pad_x = kPanelPadding * std::abs(s.x) * scale_;
      const float pad_y = kPanelPadding * std::abs(s.y) * scale_;
      self.rect = {x0 - pad_x, y0 - pad_y, x1 - x0 + 2 * pad_x, y1 - y0 + 2 * pad_y};
      if (self.kind == ElementKind::renderer) self.kind = ElementKind::panel;
      if (self.label && !self.has_button) self.text.clear();
    }
  }

  void fit_label(Element& e) const {
    const float fit =
        e.rect.width * 0.9f / (0.6f * std::max<float>(1, static_cast<float>(e.text.size())));
    e.text_height = std::min({e.rect.height * 0.3f, fit, 1.2f * kTextHeight * scale_});
  }

  Rect own_rect(const Object& o, const Element& e) const {
    const Vec3 p = o.transform().position();
    const Vec3 s = o.transform().lossy_scale();
    const float x = static_cast<float>(frame_.width) / 2 + p.x * unit_;
    const float y = static_cast<float>(frame_.height) / 2 + p.y * unit_;
    if (const RectLayout* r = o.get<RectLayout>())
      return centred(x, y, {r->width * std::abs(s.x) * unit_, r->height * std::abs(s.y) * unit_});
    if (e.kind == ElementKind::text) return centred(x, y, text_size(e));
    const Size k = kind_size(e.kind);
    return centred(x, y, {k.width * std::abs(s.x) * scale_, k.height * std::abs(s.y) * scale_});
  }

  Frame& frame_;
  bool flat_;
  float scale_ = 1;  // pixels per canvas unit: sizes by kind, texts, padding
  float unit_ = 1;   // pixels per unit of position on the canvas being laid out
};

}  // namespace

Frame build_frame(World& world, int width, int height) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.camera = camera_view(world);
  frame.has_world = frame.camera.camera != 0;
  if (frame.has_world) {
    if (auto* camera = dynamic_cast<const Camera*>(world.component(frame.camera.camera)))
      frame.clay = clay_pass(*camera, world.frame());
    frame.clear = {0.53f, 0.74f, 0.93f, 1};  // sky
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1;
    frame.view_projection = Mat4::perspective(frame.camera.field_of_view, aspect, 0.1f, 3000) *
                            Mat4::view(frame.camera.position, frame.camera.rotation);
  } else {
    frame.clear = {0.13f, 0.15f, 0.2f, 1};
  }
  frame.time = world.time().now();
  Layout layout(frame, !frame.has_world);
  for (Object* root : world.roots()) layout.walk(*root, false);
  finish_world(frame);
  if (frame.has_world && frame.lights.empty()) {
    // A scene without lights of its own: a sun from above and behind the view.
    frame.lights.push_back(LightSource{});
    frame.lights.back().direction = Vec3{0.35f, -1, 0.25f};
  }
  return frame;
}

}  // namespace player
