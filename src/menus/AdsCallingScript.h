#pragma once
// A test panel of ad buttons, counting the rewarded ads that paid out and those that failed.

#include "platform/behaviour.h"

namespace game {

class AdsCallingScript : public platform::Behaviour {
 public:
  platform::ObjRef success;  // canvas text showing successCount
  platform::ObjRef fails;    // canvas text showing failCOunt
  int successCount = 0;
  int failCOunt = 0;

  void InitializeAds();
  void ShowIntersitial();
  void ShowBanner();
  void HideBanner();
  void ShowRewardedAd();
  void RewardSuccessfull();
  void RewardFailed();
  static void reflect(platform::TypeBuilder<AdsCallingScript>& t);

 private:
  void show_count(const platform::ObjRef& label, const char* what, int count);
};

}  // namespace game
