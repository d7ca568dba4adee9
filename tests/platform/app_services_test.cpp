// Headless application, ads and audio services: what is asked is counted and told.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/record.h"
#include "platform/world.h"

namespace {

// The callback captures this, so a Reports must stay where it was built and must be alive whenever
// the world reports something.
struct Reports {
  std::vector<std::string> lines;
  explicit Reports(platform::World& world) {
    // The text arrives as a view, so each line is copied into a string that can be compared after
    // the call has returned.
    world.on_report = [this](std::string_view text) { lines.emplace_back(text); };
  }
};

TEST(AppServices, WebPagesOnlyOverHttp) {
  platform::World world;
  Reports told(world);
  auto& app = world.service<platform::App>();
  const std::string page = "https://play.example.com/store/apps/details?id=com.rushline.game";
  EXPECT_TRUE(app.open_url(page));
  // A refused address must leave no trace: the counter still reads 1 and last_url still names the
  // accepted page afterwards.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "; rm -rf /", ""})
    EXPECT_FALSE(app.open_url(bad)) << bad;
  EXPECT_EQ(world.counter("url.open"), 1);
  EXPECT_EQ(app.last_url(), page);
  app.quit();
  EXPECT_EQ(world.counter("app.quit"), 1);
  // Orientation asked every frame is told once.
  app.set_orientation(platform::Orientation::landscape_left);
  app.set_orientation(platform::Orientation::landscape_left);
  EXPECT_EQ(std::count(told.lines.begin(), told.lines.end(), "orientation landscape left"), 1);
}

TEST(AppServices, AdsCountEveryRequestAndPayOutOneCallback) {
  platform::World world;
  auto& ads = world.service<platform::Ads>();
  ads.initialise();
  ads.show_banner();
  ads.hide_banner();
  ads.show_interstitial();
  int paid = 0, failed = 0;
  ads.show_rewarded([&] { ++paid; }, [&] { ++failed; });
  // The first request paid out under the default setting. From here on a request calls its second
  // action instead, which is why paid and failed each end at 1.
  ads.rewarded_pays_out = false;
  ads.show_rewarded([&] { ++paid; }, [&] { ++failed; });
  ads.show_rewarded({}, {});  // no actions: nothing to call
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(ads.initialised());
  EXPECT_FALSE(ads.banner_shown());
  for (const char* event : {"ads.init", "ads.banner.show", "ads.banner.hide", "ads.interstitial"})
    EXPECT_EQ(world.counter(event), 1) << event;
  // The paid, the failed and the action-less request all count, since the counter follows requests
  // and not outcomes.
  EXPECT_EQ(world.counter("ads.rewarded"), 3);
}

TEST(AppServices, AudioPauseIsOneSwitchPerRunPublishedAsARecord) {
  platform::World world;
  Reports told(world);
  auto& pause = world.service<platform::AudioPause>();
  // A new run is already unpaused, so this changes nothing and is not told. The repeated true
  // below is silent too, which leaves two lines at the end.
  pause.set_paused(false);
  pause.set_paused(true);
  pause.set_paused(true);
  const auto* field = platform::Records::instance().find("audio", "paused");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->get(world).number(), 1);
  // Another run starts with the sound on.
  platform::World other;
  // The field belongs to no single run: it reads the switch of whichever world it is handed, so
  // pausing the first leaves this one at 0.
  EXPECT_EQ(field->get(other).number(), 0);
  // Written by name, the switch changes as the game would change it: told.
  ASSERT_TRUE(field->set(world, platform::Value(false)));
  EXPECT_FALSE(pause.paused());
  EXPECT_EQ(told.lines, (std::vector<std::string>{"audio paused", "audio resumed"}));
}

TEST(AppServices, AnimationPlaysItsDefaultClipOrANamedOne) {
  platform::World world;
  auto& anim = world.create("Cycle").add<platform::Animation>();
  EXPECT_FALSE(anim.play());  // no default clip
  anim.clip = "Ride";
  EXPECT_TRUE(anim.object().send("play"));
  EXPECT_EQ(anim.last_played(), "Ride");
  // The argument is passed as a std::string and not as a bare literal.
  anim.object().send("play_clip", std::string("Wave"));
  EXPECT_EQ(anim.last_played(), "Wave");
  // Ride and Wave count; the attempt without a default clip does not.
  EXPECT_EQ(anim.plays(), 2);
}

}  // namespace
