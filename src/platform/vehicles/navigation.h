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
//
// A level's mesh is baked with the content (content/nav/<level root>.nav, written by `rushline
// bake-nav`): the file holds Detour's tiles behind a fingerprint of what the build takes in (the
// settings and the gathered triangles), and a file whose fingerprint matches is loaded instead of
// building, so the level's first frame does not pay for the build. A missing or stale file is
// warned about once and the mesh is built as before: the same mesh either way.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
  // Where the baked meshes are (content/nav); empty: every mesh is built here.
  std::filesystem::path baked_dir;
  // Writes each mesh it builds into baked_dir instead of looking there (rushline bake-nav).
  bool baking = false;
  // The baked files found missing or stale, one line each ("Level4.nav: stale (...)").
  const std::vector<std::string>& baked_problems() const { return baked_problems_; }
  // The baked files written while baking.
  const std::vector<std::filesystem::path>& baked_files() const { return baked_files_; }

  // The fingerprint of a build's input: the settings and the triangles, coordinates rounded to
  // the millimetre and taken in order, so the same level gives the same value on every machine.
  static std::uint64_t fingerprint(const NavGeometry& geometry, const NavBuildSettings& settings);
  // Writes the mesh to `file` with `fingerprint` in its header; false when there is none or the
  // file cannot be written.
  bool save(const std::filesystem::path& file, std::uint64_t fingerprint) const;
  // Loads the mesh `file` holds when its fingerprint is `fingerprint`; otherwise keeps the mesh
  // it has and says why in `problem` ("stale", "truncated", "missing"...).
  bool load(const std::filesystem::path& file, std::uint64_t fingerprint, std::string& problem);

  // Builds from the static colliders the live agents reach, unless a mesh from the same
  // colliders exists; `agent` joins the agents that are reached from.
  void ensure_built(const Component& agent);
  // Builds from given geometry (benchmarks, tests).
  bool build_now(const NavGeometry& geometry);
  // Takes the baked mesh of `level` when it matches `geometry`, else builds it (and bakes it when
  // baking); true when a mesh is there.
  bool bake_or_build(const std::string& level, const NavGeometry& geometry);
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
  std::vector<std::string> baked_problems_;
  std::vector<std::filesystem::path> baked_files_;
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
