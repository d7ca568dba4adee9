/*
 * Forwards button calls to the platform's ads service and counts rewarded results on two labels.
 * ShowRewardedAd hands the service one callback for success and one for failure; each sends an
 * operation to this script's object, where RewardSuccessfull or RewardFailed raises its counter
 * and show_count writes it out.
 */
#include "menus/AdsCallingScript.h"

#include <string>

#include "platform/ads.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

void AdsCallingScript::InitializeAds() {
  world().service<platform::Ads>().initialise();
  show_count(success, "success", 0);
  show_count(fails, "fails", 0);
}

void AdsCallingScript::ShowIntersitial() {
  world().service<platform::Ads>().show_interstitial();
}

void AdsCallingScript::ShowBanner() {
  world().service<platform::Ads>().show_banner();
}

void AdsCallingScript::HideBanner() {
  world().service<platform::Ads>().hide_banner();
}

void AdsCallingScript::ShowRewardedAd() {
  // The ads service may answer later: reach this script by id, in case it is gone by then.
  platform::World& w = world();
  const auto self = id();
  // Captures the id by value and the world by reference, so the world must outlive the request. If
  // the id no longer resolves, the answer is dropped. The operation goes by name, so both strings
  // must match the names registered in reflect.
  auto deliver = [&w, self](const char* operation) {
    if (auto c = w.component(self)) c->object().send(operation);
  };
  w.service<platform::Ads>().show_rewarded([deliver] { deliver("RewardSuccessfull"); },
                                           [deliver] { deliver("RewardFailed"); });
}

void AdsCallingScript::RewardSuccessfull() {
  ++successCount;
  show_count(success, "success", successCount);
}

void AdsCallingScript::RewardFailed() {
  ++failCOunt;
  show_count(fails, "fails", failCOunt);
}

void AdsCallingScript::show_count(const platform::ObjRef& label, const char* what, int count) {
  // A label without a Text leaves the number unshown, but the counter has already been raised.
  if (auto text = platform::require_component<platform::Text>(platform::require(label, *this, what),
                                                              "Text"))
    text->text = std::to_string(count);
}

void AdsCallingScript::reflect(platform::TypeBuilder<AdsCallingScript>& t) {
  t.RL_FIELD(success)
      .RL_FIELD(fails)
      .RL_STATE(successCount)
      .RL_STATE(failCOunt)
      .RL_OP(InitializeAds)
      .RL_OP(ShowIntersitial)
      .RL_OP(ShowBanner)
      .RL_OP(HideBanner)
      .RL_OP(ShowRewardedAd)
      .RL_OP(RewardSuccessfull)
      .RL_OP(RewardFailed);
  t.needs_ref(RL_MEMBER_(success), {.component = "Text"})
      .needs_ref(RL_MEMBER_(fails), {.component = "Text"});
}
RUSHLINE_REGISTER(AdsCallingScript)

}  // namespace game
