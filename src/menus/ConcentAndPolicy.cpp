#include "menus/ConcentAndPolicy.h"

#include "platform/ads.h"
#include "platform/refs.h"
#include "platform/store.h"

namespace game {

void ConcentAndPolicy::start() {
  const bool answered = world().service<platform::Prefs>().store().has_key(kConsentKey);
  platform::set_active(platform::require(consentPanel, *this, "consentPanel"), !answered);
  if (answered) world().service<platform::Ads>().initialise();
}

void ConcentAndPolicy::Accept() { answer(1); }

void ConcentAndPolicy::Decline() { answer(0); }

void ConcentAndPolicy::answer(int consent) {
  world().service<platform::Prefs>().store().set_int(kConsentKey, consent);
  platform::set_active(platform::require(consentPanel, *this, "consentPanel"), false);
  world().service<platform::Ads>().initialise();
}

void ConcentAndPolicy::ShowPrivacy() {
  platform::set_active(platform::require(privacyPanel, *this, "privacyPanel"), true);
}

void ConcentAndPolicy::PrivacyOkay() {
  platform::set_active(platform::require(privacyPanel, *this, "privacyPanel"), false);
}

void ConcentAndPolicy::reflect(platform::TypeBuilder<ConcentAndPolicy>& t) {
  t.field("consentPanel", &ConcentAndPolicy::consentPanel)
      .field("privacyPanel", &ConcentAndPolicy::privacyPanel)
      .op("Accept", &ConcentAndPolicy::Accept)
      .op("Decline", &ConcentAndPolicy::Decline)
      .op("ShowPrivacy", &ConcentAndPolicy::ShowPrivacy)
      .op("PrivacyOkay", &ConcentAndPolicy::PrivacyOkay);
}
RUSHLINE_REGISTER(ConcentAndPolicy)

}  // namespace game
