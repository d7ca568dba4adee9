/*
 * Checks that ads start only once a consent answer exists, and that the ad test panel tallies
 * rewarded ads. The consent script looks for ConsentSet in the store when it starts: without the
 * key it opens its panel and waits for an answer, with it ads start at once. Results are read from
 * the world's counters and the labels, and each scene has its own World, so no count carries over.
 */
#include <gtest/gtest.h>

#include <optional>

#include "menus/AdsCallingScript.h"
#include "menus/ConcentAndPolicy.h"
#include "platform/ads.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"

using namespace platform;
using game::AdsCallingScript;
using game::ConcentAndPolicy;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A consent panel on a world whose store may already hold an answer.
struct ConsentScene {
  World world;
  ConcentAndPolicy* consent = nullptr;
  Object* panel = nullptr;

  explicit ConsentScene(std::optional<int> stored_answer) {
    // The answer must be stored before the first step, where the script decides. An empty optional
    // leaves the key missing, which is not the same as a stored 0.
    if (stored_answer) world.service<Prefs>().store().set_int("ConsentSet", *stored_answer);
    panel = &world.create("ConsentPanel");
    panel->set_active(false);
    consent = &world.create("Consent").add<ConcentAndPolicy>();
    consent->consentPanel = *panel;
    consent->privacyPanel = world.create("PrivacyPanel");
    world.step(kFrame);
  }
  int ad_starts() const { return world.counter("ads.init"); }
};

}  // namespace

TEST(ConcentAndPolicy, FirstRunAsksAndStartsNoAdsUntilAnswered) {
  ConsentScene scene(std::nullopt);
  EXPECT_TRUE(scene.panel->active_self());
  EXPECT_EQ(scene.ad_starts(), 0);
  scene.consent->Decline();
  EXPECT_FALSE(scene.panel->active_self());
  EXPECT_EQ(scene.ad_starts(), 1);
  // The default of -1 tells a missing key from the 0 that Decline stores.
  EXPECT_EQ(scene.world.service<Prefs>().store().get_int("ConsentSet", -1), 0);
}

TEST(ConcentAndPolicy, AnyStoredAnswerSkipsThePanelAndStartsAdsAtOnce) {
  // A stored 0 counts as an answer just as 1 does: what matters is that the key is there.
  for (int answer : {0, 1}) {
    ConsentScene scene(answer);
    EXPECT_FALSE(scene.panel->active_self()) << answer;
    EXPECT_EQ(scene.ad_starts(), 1) << answer;
  }
}

TEST(AdsCallingScript, CountsRewardedAdsThatPaidAndFailed) {
  World world;
  Object& panel = world.create("AdTestPanel");
  auto& ads = panel.add<AdsCallingScript>();
  auto& success = world.create("Success").add<Text>();
  auto& fails = world.create("Fails").add<Text>();
  ads.success = success.object();
  ads.fails = fails.object();
  world.step(kFrame);

  ads.InitializeAds();
  EXPECT_EQ(success.text, "0");
  EXPECT_EQ(fails.text, "0");
  auto& service = world.service<Ads>();
  ads.ShowRewardedAd();
  ads.ShowRewardedAd();
  // From here an ad is shown but does not pay. The third call therefore adds to the fails label,
  // while ads.rewarded counts all three.
  service.rewarded_pays_out = false;
  ads.ShowRewardedAd();
  EXPECT_EQ(success.text, "2");
  EXPECT_EQ(fails.text, "1");
  EXPECT_EQ(world.counter("ads.rewarded"), 3);
}
