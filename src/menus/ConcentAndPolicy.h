#pragma once
// Asks once for the player's consent before the ads service starts; the answer is kept under
// "ConsentSet" (1 accepted, 0 declined) and only its presence decides later runs.

#include "platform/behaviour.h"

namespace game {

class ConcentAndPolicy : public platform::Behaviour {
 public:
  static constexpr const char* kConsentKey = "ConsentSet";

  platform::ObjRef consentPanel;
  platform::ObjRef privacyPanel;

  void start() override;
  void Accept();
  void Decline();
  void ShowPrivacy();
  void PrivacyOkay();
  static void reflect(platform::TypeBuilder<ConcentAndPolicy>& t);

 private:
  void answer(int consent);
};

}  // namespace game
