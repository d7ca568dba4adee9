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

// The mesh covers the ground the agent can reach: the piece it stands on and those touching it
// in turn (a ramp beside it, a deck beyond the ramp), not a pad further on.
TEST(Navigation, CoversOnlyTheGroundTheAgentsReach) {
  World w;
  box(w, "Ground", {0, -0.5f, 0}, {40, 1, 40});      // x -20..20
  box(w, "Beside", {30, -0.5f, 0}, {20, 1, 20});     // x 20..40, touching the ground
  box(w, "Beyond", {50.5f, -0.5f, 0}, {20, 1, 20});  // across a 0.5 m seam from the one beside
  box(w, "FarPad", {150, -0.5f, 0}, {20, 1, 20});
  Object& walker = w.create("Follower");
  walker.transform().set_position({0, 0, 0});
  walker.add<NavMeshAgent>();
  w.step(kFrame);
  Navigation& nav = w.service<Navigation>();
  ASSERT_TRUE(nav.ready());
  EXPECT_TRUE(nav.nearest({5, 0, 5}, 1));
  EXPECT_TRUE(nav.nearest({30, 0, 0}, 1));
  EXPECT_TRUE(nav.nearest({50, 0, 0}, 1));
  EXPECT_FALSE(nav.nearest({150, 0, 0}, 1));

  // A second agent on the far pad brings it in: the mesh is built again over both.
  Object& other = w.create("Other");
  other.transform().set_position({150, 0, 0});
  other.add<NavMeshAgent>();
  w.step(kFrame);
  EXPECT_TRUE(nav.nearest({150, 0, 0}, 1));
  EXPECT_TRUE(nav.nearest({5, 0, 5}, 1));
}

// An agent over no ground at all reaches from everywhere: every static collider is gathered.
TEST(Navigation, AnAgentOverNoGroundGathersEverything) {
  World w;
  box(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
  box(w, "FarPad", {150, -0.5f, 0}, {20, 1, 20});
  Object& walker = w.create("Follower");
  walker.transform().set_position({-200, 0, 0});
  walker.add<NavMeshAgent>();
  w.step(kFrame);
  EXPECT_TRUE(w.service<Navigation>().nearest({0, 0, 0}, 1));
  EXPECT_TRUE(w.service<Navigation>().nearest({150, 0, 0}, 1));
}

// The grid keeps to its budget: a small ground is built at the finest cell, a ground of 2 km by
// 2 km at a cell doubled until the grid fits, and both are walkable to their far corners.
TEST(Navigation, TheCellGrowsUntilTheGridFitsItsBudget) {
  struct Case {
    float side;
    float cell;
  };
  for (const Case c : {Case{20, 0.8f}, Case{2000, 12.8f}}) {
    World w;
    box(w, "Ground", {0, -0.5f, 0}, {c.side, 1, c.side});
    Navigation& nav = w.service<Navigation>();
    ASSERT_TRUE(nav.build_now(Navigation::gather(w))) << c.side;
    EXPECT_FLOAT_EQ(nav.cell_size(), c.cell) << c.side;
    const float corner = c.side / 2 - 2 * c.cell;
    EXPECT_TRUE(nav.nearest({corner, 0, -corner}, 1)) << c.side;
  }
}
