#pragma once
// What the player sees of the HUD and menus: plain data components that the game writes and the
// runner, the inspector and a window front end read.

#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/render.h"

namespace platform {

// Draws the object (mesh or sprite); `enabled` is its visibility.
class Renderer : public Component {
 public:
  Color color = Color::white();
  // The simple shape drawn for an object without colliders or a Mesh: "box" (also when
  // empty), "sphere", "cylinder" or "plane" (10 x 10), at unit size times the object's scale.
  std::string mesh;
  // The shared materials of its slots, by asset name (render.h).
  std::vector<std::string> materials;
  // Presentation only, which headless runs never read: the model drawn in place of the shape
  // or colliders (a file content/models/<model>.gltf), and, above 0, the width of a road drawn
  // through the object's children in order (a course's route).
  std::string model;
  bool fit_colliders = false;  // the model, made at unit size, fills each of its box colliders
  float road_width = 0;

  // The renderer's own copy of its first material, made from the shared asset on first use, so
  // that changing it leaves the asset and other renderers alone.
  Material& material();
  // That copy if it was made, else null (a front end reads it without making one).
  const Material* own_material() const { return own_material_ ? &*own_material_ : nullptr; }
  static void reflect(TypeBuilder<Renderer>& t);

 private:
  // The offset of the own material's main texture ("_MainTex").
  Vec3 main_texture_offset() const;
  void set_main_texture_offset(Vec3 offset);

  std::optional<Material> own_material_;
};

// A canvas that draws a group of HUD elements.
class Canvas : public Component {
 public:
  static void reflect(TypeBuilder<Canvas>& t);
};

// A label: canvas text or text mesh.
class Text : public Component {
 public:
  std::string text;
  Color color = Color::white();
  static void reflect(TypeBuilder<Text>& t);
};

// A UI image; the fill amount is the shown fraction of a filled image.
class Image : public Component {
 public:
  Color color = Color::white();
  float fill_amount() const { return fill_amount_; }
  void set_fill_amount(float f);
  static void reflect(TypeBuilder<Image>& t);

 private:
  float fill_amount_ = 1;
};

// A value the player sets by dragging along the slider (left is `min`, right `max`) or a notch
// at a time from the keys and a gamepad. A Button on the same object is its change event: each
// move the player makes that changes the value clicks it.
class Slider : public Component {
 public:
  float value = 0;
  float min = 0;
  float max = 1;
  // The values a step stops at, in rising order; none: tenths of the range.
  std::vector<float> notches;

  // The player moves the slider to `v` (kept within min..max). True when the value changed.
  bool move_to(float v);
  // The player moves it one notch up (+1) or down (-1).
  bool step(int direction);
  static void reflect(TypeBuilder<Slider>& t);
};

// An on-screen button bound to an operation by name. A click sends `operation` (with
// `argument`, read as an int or a float when it is written as one) to the objects of `target`
// (the button's own object when empty). Only an active object with an enabled button reacts.
class Button : public Component {
 public:
  ObjRef target;
  std::string operation;
  std::string argument;

  // True when the click was taken.
  bool click();
  static void reflect(TypeBuilder<Button>& t);
};

// A rectangle of the canvas layout: its size; the object's local position places it.
class RectLayout : public Component {
 public:
  float width = 100;
  float height = 100;
  static void reflect(TypeBuilder<RectLayout>& t);
};

// A text input field of the canvas: what the player typed. Only printable text is kept (valid
// UTF-8 without control characters), and at most `character_limit` characters (0: no limit).
class InputField : public Component {
 public:
  int character_limit = 0;

  std::string text() const { return text_; }
  // Replaces the text with the printable part of `typed`, cut at the limit.
  void set_text(std::string typed);
  // Appends what the player typed, as far as the limit allows.
  void type(const std::string& typed);
  static void reflect(TypeBuilder<InputField>& t);

 private:
  std::string text_;
};

// How an element of a canvas looks to the player and where it sits on screens of other shapes:
// presentation only, read by the window player and the layout check (canvas_layout.h); no game
// script acts on it.
class Look : public Component {
 public:
  // The words on the element, written for players; a Text on the object (which the game writes)
  // is shown instead.
  std::string label;
  // An icon of content/ui/ by name ("pause" draws content/ui/pause.svg), beside the label or alone.
  std::string icon;
  // The point of the safe area its subtree keeps its distance from: "centre" (also when empty),
  // "left", "right", "top", "bottom", "top_left", "top_right", "bottom_left" or "bottom_right".
  std::string anchor;
  // What it is drawn as (colours, shape, text size): "title", "body", "hud", "button", "control",
  // "panel", "card", "badge" or "plain"; empty: by its kind.
  std::string role;
  // Its size in canvas units at scale 1, in place of its kind's; 0 keeps the kind's.
  float width = 0;
  float height = 0;
  // Drawn above lower layers (a dialog over the screen it covers); taken on by the subtree.
  int layer = 0;
  // The subtree drawn at this fraction of its size, drawn toward the canvas's centre (a route map
  // wider than the screen); 1 as authored.
  float zoom = 1;
  static void reflect(TypeBuilder<Look>& t);
};

// Parses a button or script argument: an int, a float, or else the text itself.
Value parse_argument(const std::string& text);

}  // namespace platform
