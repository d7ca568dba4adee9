/*
 * Turns the world's objects into a flat list of screen rectangles with their looks, and answers
 * which one lies under a point. A layout first fits the canvas and safe area into the window, then
 * walks the active objects from each root, handing anchor shift, layer and zoom down by value.
 * Elements are appended parent first, and a parent that wraps its children is sized only after
 * they are placed. Sorting by layer comes last, because sizing relies on descendants following
 * their parent directly in the list.
 */
#include "platform/canvas_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/toolkit.h"
#include "platform/ui.h"

namespace platform {

bool ScreenRect::overlaps(const ScreenRect& o, float slack) const {
  return std::min(right(), o.right()) - std::max(x, o.x) > slack &&
         std::min(top(), o.top()) - std::max(y, o.y) > slack;
}

bool ScreenRect::inside(const ScreenRect& o, float slack) const {
  return x >= o.x - slack && y >= o.y - slack && right() <= o.right() + slack &&
         top() <= o.top() + slack;
}

// Takes no slack, so two rectangles sharing a thin sliver are neither outside each other nor
// overlapping.
bool ScreenRect::outside(const ScreenRect& o) const {
  return right() <= o.x || x >= o.right() || top() <= o.y || y >= o.top();
}

// Searches from the back because later elements are drawn on top. The pointer returned points into
// `elements` and dies when that vector is changed.
const CanvasElement* CanvasLayout::hit(float x, float y) const {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->blocks && it->shown() && it->rect.contains(x, y)) return &*it;
  return nullptr;
}

const CanvasElement* CanvasLayout::element(std::string_view path) const {
  for (const CanvasElement& e : elements)
    if (e.path == path) return &e;
  return nullptr;
}

ScreenRect canvas_rect(int width, int height) {
  // A zero or negative window side counts as one pixel, which keeps the divisions below defined.
  const float w = static_cast<float>(std::max(width, 1)),
              h = static_cast<float>(std::max(height, 1));
  const float aspect = std::clamp(w / h, kNarrowestCanvas, kWidestCanvas);
  // One side keeps the window's size and the other shrinks to the clamped shape. A 1080 x 1920
  // window clamps to 4:3, giving a canvas 1080 x 810 that starts 555 pixels up.
  const float cw = std::min(w, h * aspect), ch = std::min(h, w / aspect);
  return {(w - cw) / 2, (h - ch) / 2, cw, ch};
}

namespace {

// Canvas units the safe area keeps from the canvas's left and right edges.
float side_inset(const ScreenRect& canvas) {
  return kSafeMargin + (canvas.width > 2 * canvas.height ? kCutOutInset : 0);
}

}  // namespace

// Insets are in canvas units, so they scale with the canvas height. At 1920 x 1080 a unit is 108
// pixels and the margin 27, leaving 1866 x 1026.
ScreenRect safe_area(const ScreenRect& canvas) {
  const float unit = canvas.height / kCanvasHeight;
  const float side = side_inset(canvas) * unit, edge = kSafeMargin * unit;
  return {canvas.x + side, canvas.y + edge, canvas.width - 2 * side, canvas.height - 2 * edge};
}

namespace {

void find_world_camera(const Object& o, bool& found) {
  // An inactive object hides its whole subtree, and one camera found ends the search.
  if (found || !o.active_in_hierarchy()) return;
  if (const Camera* c = o.get<Camera>(); c && c->enabled() && !c->ui_only) found = true;
  for (std::size_t i = 0; i < o.child_count(); ++i) find_world_camera(*o.child(i), found);
}

}  // namespace

bool shows_world(const World& world) {
  bool found = false;
  for (Object* root : world.roots()) find_world_camera(*root, found);
  return found;
}

namespace {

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
      // Texts have no fixed size; own_size measures them from their letters.
      return {0, 0};
    case ElementKind::panel:
    case ElementKind::renderer:
      return {1, 1};
  }
  return {1, 1};
}

// Canvas units of a text's letters at scale 1, by role.
float text_size(Role role) {
  switch (role) {
    case Role::title:
      return 0.6f;
    case Role::hud:
      return 0.42f;
    case Role::button:
    case Role::control:
    case Role::badge:
      return 0.34f;
    default:
      return 0.3f;
  }
}

constexpr float kLayoutHeight = 1080;  // layout units to the canvas height
constexpr float kPanelPadding = 0.4f;  // canvas units

const std::pair<const char*, Role> kRoles[] = {
    {"plain", Role::plain}, {"title", Role::title},   {"body", Role::body},
    {"hud", Role::hud},     {"button", Role::button}, {"control", Role::control},
    {"panel", Role::panel}, {"card", Role::card},     {"badge", Role::badge},
    {"bar", Role::bar},
};

