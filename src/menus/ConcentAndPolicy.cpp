/*
 * Shows the consent panel when no answer is stored yet, and otherwise starts the ads service at
 * once. Either answer takes the same path: the value is stored, the panel hides and ads start. The
 * privacy panel opens and closes on its own, leaving the stored answer untouched.
 */
#include "menus/ConcentAndPolicy.h"

#include "platform/ads.h"
#include "platform/refs.h"
#include "platform/store.h"

namespace game {

void ConcentAndPolicy::start() {
  // Tests for the key, not its value: a stored 0 counts as answered, so a player who declined is
  // not asked again.
  const bool answered = world().service<platform::Prefs>().store().has_key(kConsentKey);
  platform::activate(consentPanel, !answered, *this, "consentPanel");
  if (answered) world().service<platform::Ads>().initialise();
}

void ConcentAndPolicy::Accept() {
  answer(1);
}

void ConcentAndPolicy::Decline() {
  answer(0);
}

void ConcentAndPolicy::answer(int consent) {
  world().service<platform::Prefs>().store().set_int(kConsentKey, consent);
  platform::activate(consentPanel, false, *this, "consentPanel");
  world().service<platform::Ads>().initialise();
}

void ConcentAndPolicy::ShowPrivacy() {
  platform::activate(privacyPanel, true, *this, "privacyPanel");
}

void ConcentAndPolicy::PrivacyOkay() {
  platform::activate(privacyPanel, false, *this, "privacyPanel");
}

void ConcentAndPolicy::reflect(platform::TypeBuilder<ConcentAndPolicy>& t) {
  t.RL_FIELD(consentPanel)
      .RL_FIELD(privacyPanel)
      .RL_OP(Accept)
      .RL_OP(Decline)
      .RL_OP(ShowPrivacy)
      .RL_OP(PrivacyOkay);
  t.needs_ref(RL_MEMBER_(consentPanel)).needs_ref(RL_MEMBER_(privacyPanel));
}
RUSHLINE_REGISTER(ConcentAndPolicy)

}  // namespace game
