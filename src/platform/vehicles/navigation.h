#pragma once
// Path finding on Recast/Detour: the walkable surfaces of the level's static colliders become a
// navigation mesh, and NavMeshAgents find and follow paths over it around the obstacles.
//
// The mesh is built when an agent first goes live in a scene (at scene load or when its level
// opens), over the ground the live agents can reach: the static colliders they stand on and
// those touching them, in turn (a pad across the map is left out). It is built there and then,
// on the calling thread, so that the agent's first path query never waits for a build running
// elsewhere. At the 0.8 m cell a level's course (a grid of under 30,000 cells) builds in under
// 3 ms; a ground past the grid's budget is built on a coarser cell, so no build runs long. A
// later agent finding the colliders it can reach changed builds anew.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/behaviour.h"
#include "platform/world.h"

namespace platform {

struct NavBuildSettings {
  float cell_size = 0.8f;   // m across a voxel, at the finest
  int max_cells = 1 << 16;  // the grid's cells at most: the cell is doubled until it fits
  float cell_height = 0.2f;
  float agent_radius = 0.6f;  // walls are kept this far from the mesh's edge
  float agent_height = 2.0f;
  float max_climb = 0.5f;  // a step this high is walked up
  float max_slope = 40;    // degrees
};

// Triangles in world space: three indices a triangle.
struct NavGeometry {
  std::vector<float> vertices;  // x, y, z
  std::vector<int> triangles;
  void add_box(Vec3 centre, Quat rotation, Vec3 half);
  void add_triangle(Vec3 a, Vec3 b, Vec3 c);
};

class Navigation : public Service {
 public:
  explicit Navigation(World& world);
  ~Navigation() override;

  NavBuildSettings settings;

  // Builds from the static colliders the live agents reach, unless a mesh from the same
  // colliders exists; `agent` joins the agents that are reached from.
  void ensure_built(const Component& agent);
  // Builds from given geometry (benchmarks, tests).
  bool build_now(const NavGeometry& geometry);
  bool ready() const;  // a mesh is there
  // The nearest point on the mesh within `reach` of `p` (its polygon in `poly`).
  std::optional<Vec3> nearest(Vec3 p, float reach, std::uint64_t* poly = nullptr);
  // The corners of the path from `from` to `to` (the last one the reachable end); at most max.
  int path(Vec3 from, Vec3 to, Vec3* corners, int max);
  // Moves along the mesh surface from `from` toward `to`, staying on it; updates `poly`.
  Vec3 move_along(std::uint64_t& poly, Vec3 from, Vec3 to);
  std::size_t polygon_count();
  // The cell the mesh was built at (0 while there is none).
  float cell_size();

  // The live static colliders' triangles; with `reach_from` given, only those of the colliders
  // under one of its points or touching one of these, in turn.
  static NavGeometry gather(const World& world, std::span<const Vec3> reach_from = {},
                            std::uint64_t* signature = nullptr);

 private:
  struct Mesh;

  World& world_;
  std::unique_ptr<Mesh> mesh_;
  std::vector<std::uint64_t> agents_;  // component ids of the agents that went live
  std::uint64_t signature_ = 0;
  bool built_once_ = false;
};

// Walks its object over the navigation mesh to `destination`: plans a path around the
// obstacles, turns toward each corner at `angular_speed` and moves at up to `speed`, speeding up
// and slowing at `acceleration`; it stops `stopping_distance` short.
class NavMeshAgent : public Behaviour {
 public:
  float speed = 3.5f;         // m/s
  float angular_speed = 240;  // degrees per second
  float acceleration = 8;     // m/s^2
  float stopping_distance = 0.5f;
  float base_offset = 0;  // height of the object's origin above the mesh

  Vec3 destination() const { return destination_; }
  void set_destination(Vec3 target);
  bool has_path() const { return corner_count_ > 0; }
  float remaining_distance() const;
  bool reached = false;
  float velocity = 0;  // m/s along its heading

  void on_enable() override;
  void update() override;
  static void reflect(TypeBuilder<NavMeshAgent>& t);

 private:
  void plan();

  static constexpr int kMaxCorners = 32;
  Vec3 destination_;
  Vec3 planned_for_;
  bool wants_path_ = false;
  std::uint64_t poly_ = 0;
  Vec3 corners_[kMaxCorners]{};
  int corner_count_ = 0;
  int corner_ = 0;
};

}  // namespace platform
