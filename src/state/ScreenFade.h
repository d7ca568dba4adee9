#pragma once
// The level ends' fade to black and back on a full-screen image: darkened by kAlphaStep every
// kOutStep seconds, held black for kHold seconds, cleared by kAlphaStep every kInStep seconds.
// Each step runs as a fresh routine of its owner, so a second fade without a reset starts where
// the last one ended; these are the steps the owners' routines share.

#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/refs.h"
#include "platform/routine.h"
#include "platform/world.h"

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

  // One step of an owner's fade to black: switches the audio pause as the owner's fade does,
  // shows the image, waits a step and darkens it; not yet black, it starts the owner's next step
  // (`again`, its `fadeOut`); black, it holds and then runs `black`.
  template <class Owner, class Then>
  static platform::Routine out_step(Owner& owner, const platform::ObjRef& image, float& alpha,
                                    bool pause_audio, void (Owner::*again)(), Then black) {
    owner.world().template service<platform::AudioPause>().set_paused(pause_audio);
    platform::activate(image, true, owner, "fadeImg");
    co_await platform::seconds(kOutStep);
    if (!darken(owner, image, alpha)) {
      (owner.*again)();
      co_return;
    }
    co_await platform::seconds(kHold);
    black();
  }

  // One step of an owner's fade back in: waits a step and lightens the image; not yet clear, it
  // starts the owner's next step (`again`, its `fadeIn`); clear, it runs `clear`.
  template <class Owner, class Then>
  static platform::Routine in_step(Owner& owner, const platform::ObjRef& image, float& alpha,
                                   void (Owner::*again)(), Then clear) {
    co_await platform::seconds(kInStep);
    if (!lighten(owner, image, alpha)) {
      (owner.*again)();
      co_return;
    }
    clear();
  }
};

}  // namespace game
