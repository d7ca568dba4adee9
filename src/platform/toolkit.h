#pragma once
// The 2D sprite and button toolkit: plain data components the game writes and a front end draws.
// Toolkit buttons are platform::Button (ui.h): they send an operation by name, and switching
// the component off switches the button's input off.

#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace platform {

// A sprite from a sprite collection; `frame` picks the picture shown.
class Sprite : public Component {
 public:
  int frame = 0;
  Color color = Color::white();
  static void reflect(TypeBuilder<Sprite>& t);
};

// A sprite drawn only inside its clip rectangle, in the sprite's own 0..1 coordinates
// (a loading or health bar clipped to a fraction).
class ClippedSprite : public Component {
 public:
  float clip_x = 0;
  float clip_y = 0;
  float clip_width = 1;
  float clip_height = 1;
  Color color = Color::white();

  void set_clip(float x, float y, float width, float height);
  static void reflect(TypeBuilder<ClippedSprite>& t);
};

// A text drawn in the scene rather than on a canvas; read and written like any Text.
class TextMesh : public Text {
 public:
  static void reflect(TypeBuilder<TextMesh>& t);
};

// Plays the frames of a named clip of a sprite collection.
class SpriteAnimator : public Component {
 public:
  std::string clip;
  bool play_on_start = false;
  bool playing = false;

  void play() { playing = true; }
  void play_clip(const std::string& name);
  void stop() { playing = false; }

  void awake() override;
  static void reflect(TypeBuilder<SpriteAnimator>& t);
};

}  // namespace platform
