// The clock's text blink and the shot shakes of the camera and the cannon.

#include <gtest/gtest.h>

#include <cmath>

#include "effects/Blinkers.h"
#include "platform/ui.h"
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

bool red(const Text& t) { return t.color == Color::red(); }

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
