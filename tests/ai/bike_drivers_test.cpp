// The AI bike riders on real motorbikes: the ring raced lap after lap, the turn at each waypoint
// and the realignment onto its heading, the stuck watch, and the recovery turn.

#include "ai/bike_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/AIpts.h"
#include "platform/vehicles/kit_fixture.h"

using namespace kit_test;
using game::AIpts;
using game::bikeAI1;
using game::bikeAIv2;
using game::BikeDriver;

namespace {

struct Point {
  Vec3 at;
  float heading;
  const char* tag;
};

// The ring, clockwise from above, the start at the origin: the start straight heads 10 degrees
// east of north and carries the lap's wrap, between its last waypoint and its first (both
// straight points); the corners after it, a dog-leg to the left and back on the east side, and
// the corner that comes back onto the start straight.
constexpr float kRide = 0.6f;
const std::vector<Point> kRing = {
    {{6.9f, kRide, 39.4f}, 10, "turn_straight"}, {{22.6f, kRide, 128}, 90, "turn_right"},
    {{102.6f, kRide, 128}, 180, "turn_right"},   {{102.6f, kRide, 60}, 150, "turn_left"},
    {{122.6f, kRide, 25.4f}, 180, "turn_right"}, {{122.6f, kRide, -40}, 270, "turn_right"},
    {{-7.05f, kRide, -40}, 10, "turn_right"},    {{-2.6f, kRide, -14.8f}, 10, "turn_straight"},
};

struct Ring : Ground {
  std::vector<Object*> points;

  explicit Ring(std::uint64_t seed = 1, const std::vector<Point>& ring = kRing) {
    world.random().seed(seed);
    AIpts& pts = world.create("AIpts").add<AIpts>();
    for (std::size_t i = 0; i < ring.size(); ++i) {
      Object& p = world.create("Wp" + std::to_string(i));
      p.transform().set_position(ring[i].at);
      p.transform().set_euler_angles({0, ring[i].heading, 0});
      p.set_tag(ring[i].tag);
      pts.AI_points_give.emplace_back(&p);
      points.push_back(&p);
    }
    pts.distanceFindFromPoint = 25;
    pts.time_to_recover_MIN = 1;
    pts.time_to_recover_MAX = 2;
  }

  // A rider on a real motorbike, heading along the start straight.
  template <class Driver>
  Driver& rider(Vec3 at, const std::string& name, float heading = 10) {
    MotorbikeController& b = bike(*this, at, name);
    b.object().transform().set_euler_angles({0, heading, 0});
    return b.object().template add<Driver>();
  }

  // A rider on a motorbike controller with no body: it stays where it is put.
  template <class Driver>
  Driver& still_rider(Vec3 at, float heading, const std::string& name = "Still") {
    Object& o = world.create(name);
    o.transform().set_position(at);
    o.transform().set_euler_angles({0, heading, 0});
    o.add<MotorbikeController>();
    return o.add<Driver>();
  }

  void wall(Vec3 at, Vec3 size) {
    Object& w = world.create("Wall");
    w.transform().set_position(at);
    w.add<BoxCollider>().size = size;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(kFrame);
  }
};

MotorbikeController& controls(BikeDriver& d) {
  return *d.object().get<MotorbikeController>();
}
float yaw(BikeDriver& d) {
  return d.object().transform().euler_angles().y;
}

struct Finish {
  std::string bike;
  int frame;
  bool operator==(const Finish&) const = default;
};

// The three riders of the race, started side by side on the start straight; the order and
// frame in which each completes its second lap.
std::vector<Finish> race(std::uint64_t seed) {
  Ring r(seed);
  std::vector<BikeDriver*> riders = {&r.rider<bikeAI1>({-3, 0.8f, 0}, "Bike1"),
                                     &r.rider<bikeAIv2>({0, 0.8f, 0}, "Bike2"),
                                     &r.rider<bikeAI1>({3, 0.8f, 0}, "Bike3")};
  std::vector<Finish> order;
  for (int frame = 1; frame <= 150 * 60 && order.size() < riders.size(); ++frame) {
    r.world.step(kFrame);
    for (BikeDriver* d : riders) {
      const bool counted = std::any_of(order.begin(), order.end(), [&](const Finish& f) {
        return f.bike == d->object().name();
      });
      if (d->laps == 2 && !counted) order.push_back({d->object().name(), frame});
    }
  }
  return order;
}

}  // namespace

