// The blinkers (clock text, material, light), the shot shakes of the camera and the cannon, and
// the vessel's barrel wobble.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "effects/Blinkers.h"
#include "platform/lighting.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

constexpr float kFrame = 1.0f / 50;

struct Stage {
  World world;
  GameManager& gm = GameManager::Instance(world);
  void run(float seconds) {
    for (int i = static_cast<int>(std::lround(seconds / kFrame)); i > 0; --i) world.step(kFrame);
  }
};

bool red(const Text& t) {
  return t.color == Color::red();
}

}  // namespace

TEST(Blinktext, BlinksTwoSecondsEachWhileBlinkHoldsAndStaysStoppedOnceItEnds) {
  Stage s;
  s.gm.blink = true;
  Object& clock = s.world.create("Timer");
  Text& text = clock.add<Text>();
  clock.add<game::Blinktext>();
  s.world.step(kFrame);
  EXPECT_TRUE(red(text));
  s.run(1);
  EXPECT_TRUE(red(text));
  s.run(2);
  EXPECT_FALSE(red(text));
  s.run(2);
  EXPECT_TRUE(red(text));  // the next cycle

  s.gm.blink = false;  // the running cycle finishes, the next one does not start
  s.run(4);
  EXPECT_FALSE(red(text));
  s.gm.blink = true;
  s.run(6);
  EXPECT_FALSE(red(text));
}

TEST(Blinktext, NeverTurnsRedWhenItStartsWithoutBlink) {
  Stage s;
  Object& clock = s.world.create("Timer");
  Text& text = clock.add<Text>();
  clock.add<game::Blinktext>();
  s.world.step(kFrame);
  s.gm.blink = true;
  s.run(5);
  EXPECT_FALSE(red(text));
}

// The cannon alone shakes for 1 s; with the camera's shake both stop when the camera clears the
// flag after 0.25 s, the camera back level and the cannon where its shake left it.
TEST(ShotShake, TheFirstClearingEndsEveryShake) {
  for (bool with_camera : {false, true}) {
    SCOPED_TRACE(with_camera ? "camera and cannon" : "cannon alone");
    Stage s;
    Object& cannon = s.world.create("Cannon");
    cannon.add<game::cannaeffect>();
    Object& camera = s.world.create("Camera");
    if (with_camera) camera.add<game::cameffect>();
    s.run(0.3f);  // the clock has moved on, so a shake shows
    s.gm.shootcheck = true;
    s.run(0.1f);
    EXPECT_NE(cannon.transform().local_euler_angles().x, 0);
    if (with_camera) {
      EXPECT_NE(camera.transform().local_euler_angles().z, 0);
    }

    s.run(0.3f);
    EXPECT_EQ(s.gm.shootcheck, !with_camera);
    s.run(1);
    EXPECT_FALSE(s.gm.shootcheck);
    const Vec3 left = cannon.transform().local_euler_angles();
    s.run(0.5f);
    EXPECT_EQ(cannon.transform().local_euler_angles().x, left.x);
    EXPECT_NEAR(camera.transform().local_euler_angles().x, 0, 1e-4f);
    EXPECT_NEAR(camera.transform().local_euler_angles().z, 0, 1e-4f);
  }
}

// The material blink keeps its own beat, red 3 s then white 3 s: one cycle runs at a time, so
// the frames that ask for a cycle while one runs do not turn the material red again early.
TEST(BlinkEffect, TheMaterialBlinksRedAndWhiteThreeSecondsEach) {
  Stage s;
  Material& lamp = s.world.service<Materials>().get("Lamp");
  s.world.create("Buoy").add<game::BlinkEffect>().mate = "Lamp";
  struct Sample {
    float at;
    bool red;
  };
  float now = 0;
  for (Sample sample : {Sample{1.5f, true}, Sample{4.5f, false}, Sample{7.5f, true},
                        Sample{10.5f, false}, Sample{13.5f, true}}) {
    s.run(sample.at - now);
    now = sample.at;
    EXPECT_EQ(lamp.color == Color::red(), sample.red) << "at " << sample.at << " s";
    EXPECT_EQ(lamp.color == Color::white(), !sample.red) << "at " << sample.at << " s";
  }
}

TEST(lightseffect, TheLightSwitchesOverOnceASecond) {
  Stage s;
  Object& beacon = s.world.create("Beacon");
  Light& light = beacon.add<Light>();
  s.world.create("Blinker").add<game::lightseffect>().lig = beacon;
  float now = 0;
  for (auto [at, on] : {std::pair{0.5f, true}, {1.5f, false}, {2.5f, true}, {3.5f, false}}) {
    s.run(at - now);
    now = at;
    EXPECT_EQ(light.enabled(), on) << "at " << at << " s";
  }
}

// Up to 3 (km/h) the part wobbles with the clock and the wake particles hide; faster it stands
// level and they show.
TEST(BarrelEffect, WobblesAndHidesTheWakeUpToThreeAndStandsLevelAbove) {
  for (auto [speed, still] : {std::pair{0.0f, true}, {3.0f, true}, {3.5f, false}, {30.0f, false}}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    Stage s;
    auto& vessel = s.world.create("Vessel").add<CarController>();
    Object& wake1 = s.world.create("Wake1");
    Object& wake2 = s.world.create("Wake2");
    Object& barrel = s.world.create("Barrel");
    auto& wobble = barrel.add<game::BarrelEffect>();
    wobble.truck = vessel.object();
    wobble.particels = wake1;
    wobble.partic = wake2;
    s.run(1);
    vessel.current_speed = speed;
    s.world.step(kFrame);
    EXPECT_EQ(wake1.active_self(), !still);
    EXPECT_EQ(wake2.active_self(), !still);
    const float wobbled = std::sin(s.world.time().now());
    const Vec3 angles = barrel.transform().local_euler_angles();
    EXPECT_NEAR(std::remainder(angles.x, 360.0f), still ? wobbled : 0, 1e-3f);
    EXPECT_NEAR(std::remainder(angles.y, 360.0f), still ? wobbled : 0, 1e-3f);
  }
}
