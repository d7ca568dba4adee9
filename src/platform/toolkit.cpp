#include "platform/toolkit.h"

#include <algorithm>

namespace platform {

void Sprite::reflect(TypeBuilder<Sprite>& t) {
  t.field("frame", &Sprite::frame).field("color", &Sprite::color);
}
RUSHLINE_REGISTER(Sprite)

void ClippedSprite::set_clip(float x, float y, float width, float height) {
  // The rectangle is a part of the sprite: keep it inside 0..1.
  clip_x = std::clamp(x, 0.0f, 1.0f);
  clip_y = std::clamp(y, 0.0f, 1.0f);
  clip_width = std::clamp(width, 0.0f, 1.0f - clip_x);
  clip_height = std::clamp(height, 0.0f, 1.0f - clip_y);
}

void ClippedSprite::reflect(TypeBuilder<ClippedSprite>& t) {
  t.field("clip_x", &ClippedSprite::clip_x)
      .field("clip_y", &ClippedSprite::clip_y)
      .field("clip_width", &ClippedSprite::clip_width)
      .field("clip_height", &ClippedSprite::clip_height)
      .field("color", &ClippedSprite::color);
}
RUSHLINE_REGISTER(ClippedSprite)

void TextMesh::reflect(TypeBuilder<TextMesh>& t) {
  t.field("text", &TextMesh::text).field("color", &TextMesh::color);
}
RUSHLINE_REGISTER(TextMesh)

void SpriteAnimator::play_clip(const std::string& name) {
  clip = name;
  playing = true;
}

void SpriteAnimator::awake() {
  if (play_on_start) playing = true;
}

void SpriteAnimator::reflect(TypeBuilder<SpriteAnimator>& t) {
  t.field("clip", &SpriteAnimator::clip)
      .field("play_on_start", &SpriteAnimator::play_on_start)
      .state("playing", &SpriteAnimator::playing)
      .op("Play", &SpriteAnimator::play)
      .op("PlayClip", &SpriteAnimator::play_clip)
      .op("Stop", &SpriteAnimator::stop);
}
RUSHLINE_REGISTER(SpriteAnimator)

}  // namespace platform
