/*
 * Keeps the ads service's flags and passes each request through tell, which counts and reports it
 * under one event name.
 */
#include "platform/ads.h"

#include <string>

namespace platform {

void Ads::tell(const char* event) {
  world_.count(event);
  world_.report(event);
}

void Ads::initialise() {
  initialised_ = true;
  tell("ads.init");
}

void Ads::show_banner() {
  banner_shown_ = true;
  tell("ads.banner.show");
}

void Ads::hide_banner() {
  banner_shown_ = false;
  tell("ads.banner.hide");
}

void Ads::show_interstitial() {
  tell("ads.interstitial");
}

void Ads::show_rewarded(const std::function<void()>& on_success,
                        const std::function<void()>& on_failure) {
  tell("ads.rewarded");
  // Binds to the chosen action without copying it; an empty one is skipped, since calling an empty
  // std::function throws.
  const auto& outcome = rewarded_pays_out ? on_success : on_failure;
  if (outcome) outcome();
}

}  // namespace platform
