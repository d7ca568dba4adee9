// The car kit's truck on a flat ground at the game's fixed step: speed limit, brakes, steering
// geometry, the speed write, reset, freeze and release, the sounds, pedals and the following
// camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/camera_config.h"
#include "vehicles/kit_fixture.h"

using namespace kit_test;

namespace {

// Runs for `seconds`, returning the highest speed seen.
float drive(Ground& g, CarController& car, float seconds) {
  float highest = car.current_speed;
  const int frames = static_cast<int>(std::lround(seconds / kFrame));
  for (int i = 0; i < frames; ++i) {
    g.world.step(kFrame);
    highest = std::max(highest, car.current_speed);
  }
  return highest;
}

// Seconds until the speed reaches `kmh` (or -1 within `limit`).
float time_to(Ground& g, CarController& car, float kmh, float limit) {
  for (float t = 0; t < limit; t += kFrame) {
    if (car.current_speed >= kmh) return t;
    g.world.step(kFrame);
  }
  return -1;
}

}  // namespace

// Full "Gas" reaches 98 % of the top speed within 7 s (the truck's 0-70 km/h takes about 4 s)
// and never passes it by more than 2 %.
TEST(CarKit, FullGasReachesTopSpeedAndHoldsIt) {
  for (float top : {15.0f, 45.0f, 70.0f}) {
    Ground g(2000);
    CarController& car = g.truck();
    car.top_speed = top;
    g.run(1);
    g.pedal("Gas").pressed = true;
    const float reached = time_to(g, car, 0.98f * top, 7);
    EXPECT_GE(reached, 0) << top;
    EXPECT_LE(drive(g, car, 20), top * 1.02f) << top;
    EXPECT_GE(car.current_speed, 0.98f * top) << top;
  }
}

TEST(CarKit, LoweringTheTopSpeedSlowsToIt) {
  Ground g(2000);
  CarController& car = g.truck();
  g.pedal("Gas").pressed = true;
  g.run(8);
  ASSERT_GT(car.current_speed, 68);
  car.top_speed = 30;  // the ship lever's writes come any time
  g.run(5);
  EXPECT_NEAR(car.current_speed, 30, 0.6f);
  EXPECT_LE(drive(g, car, 5), 30 * 1.02f);
  car.top_speed = 45;
  g.run(5);
  EXPECT_NEAR(car.current_speed, 45, 0.9f);
}

// Full brake from 60 km/h stops within 22 m (about 8 m/s^2 once the pedal is down).
TEST(CarKit, FullBrakeFromSixtyStopsWithinTwentyTwoMetres) {
  Ground g;
  CarController& car = g.truck();
  car.top_speed = 60;
  g.pedal("Gas").pressed = true;
  g.run(8);
  ASSERT_NEAR(car.current_speed, 60, 1.2f);
  g.pedal("Gas").pressed = false;
  g.pedal("Brake").pressed = true;
  const Vec3 from = car.object().transform().position();
  float t = 0;
  while (car.current_speed > 0.5f && t < 10) {
    g.world.step(kFrame);
    t += kFrame;
  }
  const float distance = flat(car.object().transform().position() - from).magnitude();
  EXPECT_LT(t, 10);
  EXPECT_LT(distance, 22);
  EXPECT_GT(distance, 10);  // brakes, not a wall
  // Held at a standstill, "Brake" then backs the truck up.
  g.run(3);
  EXPECT_LT(car.current_speed, -5);
  EXPECT_EQ(car.gear, 0);
}

// Full lock at 20 km/h: the centre of mass circles at the radius of the steering geometry.
TEST(CarKit, FullLockCirclesAtThePredictedRadius) {
  for (const char* side : {"SteerRight", "SteerLeft"}) {
    Ground g;
    CarController& car = g.truck();
    car.top_speed = 20;
    g.pedal("Gas").pressed = true;
    g.pedal(side).pressed = true;
    g.run(12);
    ASSERT_NEAR(car.current_speed, 20, 0.5f);
    // One lap's positions: the circle's centre is their mean, its radius their mean distance.
    const float predicted = car.predicted_turn_radius(20);
    const float lap = 2 * kPi * predicted / (20 / 3.6f);
    std::vector<Vec3> points;
    for (float t = 0; t < lap; t += kFrame) {
      g.world.step(kFrame);
      points.push_back(flat(car.object().transform().position()));
    }
    Vec3 centre;
    for (Vec3 p : points) centre += p / static_cast<float>(points.size());
    float radius = 0;
    for (Vec3 p : points) radius += (p - centre).magnitude() / static_cast<float>(points.size());
    EXPECT_NEAR(radius, predicted, 0.1f * predicted) << side;
    // Right turns clockwise seen from above: the centre lies to the truck's right.
    const Vec3 local = car.object().transform().inverse_transform_point(centre + Vec3{0, 0.9f, 0});
    EXPECT_EQ(local.x > 0, std::string(side) == "SteerRight") << side;
  }
}

