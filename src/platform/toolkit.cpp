/*
 * Registers the toolkit's components for reflection and implements the methods that the header
 * leaves out of line. Nothing here draws or steps frames: the animator's methods only change the
 * `clip` and `playing` fields.
 */
#include "platform/toolkit.h"

#include <algorithm>

namespace platform {

void Sprite::reflect(TypeBuilder<Sprite>& t) {
  t.RL_FIELD(frame).RL_FIELD(color);
}
RUSHLINE_REGISTER(Sprite)

void ClippedSprite::set_clip(float x, float y, float width, float height) {
  // The rectangle is a part of the sprite: keep it inside 0..1.
  clip_x = std::clamp(x, 0.0f, 1.0f);
  clip_y = std::clamp(y, 0.0f, 1.0f);
  // Relies on the origin clamped just above: x 0.75 with width 0.5 leaves a width of 0.25.
  clip_width = std::clamp(width, 0.0f, 1.0f - clip_x);
  clip_height = std::clamp(height, 0.0f, 1.0f - clip_y);
}

void ClippedSprite::reflect(TypeBuilder<ClippedSprite>& t) {
  t.RL_FIELD(clip_x).RL_FIELD(clip_y).RL_FIELD(clip_width).RL_FIELD(clip_height).RL_FIELD(color);
}
RUSHLINE_REGISTER(ClippedSprite)

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
  t.RL_FIELD(text).RL_FIELD(color);
}
RUSHLINE_REGISTER(TextMesh)

void SpriteAnimator::play_clip(const std::string& name) {
  clip = name;
  playing = true;
}

void SpriteAnimator::awake() {
  // Only raises the flag, so a `playing` that was already set stays set when `play_on_start` is
  // false.
  if (play_on_start) playing = true;
}

void SpriteAnimator::reflect(TypeBuilder<SpriteAnimator>& t) {
  t.RL_FIELD(clip)
      .RL_FIELD(play_on_start)
      .RL_STATE(playing)
      .op("Play", &SpriteAnimator::play)
      .op("PlayClip", &SpriteAnimator::play_clip)
      .op("Stop", &SpriteAnimator::stop);
}
RUSHLINE_REGISTER(SpriteAnimator)

}  // namespace platform