// Where an anchor lies on a rectangle: -1, 0 or 1 across and up.
struct AnchorPoint {
  const char* name;
  float across, up;
};
constexpr AnchorPoint kAnchors[] = {
    {"", 0, 0},
    {"centre", 0, 0},
    {"left", -1, 0},
    {"right", 1, 0},
    {"top", 0, 1},
    {"bottom", 0, -1},
    {"top_left", -1, 1},
    {"top_right", 1, 1},
    {"bottom_left", -1, -1},
    {"bottom_right", 1, -1},
};

// The empty name matches the centre entry, so a caller that treats "no anchor" differently must
// test for it itself.
const AnchorPoint* anchor_named(std::string_view name) {
  for (const AnchorPoint& a : kAnchors)
    if (name == a.name) return &a;
  return nullptr;
}

bool is_element(const Object& o) {
  return o.get<Renderer>() || o.get<Image>() || o.get<Text>() || o.get<Button>() ||
         o.get<Sprite>() || o.get<ClippedSprite>() || o.get<Slider>();
}

// Looks through the whole subtree, inactive objects included, so hiding a rectangle does not
// change the canvas's units.
bool uses_layout_rects(const Object& o) {
  if (o.get<RectLayout>()) return true;
  for (std::size_t i = 0; i < o.child_count(); ++i)
    if (uses_layout_rects(*o.child(i))) return true;
  return false;
}

// The order of the tests decides when an object has several components: an image that also carries
// a Text is an image. A panel is never returned here, since element() makes one out of a renderer
// once its children are known.
ElementKind kind_of(const Object& o) {
  // A slider's button is its change event (ui.h): it is still a slider.
  if (o.get<Slider>()) return ElementKind::slider;
  if (o.get<Button>()) return ElementKind::button;
  if (o.get<ClippedSprite>()) return ElementKind::clipped_sprite;
  if (o.get<Sprite>()) return ElementKind::sprite;
  if (o.get<Image>()) return ElementKind::image;
  if (o.get<Text>()) return ElementKind::text;
  return ElementKind::renderer;
}

// Reads `kind` and `hears_pointer`, so both must be filled in before the call.
Role default_role(const CanvasElement& e) {
  if (e.kind == ElementKind::button) return Role::button;
  if (e.kind == ElementKind::slider || e.hears_pointer) return Role::control;
  if (e.kind == ElementKind::text) return Role::body;
  if (e.kind == ElementKind::panel) return Role::panel;
  return Role::plain;
}

Color times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Sprites show a colour per frame number of their collection.
constexpr Color kSpriteFrames[] = {
    {0.95f, 0.75f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1},   {0.45f, 0.85f, 0.35f, 1},
    {0.9f, 0.35f, 0.3f, 1},  {0.7f, 0.45f, 0.9f, 1},   {0.95f, 0.55f, 0.75f, 1},
    {0.5f, 0.5f, 0.5f, 1},   {0.95f, 0.95f, 0.95f, 1},
};

// What the walk carries down a subtree.
struct Context {
  bool on_canvas = false;
  float unit = 1;     // pixels per unit of position on the canvas being laid out
  float shift_x = 0;  // pixels the nearest anchor moves the subtree by
  float shift_y = 0;
  int layer = 0;
  float zoom = 1;
};

// Does the walk and appends to the caller's layout. It keeps a reference to that layout, whose
// window size must be set before construction.
class Layout {
 public:
  Layout(CanvasLayout& out, bool flat) : out_(out), flat_(flat) {
    out_.canvas = canvas_rect(out.width, out.height);
    out_.safe = safe_area(out_.canvas);
    out_.unit = out_.canvas.height / kCanvasHeight;
    // The 16:9 reference area is built at the actual canvas height, so both safe areas are in the
    // same pixels and can be subtracted.
    design_safe_ = safe_area({0, 0, out_.canvas.height * kDesignAspect, out_.canvas.height});
  }

