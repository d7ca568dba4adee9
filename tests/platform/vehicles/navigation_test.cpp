// The path-finding agent on a navigation mesh built from the level's static colliders.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

Object& box(World& w, const char* name, Vec3 at, Vec3 size) {
  Object& o = w.create(name);
  o.transform().set_position(at);
  o.add<BoxCollider>().size = size;
  return o;
}

}  // namespace

// A wall stands between the agent and its destination: it walks round the wall's end.
TEST(NavMeshAgent, ReachesADestinationAroundAnObstacle) {
  World w;
  box(w, "Ground", {0, -0.5f, 0}, {60, 1, 60});
  box(w, "Wall", {0, 1.5f, 0}, {2, 3, 30});  // x -1..1, z -15..15
  Object& walker = w.create("Follower");
  walker.transform().set_position({-15, 0, 0});
  NavMeshAgent& agent = walker.add<NavMeshAgent>();
  w.step(kFrame);
  ASSERT_TRUE(w.service<Navigation>().ready());
  EXPECT_GT(w.service<Navigation>().polygon_count(), 0u);

  agent.set_destination({15, 0, 0});
  float walked = 0;
  Vec3 last = walker.transform().position();
  for (float t = 0; t < 40 && !agent.reached; t += kFrame) {
    w.step(kFrame);
    const Vec3 p = walker.transform().position();
    walked += distance(p, last);
    last = p;
    // Never through the wall.
    if (std::fabs(p.x) < 1.4f) {
      EXPECT_GT(std::fabs(p.z), 15.4f) << p.x << " " << p.z;
    }
  }
  EXPECT_TRUE(agent.reached);
  const Vec3 end = walker.transform().position();
  EXPECT_LT(std::hypot(end.x - 15, end.z), agent.stopping_distance + 0.2f);
  EXPECT_NEAR(end.y, 0, 0.3f);  // on the ground's top
  EXPECT_GT(walked, 40);        // round the wall's end, not the 30 m straight line
}

// Without a walkable surface the agent stays where it is.
TEST(NavMeshAgent, WithNoGroundItStaysPut) {
  World w;
  Object& walker = w.create("Follower");
  walker.transform().set_position({1, 2, 3});
  NavMeshAgent& agent = walker.add<NavMeshAgent>();
  agent.set_destination({10, 2, 3});
  for (int i = 0; i < 30; ++i) w.step(kFrame);
  EXPECT_EQ(walker.transform().position(), (Vec3{1, 2, 3}));
  EXPECT_FALSE(agent.has_path());
}
