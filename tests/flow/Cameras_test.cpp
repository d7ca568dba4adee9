// The level camera scripts: toggle, height zone and the sliding tracking cameras.

#include "flow/Cameras.h"

#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace {

using platform::Vec3;

constexpr float kFrame = 1.0f / 60;

TEST(Cameras, ToggleShowsTheFirstCameraOnTheFirstPress) {
  platform::World world;
  auto& a = world.create("CamA");
  auto& b = world.create("CamB");
  auto& toggle = world.create("Toggle").add<game::cameractive>();
  toggle.cam = a;
  toggle.cam1 = b;
  world.step(kFrame);
  // One row per press, as {CamA, CamB}: the first press shows CamA, and from then on they
  // alternate.
  const bool expected[][2] = {{true, false}, {false, true}, {true, false}};
  for (const auto& shown : expected) {
    toggle.object().send("camer");
    EXPECT_EQ(a.active_self(), shown[0]);
    EXPECT_EQ(b.active_self(), shown[1]);
  }
}

TEST(Cameras, HeightZoneLowersForTaggedCollidersAndRevertsOnAnyExit) {
  platform::World world;
  auto& follow = world.create("DrvMainCamera").add<platform::CarCamera>();
  auto& rig = world.create("Rig");
  auto& zone = world.create("Zone").add<game::camerheight>();
  zone.cam = follow.object();
  zone.cam1 = rig;
  auto& tagged = world.create("Car").add<platform::BoxCollider>();
  tagged.object().set_tag("camer");
  auto& other = world.create("Other").add<platform::BoxCollider>();

  // The trigger handlers are called directly, so no physics step is needed and the order of events
  // is fixed. An untagged collider must leave the height at 5.
  zone.on_trigger_stay(other);
  EXPECT_EQ(follow.height, 5);
  zone.on_trigger_stay(tagged);
  EXPECT_EQ(follow.height, 3);
  EXPECT_EQ(rig.transform().local_position(), (Vec3{0, 3.5f, -8}));
  zone.on_trigger_exit(other);  // not tagged, and still reverts
  EXPECT_EQ(follow.height, 5);
  EXPECT_EQ(rig.transform().local_position(), (Vec3{0, 5.75f, -8}));
}

TEST(Cameras, TrackingCamerasSlideByAFixedStepAndFaceTheirTarget) {
  platform::World world;
  auto& target = world.create("Target");
  target.transform().set_position({0, 0, 10});
  auto& fixed = world.create("Fixed").add<game::camermovementt>();
  fixed.target = target;
  auto& scaled = world.create("Scaled").add<game::camermove>();
  scaled.speed = 6;
  scaled.traget = target;
  // The targets are set before this step because start-up happens in it. It turns `speed` from a
  // rate per second into a distance per frame: 2.5 / 60 is about 0.042 and 6 / 60 is 0.1.
  world.step(kFrame);  // start: the steps are fixed from this frame's time
  EXPECT_NEAR(fixed.speed, 2.5f * kFrame, 1e-6);
  EXPECT_NEAR(scaled.speed, 6 * kFrame, 1e-6);
  // A slower frame does not change the step.
  world.step(kFrame * 4);
  // Two fixed steps come to at most 0.083. A step scaled by the slower frame would add 0.167 by
  // itself and break the upper bound.
  const Vec3 p = fixed.object().transform().position();
  EXPECT_GT(p.x, 0);
  EXPECT_LT(p.x, 2 * 2.5f * kFrame + 1e-4f);
  const Vec3 facing = fixed.object().transform().forward();
  // Measured from the camera's new position, so it must turn again after it slides.
  const Vec3 to_target = (target.transform().position() - p).normalized();
  EXPECT_NEAR(platform::dot(facing, to_target), 1, 1e-4);
}

}  // namespace