// Three riders of both kinds ride two laps of the ring with real physics, turning at each
// corner and realigning onto its heading; who finishes when depends on the seed alone.
TEST(BikeRiders, ThreeBikesRaceTwoLapsInAnOrderSetBySeed) {
  const std::vector<Finish> first = race(1);
  ASSERT_EQ(first.size(), 3u) << "not every rider completed two laps in 150 s";
  EXPECT_EQ(race(1), first);
  const std::vector<Finish> other = race(7);
  ASSERT_EQ(other.size(), 3u);
  EXPECT_NE(other, first);  // other draws of throttle, power and speed limit
}
// Pressed against a wall, each rider turns by its own rule and gets back to the ring: the first
// kind turns 80 degrees, then (still blocked) faces its waypoint; the second turns 90 degrees
// the other way. Each is placed on the east side facing a wall, the dog-leg behind it.
TEST(BikeRiders, EachRecoversWhenStuckAgainstAWall) {
  const Vec3 east_leg{102.6f, 0.8f, 100};
  {
    SCOPED_TRACE("bikeAI1 in a corner of two walls");
    Ring r;
    r.wall({102.6f, 1, 104}, {12, 2, 1});  // ahead
    r.wall({107, 1, 100}, {1, 2, 12});     // and on its right
    bikeAI1& d = r.rider<bikeAI1>(east_leg, "Bike", 0);
    d.index = 3;
    r.run(6);
    EXPECT_EQ(d.flag_vold, 1);
    EXPECT_EQ(d.index, 3);
    r.run(12);
    EXPECT_EQ(d.flag_vold, 2);
    EXPECT_GE(d.index, 4) << "never reached the dog-leg behind it";
  }
  {
    SCOPED_TRACE("bikeAIv2 against one wall");
    Ring r;
    r.wall({99, 1, 100}, {1, 2, 12});  // ahead, to the west
    bikeAIv2& d = r.rider<bikeAIv2>(east_leg, "Bike", 270);
    d.index = 3;
    r.run(4);
    EXPECT_EQ(d.index, 3);
    r.run(10);
    EXPECT_GE(d.index, 4) << "never reached the dog-leg behind it";
  }
}

// On arrival the first kind turns by the waypoint's tag (a straight point leaves the steering
// as it was); the second by the sign of its raw heading error, with a dead zone, and not at all
// on the lap's wrap. Both slow to 0.1 and look for the next waypoint.
TEST(BikeRiders, ArrivalTurnsByTagOrByHeading) {
  struct Case {
    bool first_kind;
    int arriving_at;
    float heading;
    float steering;  // after the arrival
    float throttle;
    int index;
  };
  const Case cases[] = {
      {true, 1, 0, 1, 0.1f, 2},       // "turn_right"
      {true, 3, 180, -1, 0.1f, 4},    // "turn_left"
      {true, 0, 0, 0.3f, 0.1f, 1},    // "turn_straight": unchanged
      {false, 1, 0, 1, 0.1f, 2},      // 0 - 90 below the waypoint: right
      {false, 1, 180, -1, 0.1f, 2},   // 180 - 90 above it: left
      {false, 1, 90.5f, 0, 0.8f, 2},  // within the dead zone, and aligned at once
      {false, 7, 200, 0, 0.1f, 0},    // the wrap: straight on, no alignment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first_kind ? "bikeAI1" : "bikeAIv2") + " at " +
                 std::to_string(c.arriving_at) + " heading " + std::to_string(c.heading));
    Ring r;
    const Vec3 near = kRing[static_cast<std::size_t>(c.arriving_at)].at + Vec3{3, 0, 3};
    BikeDriver& d = c.first_kind ? static_cast<BikeDriver&>(r.still_rider<bikeAI1>(near, c.heading))
                                 : r.still_rider<bikeAIv2>(near, c.heading);
    r.frames(1);
    d.index = c.arriving_at;
    controls(d).steering = 0.3f;
    r.frames(4);
    EXPECT_TRUE(d.check_direction);
    EXPECT_EQ(d.index, c.index);
    EXPECT_FLOAT_EQ(controls(d).steering, c.steering);
    EXPECT_FLOAT_EQ(controls(d).throttle, c.throttle);
  }
}