TEST(CarKit, WritingCurrentSpeedSetsTheBodyMovingAndZeroStopsIt) {
  Ground g;
  CarController& car = g.truck();
  g.run(1);
  const FieldInfo* speed = car.type()->field("current_speed");
  ASSERT_TRUE(speed);
  speed->set(car, Value(36.0f));
  g.run(0.1f);
  EXPECT_NEAR(car.current_speed, 36, 2);
  g.pedal("Gas").pressed = true;
  g.run(3);
  g.pedal("Gas").pressed = false;
  g.pedal("SteerLeft").pressed = true;
  g.run(0.5f);
  ASSERT_GT(car.current_speed, 20);
  speed->set(car, Value(0.0f));  // takes effect at the next physics step
  g.run(0.05f);
  EXPECT_NEAR(car.current_speed, 0, 0.3f);
  EXPECT_LT(car.object().get<RigidBody>()->angular_velocity().magnitude(),
            0.2f);  // only the springs settling
  const Vec3 at = car.object().transform().position();
  g.run(1);
  EXPECT_LT(flat(car.object().transform().position() - at).magnitude(), 0.1f);
}

TEST(CarKit, ResetPlacesAndClearsAllMotion) {
  Ground g;
  CarController& car = g.truck();
  g.pedal("Gas").pressed = true;
  g.pedal("SteerRight").pressed = true;
  g.run(4);
  g.pedal("Gas").pressed = false;
  g.pedal("SteerRight").pressed = false;
  car.reset_to({50, 1.2f, 50}, Quat::euler(0, 90, 0));
  RigidBody& rb = *car.object().get<RigidBody>();
  EXPECT_EQ(rb.velocity(), Vec3{});
  EXPECT_EQ(rb.angular_velocity(), Vec3{});
  g.run(2);
  const Vec3 p = car.object().transform().position();
  EXPECT_NEAR(p.x, 50, 0.05f);
  EXPECT_NEAR(p.z, 50, 0.05f);
  EXPECT_NEAR(car.object().transform().euler_angles().y, 90, 0.5f);
  EXPECT_NEAR(car.current_speed, 0, 0.1f);
  EXPECT_EQ(car.grounded_wheels, 4);
}

// Frozen, the body stays put whatever the pedals say; released, it starts again from rest and
// drives on.
TEST(CarKit, FreezeHoldsTheBodyAndReleaseResumesPhysics) {
  Ground g;
  CarController& car = g.truck();
  g.pedal("Gas").pressed = true;
  g.run(3);
  car.freeze();
  g.run(0.1f);
  const Vec3 held = car.object().transform().position();
  g.run(1);
  EXPECT_EQ(car.object().transform().position(), held);
  EXPECT_EQ(car.current_speed, 0);
  car.release();
  g.world.step(kFrame);
  g.world.step(kFrame);
  EXPECT_LT(car.current_speed, 3);  // from rest, not from the speed it was frozen at
  g.run(2);
  EXPECT_GT(car.current_speed, 20);
  EXPECT_GT(flat(car.object().transform().position() - held).magnitude(), 5);
}

TEST(CarKit, SoundFollowsSpeedBetweenTheLimits) {
  Ground g;
  CarController& car = g.truck();
  g.run(0.5f);
  EXPECT_NEAR(car.engine_sound_pitch, car.min_engine_sound_pitch, 0.01f);
  g.pedal("Gas").pressed = true;
  g.run(8);
  EXPECT_NEAR(car.engine_sound_pitch, car.max_engine_sound_pitch, 0.05f);
  EXPECT_NEAR(car.engine_sound_volume, car.max_engine_sound_volume, 0.05f);
  EXPECT_GE(car.gear, 4);
  car.max_engine_sound_pitch = 0;  // the cannon mode silences the vessel
  car.min_engine_sound_pitch = 0;
  g.run(0.1f);
  EXPECT_EQ(car.engine_sound_pitch, 0);
}

// Braking hard at speed squeals the tyres, and ramming another truck knocks, each within its
// sound limit: the ship set's zero limits silence both.
TEST(CarKit, SkidAndKnockStayWithinTheirSoundLimits) {
  for (float limit : {0.2f, 0.0f}) {
    Ground g;
    CarController& car = g.truck();
    CarController& other = g.truck({0, 1.2f, 40}, 0, "Other");
    other.gas_pedal = other.brake_pedal = nullptr;  // parked ahead
    car.max_brake_sound_volume = limit;
    car.max_crash_sound_volume = limit;
    car.top_speed = 60;
    g.pedal("Gas").pressed = true;
    g.run(3);
    g.pedal("Gas").pressed = false;
    g.pedal("Brake").pressed = true;
    float skid = 0;
    for (int i = 0; i < 30; ++i) {
      g.world.step(kFrame);
      skid = std::max(skid, car.skid_sound_volume);
    }
    EXPECT_LE(skid, limit);
    EXPECT_EQ(skid > 0, limit > 0) << limit;
    g.pedal("Brake").pressed = false;
    g.pedal("Gas").pressed = true;
    for (int i = 0; i < 600 && car.crashes == 0; ++i) g.world.step(kFrame);
    EXPECT_GE(car.crashes, 1) << limit;
    EXPECT_LE(car.crash_sound_volume, limit);
    EXPECT_EQ(car.crash_sound_volume > 0, limit > 0) << limit;
  }
}

