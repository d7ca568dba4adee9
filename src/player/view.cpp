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
  // The turned unit axes become the matrix's columns: column 0 is where +x goes, column 1 where +y
  // goes, column 2 where +z goes.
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
    // Moves the eye to the origin. With no rotation and the eye at z = 5, the third row is (0, 0,
    // -1) and m[14] is 5, so a point at z = 8 gets -8 + 5 = -3, three units ahead in OpenGL's
    // sense.
    v.m[12 + row] = -dot(rows[row], eye);
  }
  return v;
}

// Maps depth so that the near plane lands on -1 and the far plane on +1 after the division by w.
// The -1 in m[11] makes w the distance ahead of the eye, which Frame::project relies on. The
// caller must pass a non-zero aspect and field of view, and near and far that differ. At 90
// degrees f is 1, so m[0] is 1 / aspect.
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

// The product applies `o` first and this matrix second. Element (row, c) sits at c * 4 + row, so k
// runs along a row of this matrix and down a column of `o`.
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

// Returns all four coordinates without dividing by w; project does the division after it has
// checked the sign of w.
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
  return std::array<float, 2>{canvas.x + (clip[0] / clip[3] * 0.5f + 0.5f) * canvas.width,
                              canvas.y + (clip[1] / clip[3] * 0.5f + 0.5f) * canvas.height};
}

const Element* Frame::hit(float x, float y) const {
  // Later elements lie on top, so the first match from the back wins. The size test is needed
  // because Rect::contains includes its edges, so an empty rectangle would still match its own
  // corner.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->blocks && it->rect.width > 0 && it->rect.height > 0 && it->rect.contains(x, y))
      return &*it;
  return nullptr;
}

// When several elements share a path, the first in scene order is returned; null when there is
// none.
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
  // An inactive object ends the search of its whole branch.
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

// ---- The world's objects ----

constexpr float kTextMeshHeight = 0.3f;  // canvas units at scale 1

// Walks the objects that are not on a canvas: what they show of the world, and the world's texts.
class WorldWalk {
 public:
  explicit WorldWalk(Frame& frame) : frame_(frame) {}

  void walk(const Object& o) {
    if (!o.active_in_hierarchy() || o.get<Canvas>()) return;
    add_world_object(o, frame_);
    if (const TextMesh* t = o.get<TextMesh>(); t && t->enabled()) add_text(o, *t);
    for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i));
  }

 private:
  // A text of the world shows where the camera projects its object.
  void add_text(const Object& o, const TextMesh& t) {
    const auto at = frame_.project(o.transform().position());
    if (!at) return;
    Element e;
    e.kind = ElementKind::text;
    e.role = Role::body;
    e.object = o.id();
    e.handle = t.id();
    e.path = o.path();
    e.name = o.name();
    e.blocks = false;
    e.text = t.text;
    e.text_color = t.color;
    e.text_height = kTextMeshHeight * std::abs(o.transform().lossy_scale().y) * frame_.unit;
    const float w = 0.55f * e.text_height * static_cast<float>(e.text.size());
    const float h = e.text_height * 1.3f;
    e.rect = {(*at)[0] - w / 2, (*at)[1] - h / 2, w, h};
    frame_.elements.push_back(std::move(e));
  }

  Frame& frame_;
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
    // The world shows through the landscape canvas, letterboxed with it in a portrait window.
    frame.canvas = platform::canvas_rect(width, height);
    const float aspect = frame.canvas.width / frame.canvas.height;
    frame.view_projection = Mat4::perspective(frame.camera.field_of_view, aspect, 0.1f, 3000) *
                            Mat4::view(frame.camera.position, frame.camera.rotation);
  } else {
    frame.clear = {0.13f, 0.15f, 0.2f, 1};
  }
  frame.time = world.time().now();
  platform::CanvasLayout canvases = platform::lay_out_canvases(world, width, height);
  frame.canvas = canvases.canvas;
  frame.safe = canvases.safe;
  frame.unit = canvases.unit;
  if (frame.has_world) {
    WorldWalk walk(frame);
    for (Object* root : world.roots()) walk.walk(*root);
    finish_world(frame);
  }
  for (Element& e : canvases.elements) frame.elements.push_back(std::move(e));
  if (frame.has_world && frame.lights.empty()) {
    // A scene without lights of its own: a sun from above and behind the view.
    frame.lights.push_back(LightSource{});
    frame.lights.back().direction = Vec3{0.35f, -1, 0.25f};
  }
  return frame;
}

}  // namespace player