// Headings are compared as raw values: just under 360 is far from just over 0. Aligned, the bike
// is snapped onto the waypoint's heading (pitch and roll cleared) and straightened in steps.
// A ring of one waypoint: it is both the target and the one reached.
TEST(BikeRiders, RealignsOnRawHeadingsThenStraightens) {
  Ring r(1, {{{0, kRide, 0}, 0.2f, "turn_right"}});
  bikeAI1& d = r.still_rider<bikeAI1>({0, 0.8f, 5}, 359.8f);
  r.frames(5);
  ASSERT_TRUE(d.check_direction);
  EXPECT_EQ(d.index, 0);
  EXPECT_FLOAT_EQ(controls(d).steering, 1);
  r.frames(30);
  EXPECT_TRUE(d.check_direction) << "359.8 against 0.2 counted as aligned";

  d.object().transform().set_euler_angles({3, 0.5f, 4});
  r.frames(1);
  EXPECT_FALSE(d.check_direction);
  EXPECT_EQ(controls(d).steering, 0);
  EXPECT_FLOAT_EQ(controls(d).throttle, 0.8f);
  const Vec3 e = d.object().transform().euler_angles();
  EXPECT_NEAR(e.x, 0, 1e-3f);
  EXPECT_NEAR(e.y, 0.2f, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);
  r.run(0.3f);
  EXPECT_FLOAT_EQ(controls(d).throttle, 0.9f);
  r.run(0.3f);
  EXPECT_GE(controls(d).throttle, BikeDriver::kThrottleMin);
  EXPECT_LE(controls(d).throttle, BikeDriver::kThrottleMax);
}

// The first stuck sample measures from 10 m along +Z of the start, so a bike standing still is
// stuck only from the second. The first kind then turns 80 degrees, and next time faces its
// waypoint (unless its throttle is closed); the second turns 90 degrees back each time.
TEST(BikeRiders, StuckWatchOnABikeStandingStill) {
  Ring r(1, {{{50, kRide, -50}, 0, "turn_right"}});
  r.world.find("AIpts")->get<AIpts>()->turnPoints_offset = 0;
  bikeAI1& first = r.still_rider<bikeAI1>({50, 0.8f, 50}, 0, "First");
  bikeAI1& closed = r.still_rider<bikeAI1>({60, 0.8f, 50}, 0, "Closed");
  bikeAIv2& second = r.still_rider<bikeAIv2>({70, 0.8f, 50}, 0, "Second");
  r.frames(1);
  controls(closed).throttle = 0;
  r.frames(149);
  EXPECT_NEAR(yaw(first), 0, 1e-3f);
  EXPECT_NEAR(yaw(second), 0, 1e-3f);  // its sample at frame 100 only moved the reference
  r.frames(150);
  EXPECT_NEAR(yaw(first), 80, 1e-3f);
  EXPECT_NEAR(yaw(second), 180, 1e-3f);  // frames 200 and 300
  EXPECT_EQ(first.flag_vold, 1);
  r.frames(150);
  EXPECT_EQ(first.flag_vold, 2);
  EXPECT_NEAR(yaw(first), 180, 0.5f);  // facing the waypoint due south
  EXPECT_EQ(closed.flag_vold, 0);
  EXPECT_NEAR(yaw(closed), 0, 1e-3f);
}

// With both recovery delays 0 the recovery turn comes back every frame, facing the bike at its
// waypoint wherever that has gone.
TEST(BikeRiders, RecoveryTurnWithNoDelayRepeatsEveryFrame) {
  Ring r(1, {{{0, kRide, 50}, 0, "turn_right"}});
  AIpts& pts = *r.world.find("AIpts")->get<AIpts>();
  pts.turnPoints_offset = pts.time_to_recover_MIN = pts.time_to_recover_MAX = 0;
  bikeAI1& d = r.still_rider<bikeAI1>({0, kRide, 0}, 0);
  r.run(0.2f);  // its tuning copied: no delays
  d.dont_change_my_rot();
  Object& point = *r.points[0];
  for (float x : {50.0f, 0.0f, -50.0f}) {
    point.transform().set_position({x, kRide, x == 0 ? 50.0f : 0.0f});
    r.frames(1);
    EXPECT_NEAR(yaw(d), x > 0 ? 90 : (x < 0 ? 270 : 0), 1e-2f);
  }
}