TEST(CarKit, SameDrivingTwiceGivesTheSamePositionsByteForByte) {
  auto play = [] {
    Ground g;
    CarController& car = g.truck();
    g.truck({6, 1.2f, 30}, 180, "Other");
    std::vector<Vec3> track;
    g.pedal("Gas").pressed = true;
    for (int i = 0; i < 600; ++i) {
      if (i % 90 == 0) g.pedal("SteerLeft").pressed = !g.pedal("SteerLeft").pressed;
      g.world.step(kFrame);
      track.push_back(car.object().transform().position());
      track.push_back(g.world.find("Other")->transform().position());
    }
    return track;
  };
  const auto a = play(), b = play();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)), 0);
}

TEST(CarPedal, RampsWhilePressedAndBackWhenLetGo) {
  Ground g;
  CarPedal& gas = g.pedal("Gas");
  g.world.step(kFrame);
  gas.on_pointer_down();
  EXPECT_TRUE(gas.pressed);
  g.run(0.1f);
  EXPECT_NEAR(gas.input, 0.5f, 0.01f);
  g.run(1);
  EXPECT_EQ(gas.input, 1);
  gas.on_pointer_up();
  EXPECT_FALSE(gas.pressed);
  g.run(0.1f);
  EXPECT_NEAR(gas.input, 0.5f, 0.01f);
  g.run(1);
  EXPECT_EQ(gas.input, 0);
  // Scripts write both: a written input ramps on from where it was put.
  gas.pressed = true;
  gas.input = 0;
  g.run(0.1f);
  EXPECT_NEAR(gas.input, 0.5f, 0.01f);
}

TEST(CarCamera, FollowsBehindAndAboveItsTarget) {
  Ground g;
  CarController& car = g.truck({0, 1.2f, 0}, 90);
  Object& cam = g.world.create("Cam");
  CarCamera& follow = cam.add<CarCamera>();
  follow.target = car.object();
  follow.height = 5;
  follow.distance = 10;
  g.run(3);
  const Vec3 truck = car.object().transform().position();
  const Vec3 at = cam.transform().position();
  EXPECT_NEAR(at.x, truck.x - 10, 0.1f);  // facing +X, so behind is -X
  EXPECT_NEAR(at.y, truck.y + 5, 0.1f);
  EXPECT_GT(dot(cam.transform().forward(), (truck - at).normalized()), 0.999f);
  // Written at run time: the camera closes on its new place.
  follow.height = 9;
  follow.distance = 25;
  g.run(3);
  EXPECT_NEAR(cam.transform().position().y, truck.y + 9, 0.1f);
  follow.target = nullptr;
  const Vec3 still = cam.transform().position();
  g.run(1);
  EXPECT_EQ(cam.transform().position(), still);
}

TEST(CarCamera, FollowsATargetAtTheValuesOfItsEnabledConfigForThisCamera) {
  Ground g;
  CarController& car = g.truck({0, 1.2f, 0}, 90);
  Object& cam = g.world.create("Cam");
  CarCamera& follow = cam.add<CarCamera>();
  follow.target = car.object();
  auto& config = car.object().add<CarCameraConfig>();
  config.height = 3;
  config.distance = 12;
  const struct {
    const char* why;
    bool enabled;
    bool names_this_camera;
    float height, distance;
  } kCases[] = {
      {"the target's own values", true, true, 3, 12},
      {"a config switched off", false, true, 5, 8},
      {"a config for another camera", true, false, 5, 8},
  };
  Object& other = g.world.create("OtherCam");
  for (const auto& c : kCases) {
    config.set_enabled(c.enabled);
    config.camera = c.names_this_camera ? &cam : &other;
    follow.snap();
    const Vec3 truck = car.object().transform().position(), at = cam.transform().position();
    EXPECT_NEAR(at.x, truck.x - c.distance, 0.01f) << c.why;
    EXPECT_NEAR(at.y, truck.y + c.height, 0.01f) << c.why;
  }
}

// The config is read every frame from what the target carries now: one put on after the camera
// has followed is used from then on, and once it is removed the camera's own values are back.
TEST(CarCamera, FollowsAConfigPutOnOrTakenOffWhileItRuns) {
  Ground g;
  CarController& car = g.truck({0, 1.2f, 0}, 90);
  Object& cam = g.world.create("Cam");
  CarCamera& follow = cam.add<CarCamera>();
  follow.target = car.object();
  follow.smoothing = 0;
  g.run(1);
  auto height_now = [&] {
    return cam.transform().position().y - car.object().transform().position().y;
  };
  EXPECT_NEAR(height_now(), 5, 0.01f);
  auto& config = car.object().add<CarCameraConfig>();
  config.camera = &cam;
  config.height = 3;
  g.world.step(kFrame);
  EXPECT_NEAR(height_now(), 3, 0.01f);
  car.object().remove(config);
  g.world.step(kFrame);  // removed at the end of this frame
  g.world.step(kFrame);
  EXPECT_NEAR(height_now(), 5, 0.01f);
}
