/*
 * Moves a fade's opacity one step at a time and shows it on the image. The owner keeps both alphas
 * between steps, and the returned flag tells its routine when to stop.
 */
#include "state/ScreenFade.h"

#include "platform/refs.h"
#include "platform/ui.h"
#include "state/GameManager.h"

namespace game {

namespace {
// The caller has already changed alpha, so the fade's count advances even when no picture is
// found.
void show_alpha(platform::Behaviour& owner, const platform::ObjRef& image, float alpha) {
  if (auto* picture = platform::require_component<platform::Image>(
          platform::require(image, owner, "fadeImg"), "Image"))
    picture->color.a = alpha;
}
}  // namespace

bool ScreenFade::darken(platform::Behaviour& owner, const platform::ObjRef& image, float& alpha) {
  alpha += kAlphaStep;
  show_alpha(owner, image, alpha);
  return alpha >= 1;
}

bool ScreenFade::lighten(platform::Behaviour& owner, const platform::ObjRef& image, float& alpha) {
  alpha -= kAlphaStep;
  show_alpha(owner, image, alpha);
  return alpha <= 0;
}

void ScreenFade::finish(platform::Behaviour& owner, const platform::ObjRef& image, float& out_alpha,
                        float& in_alpha) {
  GameManager& gm = GameManager::Instance(owner.world());
  // Once FadeProcess is set, the alphas stay where they ended, so another darken reports black on
  // its first step.
  if (!gm.FadeProcess) {
    gm.FadeProcess = true;
    out_alpha = 0;
    in_alpha = 1;
  }
  platform::activate(image, false, owner, "fadeImg");
}

}  // namespace game
