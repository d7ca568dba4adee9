#pragma once
// The level ends' fade to black and back on a full-screen image: darkened by kAlphaStep every
// kOutStep seconds, held black for kHold seconds, cleared by kAlphaStep every kInStep seconds.
// Each step runs as a fresh routine of its owner, so a second fade without a reset starts where
// the last one ended; these are the steps the owners' routines share.

#include "platform/behaviour.h"

namespace game {

struct ScreenFade {
  static constexpr float kOutStep = 0.15f;
  static constexpr float kInStep = 0.1f;
  static constexpr float kHold = 1;
  static constexpr float kAlphaStep = 0.1f;

  // One step darker (`alpha` grows) shown on the image's colour; true once black.
  static bool darken(platform::Behaviour& owner, const platform::ObjRef& image, float& alpha);
  // One step lighter (`alpha` falls); true once clear.
  static bool lighten(platform::Behaviour& owner, const platform::ObjRef& image, float& alpha);
  // The fade is over: the run's first fade resets both alphas for the next; the image goes.
  static void finish(platform::Behaviour& owner, const platform::ObjRef& image, float& out_alpha,
                     float& in_alpha);
};

}  // namespace game
