#pragma once
// The ads service. There is no advertising network behind it here: the headless service
// records each request (world counters "ads.init", "ads.banner.show", "ads.banner.hide",
// "ads.interstitial", "ads.rewarded") and tells it through world.report.

#include <functional>

#include "platform/world.h"

namespace platform {

class Ads : public Service {
 public:
  explicit Ads(World& world) : world_(world) {}

  // Whether there is an ads service at all; callers skip their request silently when not.
  bool available() const { return available_; }
  void set_available(bool on) { available_ = on; }

  bool initialised() const { return initialised_; }
  void initialise();

  bool banner_shown() const { return banner_shown_; }
  void show_banner();
  void hide_banner();
  void show_interstitial();
  // Shows a rewarded advert, then calls exactly one of the two actions (headless: at once,
  // by `rewarded_pays_out`).
  void show_rewarded(const std::function<void()>& on_success,
                     const std::function<void()>& on_failure);
  bool rewarded_pays_out = true;

 private:
  void tell(const char* event);

  World& world_;
  bool available_ = true;
  bool initialised_ = false;
  bool banner_shown_ = false;
};

}  // namespace platform