  void walk(const Object& o, Context c) {
    if (!o.active_in_hierarchy()) return;
    // Units are chosen once, at the topmost canvas object, and a Canvas nested below keeps them.
    // On a canvas 1080 pixels high a layout unit is 1 pixel, a canvas unit 108.
    if (!c.on_canvas && (o.get<Canvas>() || flat_)) {
      c.on_canvas = true;
      c.unit = uses_layout_rects(o) ? out_.canvas.height / kLayoutHeight : out_.unit;
    }
    if (!c.on_canvas) {
      for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i), c);
      return;
    }
    // Read before the object becomes an element, so its own Look moves and scales the object as
    // well as its subtree.
    if (const Look* look = o.get<Look>()) {
      // An empty anchor keeps the one the subtree is under.
      if (const AnchorPoint* a = anchor_named(look->anchor); a && !look->anchor.empty())
        anchor(*a, c);
      // A child can rise above its parent's layer but never sink below it.
      c.layer = std::max(c.layer, look->layer);
      // Zooms multiply down the tree; zero or less leaves the inherited zoom as it is.
      if (look->zoom > 0) c.zoom *= look->zoom;
    }
    if (is_element(o)) {
      // element() walks the children itself, so walking them here too would list them twice.
      element(o, c);
      return;
    }
    for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i), c);
  }

 private:
  // How far the anchor's point of the safe area lies from where it lies on the 16:9 canvas.
  void anchor(const AnchorPoint& a, Context& c) const {
    const ScreenRect& now = out_.safe;
    const float dx_now = (now.width / 2) * a.across,
                dx_design = (design_safe_.width / 2) * a.across;
    const float dy_now = (now.height / 2) * a.up, dy_design = (design_safe_.height / 2) * a.up;
    // Replaces the shift of an outer anchor instead of adding to it. On a 2340 x 1080 canvas the
    // safe half width is 1089 pixels against 933 at 16:9, so "right" shifts by 156.
    c.shift_x = dx_now - dx_design;
    c.shift_y = dy_now - dy_design;
  }

  CanvasElement base(const Object& o, const Context& c) const {
    CanvasElement e;
    e.kind = kind_of(o);
    e.object = o.id();
    // Needs at least one component, which is_element has already established by finding one.
    e.handle = o.components().front()->id();
    e.path = o.path();
    e.name = o.name();
    e.layer = c.layer;
    return e;
  }

  // Later steps override earlier ones: image, sprite and clipped sprite replace the renderer's
  // colour, and a disabled one of them hides the element even if the renderer is on.
  void style(const Object& o, CanvasElement& e) const {
    const Renderer* r = o.get<Renderer>();
    e.visible = !r || r->enabled();
    if (r) e.color = r->color;
    if (const Button* b = o.get<Button>()) {
      e.has_button = true;
      e.button_enabled = b->enabled();
    }
    e.blocks = e.kind != ElementKind::text;
    for (const auto* b : o.get_all<Behaviour>()) {
      // A disabled behaviour neither counts as one nor makes the element hear the pointer.
      if (!b->enabled()) continue;
      e.has_behaviours = true;
      if (const TypeInfo* t = b->type(); t && t->hears_pointer) e.hears_pointer = true;
    }
    if (const Image* i = o.get<Image>()) {
      e.color = i->color;
      e.fill = i->fill_amount();
      e.visible = e.visible && i->enabled();
    }
    if (const Sprite* s = o.get<Sprite>()) {
      const int n = static_cast<int>(std::size(kSpriteFrames));
      // The double remainder keeps negative frames in the table: with 8 colours, frame -1 gives
      // -1, then 7.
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
    if (const Slider* s = o.get<Slider>())
      e.fill =
          s->max > s->min ? std::clamp((s->value - s->min) / (s->max - s->min), 0.0f, 1.0f) : 0.0f;
    const Look* look = o.get<Look>();
    if (look) {
      e.text = look->label;
      e.icon = look->icon;
    }
    // A text field shows what was typed, or its label while it is empty.
    if (const InputField* f = o.get<InputField>(); f && !f->text().empty()) e.text = f->text();
    // An enabled Text wins over label and typed text, even when it is empty.
    if (const Text* t = o.get<Text>(); t && t->enabled()) {
      e.text = t->text;
      e.text_color = t->color;
      e.text_coloured = !(t->color == Color::white());
    }
    // Has to follow the behaviour loop, which sets `hears_pointer`. A role named by the Look then
    // replaces this default, while an unknown name leaves it.
    e.role = default_role(e);
    if (look)
      if (const auto role = role_named(look->role)) e.role = *role;
    // A sprite given a face by its Look is drawn in that face, tinted only by its own colour; the
    // colours of its collection's frames stand in for pictures on plain sprites.
    if (const Sprite* s = o.get<Sprite>(); s && e.role != Role::plain) e.color = s->color;
    // Zoom is left out here, because own_size measures text from this height and element() zooms
    // the result.
    e.text_height = text_size(e.role) * std::abs(o.transform().lossy_scale().y) * out_.unit;
  }

  static ScreenRect centred(float x, float y, Size s) {
    return {x - s.width / 2, y - s.height / 2, s.width, s.height};
  }

  // The first source that applies wins: layout rectangle, Look size with both sides set, measured
  // text, then the kind's size. Absolute scales keep mirrored objects from getting negative sizes.
  // A five-letter text 32.4 pixels high comes out about 89 wide and 42 high.
  Size own_size(const Object& o, const CanvasElement& e, const Context& c) const {
    const Vec3 s = o.transform().lossy_scale();
    const float sx = std::abs(s.x), sy = std::abs(s.y);
    if (const RectLayout* r = o.get<RectLayout>())
      return {r->width * sx * c.unit, r->height * sy * c.unit};
    if (const Look* look = o.get<Look>(); look && look->width > 0 && look->height > 0)
      return {look->width * sx * out_.unit, look->height * sy * out_.unit};
    if (e.kind == ElementKind::text)
      // Wide enough for the text in a proportional font.
      return {0.55f * e.text_height * static_cast<float>(e.text.size()), e.text_height * 1.3f};
    const Size k = kind_size(e.kind);
    return {k.width * sx * out_.unit, k.height * sy * out_.unit};
  }

  void element(const Object& o, const Context& c) {
    CanvasElement e = base(o, c);
    style(o, e);
    const Vec3 p = o.transform().position();
    const float x = out_.canvas.centre_x() + p.x * c.unit * c.zoom + c.shift_x;
    const float y = out_.canvas.centre_y() + p.y * c.unit * c.zoom + c.shift_y;
    // An index is kept, not a reference, because walking the children may grow the vector and move
    // its elements.
    const std::size_t index = out_.elements.size();
    out_.elements.push_back(std::move(e));
    for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i), c);
    CanvasElement& self = out_.elements[index];
    const Size size = own_size(o, self, c);
    self.rect = centred(x, y, {size.width * c.zoom, size.height * c.zoom});
    // Comes after own_size, otherwise a text's size would be zoomed twice.
    self.text_height *= c.zoom;
    const std::size_t first_child = index + 1;
    // An element of a size of its own (a layout rectangle, a Look's size) keeps it.
    const Look* look = o.get<Look>();
    // The walk only appends, so everything past `index` is a descendant; if there is nothing, the
    // element keeps its own size.
    if (out_.elements.size() == first_child || o.get<RectLayout>() || (look && look->width > 0))
      return;
    // A panel: the box around its children's elements.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // Takes in all descendants, hidden ones too, so a panel does not change size when a child's
    // `visible` is switched.
    for (std::size_t i = first_child; i < out_.elements.size(); ++i) {
      const ScreenRect& r = out_.elements[i].rect;
      x0 = std::min(x0, r.x);
      y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.right());
      y1 = std::max(y1, r.top());
    }
    const Vec3 s = o.transform().lossy_scale();
    const float pad_x = kPanelPadding * std::abs(s.x) * out_.unit;
    const float pad_y = kPanelPadding * std::abs(s.y) * out_.unit;
    // Padding goes on both sides: children spanning 100 to 300 with 43.2 of padding give a box
    // from 56.8, 286.4 wide.
    self.rect = {x0 - pad_x, y0 - pad_y, x1 - x0 + 2 * pad_x, y1 - y0 + 2 * pad_y};
    // Only a bare renderer becomes a panel; a button or image around children takes the box but
    // keeps its kind.
    if (self.kind == ElementKind::renderer) {
      self.kind = ElementKind::panel;
      if (self.role == Role::plain) self.role = Role::panel;
    }
  }

  CanvasLayout& out_;
  bool flat_;
  ScreenRect design_safe_;
};

}  // namespace

std::optional<Role> role_named(std::string_view name) {
  for (const auto& [n, role] : kRoles)
    if (name == n) return role;
  return std::nullopt;
}

bool is_anchor(std::string_view name) {
  return anchor_named(name) != nullptr;
}

CanvasLayout lay_out_canvases(const World& world, int width, int height) {
  CanvasLayout out;
  out.width = width;
  out.height = height;
  // Without a world camera every root is laid out as canvas, whether or not it has a Canvas.
  Layout layout(out, !shows_world(world));
  for (Object* root : world.roots()) layout.walk(*root, Context{});
  // The sort must be stable: within a layer it keeps the walk's order, so children stay above
  // their parents for drawing and for hit().
  std::stable_sort(
      out.elements.begin(), out.elements.end(),
      [](const CanvasElement& a, const CanvasElement& b) { return a.layer < b.layer; });
  return out;
}

}  // namespace platform
