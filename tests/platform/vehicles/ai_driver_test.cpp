// The car kit's AI driver round a closed course of waypoints on the flat test ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vehicles/kit_fixture.h"

using namespace kit_test;

namespace {

// Distance from p to the segment a-b, on the ground plane.
float to_segment(Vec3 p, Vec3 a, Vec3 b) {
  p = flat(p), a = flat(a), b = flat(b);
  const Vec3 ab = b - a;
  const float t = std::clamp(dot(p - a, ab) / std::max(dot(ab, ab), 1e-6f), 0.0f, 1.0f);
  return (p - (a + ab * t)).magnitude();
}

struct Course {
  std::vector<Vec3> points;
  float off_road(Vec3 p) const {
    float best = 1e9f;
    for (std::size_t i = 0; i < points.size(); ++i)
      best = std::min(best, to_segment(p, points[i], points[(i + 1) % points.size()]));
    return best;
  }
};

}  // namespace

// Three laps of a 6-corner course (about 330 m a lap): every waypoint is passed within the
// driver's 4 m arrival radius each lap, and the truck never strays more than 5 m from the road
// (the straight lines between waypoints).
TEST(CarAIDriver, DrivesAClosedCourseThreeTimes) {
  Ground g;
  const Course course{
      {{0, 0, 20}, {40, 0, 60}, {90, 0, 60}, {110, 0, 20}, {80, 0, -30}, {10, 0, -30}}};
  CarController& car = g.truck({0, 1.2f, -5}, 0);
  CarAIDriver& ai = car.object().add<CarAIDriver>();
  for (std::size_t i = 0; i < course.points.size(); ++i) {
    Object& wp = g.world.create("Waypoint" + std::to_string(i));
    wp.transform().set_position(course.points[i]);
    ai.waypoints.emplace_back(wp);
  }
  EXPECT_TRUE(car.ai_driver());
  std::vector<float> nearest(course.points.size() * 3, 1e9f);
  float worst_off_road = 0;
  for (float t = 0; t < 120 && ai.laps < 3; t += kFrame) {
    g.world.step(kFrame);
    const Vec3 p = car.object().transform().position();
    if (t > 2) worst_off_road = std::max(worst_off_road, course.off_road(p));
    const std::size_t lap = static_cast<std::size_t>(std::min(ai.laps, 2));
    for (std::size_t i = 0; i < course.points.size(); ++i)
      nearest[lap * course.points.size() + i] =
          std::min(nearest[lap * course.points.size() + i], flat(p - course.points[i]).magnitude());
  }
  EXPECT_EQ(ai.laps, 3);
  for (float d : nearest) EXPECT_LE(d, ai.arrival_radius);
  EXPECT_LT(worst_off_road, 5);
}

// Switched off, the driver gives the wheel back: the truck rolls to a stop. An open route ends
// with the truck stopped at its last waypoint.
TEST(CarAIDriver, OffItLetsGoAndAnOpenRouteEndsStopped) {
  Ground g;
  CarController& car = g.truck();
  CarAIDriver& ai = car.object().add<CarAIDriver>();
  ai.loop = false;
  for (Vec3 p : {Vec3{0, 0, 30}, Vec3{20, 0, 60}, Vec3{20, 0, 100}}) {
    Object& wp = g.world.create("Wp");
    wp.transform().set_position(p);
    ai.waypoints.emplace_back(wp);
  }
  g.run(3);
  EXPECT_GT(car.current_speed, 15);
  car.set_ai_driver(false);
  EXPECT_FALSE(ai.enabled());
  g.run(0.5f);
  EXPECT_EQ(car.throttle, 0);  // its pedals are up: nothing drives it
  car.set_ai_driver(true);
  g.run(30);
  EXPECT_TRUE(ai.finished);
  EXPECT_LT(std::fabs(car.current_speed), 1);
  EXPECT_LT(flat(car.object().transform().position() - Vec3{20, 0, 100}).magnitude(), 6);
}

// Thrown sideways just before a waypoint, the driver rides on once it has gone by it rather than
// turning back for it; one thrown far off to the side still turns for it.
TEST(CarAIDriver, RidesOnPastAWaypointItWasThrownBeside) {
  for (const float throw_aside : {9.0f, 30.0f}) {
    SCOPED_TRACE(throw_aside);
    Ground g;
    CarController& car = g.truck();
    CarAIDriver& ai = car.object().add<CarAIDriver>();
    ai.loop = false;
    for (Vec3 p : {Vec3{0, 0, 20}, Vec3{0, 0, 60}, Vec3{0, 0, 140}, Vec3{0, 0, 200}}) {
      Object& wp = g.world.create("Wp");
      wp.transform().set_position(p);
      ai.waypoints.emplace_back(wp);
    }
    Transform& t = car.object().transform();
    while (t.position().z < 52) g.world.step(kFrame);
    ASSERT_EQ(ai.index, 1);
    t.set_position(t.position() + Vec3{throw_aside, 0, 6});  // 2 m short of the waypoint
    g.run(2);
    const bool rode_on = throw_aside < 3 * ai.arrival_radius;
    EXPECT_EQ(ai.index, rode_on ? 2 : 1);
    if (!rode_on) continue;
    g.run(15);
    EXPECT_TRUE(ai.finished);
    EXPECT_LT(flat(t.position() - Vec3{0, 0, 200}).magnitude(), ai.arrival_radius + 1);
  }
}
