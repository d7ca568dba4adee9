// The path-finding agent on a navigation mesh built from the level's static colliders.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"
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

namespace fs = std::filesystem;

// Level9: a ground with a wall across it and an agent on it, whose mesh is baked in or looked for
// in `baked` (none: built).
struct Course {
  World w;
  Navigation& nav = w.service<Navigation>();
  std::vector<std::string> reports;

  explicit Course(const fs::path& baked = {}, bool baking = false, float wall_x = 0) {
    nav.baked_dir = baked;
    nav.baking = baking;
    w.on_report = [this](std::string_view text) { reports.emplace_back(text); };
    Object& level = w.create("Level9");
    box(w, "Ground", {0, -0.5f, 0}, {60, 1, 60}).set_parent(&level);
    box(w, "Wall", {wall_x, 1.5f, 0}, {2, 3, 30}).set_parent(&level);
    Object& walker = w.create("Follower");
    walker.set_parent(&level);
    walker.transform().set_position({-15, 0, 0});
    walker.add<NavMeshAgent>();
    w.step(kFrame);
  }

  // The corners of paths round the wall, for comparing meshes.
  std::vector<float> paths() {
    std::vector<float> out;
    for (const Vec3 to : {Vec3{15, 0, 0}, Vec3{15, 0, 20}, Vec3{-10, 0, -25}}) {
      Vec3 corners[32];
      const int n = nav.path({-15, 0, 0}, to, corners, 32);
      for (int i = 0; i < n; ++i) out.insert(out.end(), {corners[i].x, corners[i].y, corners[i].z});
      out.push_back(static_cast<float>(n));
    }
    return out;
  }
};

fs::path fresh_dir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("nav_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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

// A level's mesh baked with the content is loaded instead of built, and is the same mesh: the
// same polygons and the same paths.
TEST(Navigation, ABakedMeshIsLoadedAndGivesTheSamePathsAsABuild) {
  const fs::path dir = fresh_dir("baked");
  Course baking(dir, true);
  ASSERT_EQ(baking.nav.baked_files(), std::vector<fs::path>{dir / "Level9.nav"});
  Course built;
  Course loaded(dir);
  EXPECT_TRUE(loaded.nav.baked_problems().empty());
  EXPECT_EQ(loaded.reports, std::vector<std::string>{"navigation mesh loaded from Level9.nav"});
  ASSERT_TRUE(loaded.nav.ready());
  EXPECT_EQ(loaded.nav.polygon_count(), built.nav.polygon_count());
  EXPECT_EQ(loaded.nav.cell_size(), built.nav.cell_size());
  EXPECT_GT(built.paths().size(), 6u);
  EXPECT_EQ(loaded.paths(), built.paths());
}

// A baked file that is not this level's mesh as it stands is refused with one warning naming
// the level, the reason and the remedy, and the mesh is built as without it.
TEST(Navigation, ABakedFileThatDoesNotMatchIsRefusedAndTheMeshBuilt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&, std::string&)> spoil;  // the file and its bytes
    float wall_x;
    const char* reason;
  };
  const Case cases[] = {
      {"missing",
       [](const fs::path& f, std::string& b) {
         b.clear();
         fs::remove(f);
       },
       0, "missing"},
      {"wall moved", [](const fs::path&, std::string&) {}, 4, "stale"},
      {"cut short", [](const fs::path&, std::string& b) { b.resize(10); }, 0, "truncated"},
      {"cut in a tile", [](const fs::path&, std::string& b) { b.resize(b.size() / 2); }, 0,
       "damaged"},
      {"a byte changed", [](const fs::path&, std::string& b) { b[b.size() - 9] ^= 0x5a; }, 0,
       "damaged"},
      {"other version", [](const fs::path&, std::string& b) { ++b[8]; }, 0, "another format"},
      {"garbage", [](const fs::path&, std::string& b) { b.assign(b.size(), 'x'); }, 0,
       "another format"},
      {"a folder",
       [](const fs::path& f, std::string& b) {
         b.clear();
         fs::remove(f);
         fs::create_directory(f);
       },
       0, "not a regular file"},
  };
  std::vector<std::string> warnings;
  log::set_sink([&](log::Level level, std::string_view text) {
    if (level == log::Level::warning) warnings.emplace_back(text);
  });
  for (const Case& c : cases) {
    const fs::path dir = fresh_dir("spoilt");
    const fs::path file = dir / "Level9.nav";
    { Course baking(dir, true); }
    std::string bytes = bytes_of(file);
    c.spoil(file, bytes);
    if (!bytes.empty()) std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    warnings.clear();
    Course refused(dir, false, c.wall_x);
    Course built({}, false, c.wall_x);
    ASSERT_EQ(refused.nav.baked_problems().size(), 1u) << c.name;
    EXPECT_NE(refused.nav.baked_problems()[0].find(c.reason), std::string::npos)
        << c.name << ": " << refused.nav.baked_problems()[0];
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    for (const char* word : {"Level9", c.reason, "rushline bake-nav"})
      EXPECT_NE(warnings[0].find(word), std::string::npos) << c.name << ": " << warnings[0];
    ASSERT_TRUE(refused.nav.ready()) << c.name;
    EXPECT_EQ(refused.paths(), built.paths()) << c.name;
  }
  log::set_sink({});
}
