#pragma once
// Where the elements of the canvases sit on a screen of a given size, read from the world's plain
// data components (ui.h, toolkit.h): the window player draws and hit-tests them, and the layout
// check of `rushline validate` holds them to the screen at the phone shapes the game is played
// on. Nothing here draws, loads a file or changes the world.
//
// The canvas. The game is played in landscape: the canvas is the window, or in a window narrower
// than 4:3 (a portrait window) or wider than 21:9 the largest rectangle of the nearest of those
// shapes, centred, the rest letterboxed. It is kCanvasHeight units tall with its origin at its
// centre, +x right, +y up. Objects on a canvas (an object with a Canvas and its descendants, or
// every object of a scene that shows no world) are elements: an element sits centred on its
// world x, y; its size is its Look's size, else its kind's (kind_size), times its lossy scale;
// an element whose children are elements is a panel around them, padded. A canvas whose elements
// carry layout rectangles (RectLayout) is measured in layout units, 1080 to the canvas height,
// and such an element is its rectangle's size.
//
// Anchors. Positions are authored on the 16:9 canvas. An object whose Look names an anchor (an
// edge, a corner or the centre) keeps its distance from that point of the safe area on screens of
// other shapes: its subtree moves by as much as that point moved from where it lies at 16:9. The
// safe area is the canvas less kSafeMargin all round, and at shapes wider than 2:1 (phones with a
// camera cut-out at one side) kCutOutInset more at the left and right.
//
// Order. Elements are listed parents first, in scene order, then by layer (Look::layer, taken on
// by the subtree): the last is drawn on top and catches the pointer first.
//
// Pixels count from the window's bottom-left corner, x right and y up, as the input service's
// pointer does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/world.h"

namespace platform {

inline constexpr float kCanvasHeight = 10;
inline constexpr float kNarrowestCanvas = 4.0f / 3;  // portrait windows letterbox to this
inline constexpr float kWidestCanvas = 21.0f / 9;
inline constexpr float kDesignAspect = 16.0f / 9;  // the shape positions are authored for
inline constexpr float kSafeMargin = 0.25f;        // canvas units
inline constexpr float kCutOutInset = 0.5f;        // canvas units, at shapes wider than 2:1

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, from the bottom-left corner
  bool contains(float px, float py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
  float centre_x() const { return x + width / 2; }
  float centre_y() const { return y + height / 2; }
  float right() const { return x + width; }
  float top() const { return y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  // Shares more than a sliver (`slack` pixels) with `o`; touching edges do not overlap.
  bool overlaps(const ScreenRect& o, float slack = 0.5f) const;
  bool inside(const ScreenRect& o, float slack = 0.5f) const;
  bool outside(const ScreenRect& o) const;  // shares nothing with `o`
};

enum class ElementKind { panel, button, image, text, sprite, clipped_sprite, slider, renderer };

// What a text or a face is drawn as; the window player's style gives each its colours and sizes.
enum class Role { plain, title, body, hud, button, control, panel, card, badge, bar };

struct CanvasElement {
  ElementKind kind = ElementKind::renderer;
  Role role = Role::plain;
  std::uint64_t object = 0;  // object id
  std::uint64_t handle = 0;  // one component of the object, to find it again by id
  std::string path;
  std::string name;
  ScreenRect rect;
  Color color = Color::white();  // the game's colour (renderer, image, sprite), white untouched
  bool visible = true;
  // Catches the pointer (it has a button, an image or a renderer); texts let it through.
  bool blocks = true;
  bool has_button = false;
  bool button_enabled = false;
  bool has_behaviours = false;  // enabled behaviours on the object
  bool hears_pointer = false;   // an enabled behaviour of its own answers pointer down / up
  // The words shown: the object's Text (which the game writes) or else its Look's label.
  std::string text;
  Color text_color = Color::white();
  bool text_coloured = false;  // the Text's colour was set (not the default white)
  float text_height = 0;       // pixels
  std::string icon;            // an icon of content/ui by name
  int layer = 0;
  // Filled part (image fill amount, slider value), left to right; 1 shows all.
  float fill = 1;
  // Clip rectangle in the element's own 0..1 coordinates.
  float clip_x = 0, clip_y = 0, clip_width = 1, clip_height = 1;

  // A control the player presses or drags: a button, a slider or a pointer-hearing behaviour.
  bool interactive() const { return has_button || hears_pointer || kind == ElementKind::slider; }
  // Shown to the player: visible and of some size (a control shrunk to nothing is hidden).
  bool shown() const { return visible && !rect.empty(); }
};

struct CanvasLayout {
  int width = 0, height = 0;  // the window
  ScreenRect canvas;          // the landscape canvas inside it
  ScreenRect safe;            // where every control must lie
  float unit = 1;             // pixels per canvas unit
  std::vector<CanvasElement> elements;

  const CanvasElement* hit(float x, float y) const;
  const CanvasElement* element(std::string_view path) const;
};

// The landscape canvas of a window, and its safe area.
ScreenRect canvas_rect(int width, int height);
ScreenRect safe_area(const ScreenRect& canvas);

// Whether the scene shows a world: an enabled camera that is not a HUD camera, on an active
// object. A scene that shows none (the menus) is all canvas.
bool shows_world(const World& world);

// The role a Look names ("button"), nothing for an unknown name; whether a Look's anchor is one
// ("" and "centre" included).
std::optional<Role> role_named(std::string_view name);
bool is_anchor(std::string_view name);

// Lays out every canvas of the world on a `width` x `height` window.
CanvasLayout lay_out_canvases(const World& world, int width, int height);

}  // namespace platform
