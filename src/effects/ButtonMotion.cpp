/*
 * Starts the endless back-and-forth tweens of menu buttons and arrows, once per object; the tween
 * service then does all the moving.
 */
#include "effects/ButtonMotion.h"

#include "platform/tween.h"

namespace game {

namespace {

constexpr float kNudge = 0.2f;
constexpr float kNudgeSeconds = 0.5f;

void nudge(platform::Object& o, platform::Vec3 by) {
  // The target is fixed from the position at start, so the object must already be in place.
  const platform::Vec3 p = o.transform().position();
  o.world()
      .service<platform::Tweens>()
      .move(o)
      .to({p.x + by.x, p.y + by.y, 0})
      .world()
      .time(kNudgeSeconds)
      .ease(platform::Ease::out_sine)
      .ping_pong()
      .start();
}

}  // namespace

void ButtonEffect::start() {
  // The tween starts from this tilt, so it swings evenly about the starting angle if that is 0: 10
  // degrees, about 0.22 s each way.
  object().transform().rotate(platform::Vec3{0, 0, 1}, 5, platform::Space::self);
  world().service<platform::Tweens>().rotate(object()).z(-5).local().speed(45).ping_pong().start();
}

void ButtonEffect::reflect(platform::TypeBuilder<ButtonEffect>&) {}
RUSHLINE_REGISTER(ButtonEffect)

void ArrowEffect::start() {
  world().service<platform::Tweens>().scale(object()).x(0.98f).speed(0.1f).ping_pong().start();
}

void ArrowEffect::reflect(platform::TypeBuilder<ArrowEffect>&) {}
RUSHLINE_REGISTER(ArrowEffect)

void LeftArrowEffect::start() {
  nudge(object(), {kNudge, 0, 0});
}

void LeftArrowEffect::reflect(platform::TypeBuilder<LeftArrowEffect>&) {}
RUSHLINE_REGISTER(LeftArrowEffect)

void DownArrowEffect::start() {
  nudge(object(), {0, -kNudge, 0});
}

void DownArrowEffect::reflect(platform::TypeBuilder<DownArrowEffect>&) {}
RUSHLINE_REGISTER(DownArrowEffect)

}  // namespace game
