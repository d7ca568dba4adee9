// The models of content/models as the window player reads them: parts, colours, the game's axes,
// and how their wheels and riders move. No window needed.

#include "player/models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "player/world_meshes.h"

namespace {

namespace fs = std::filesystem;
using platform::Vec3;
using player::Model;
using player::ModelPart;

// Gives the first part of that name, or null. The pointer leads into the model's own list and is
// good for as long as the model is.
const ModelPart* part(const Model& m, const std::string& name) {
  for (const ModelPart& p : m.parts)
    if (p.name == name) return &p;
  return nullptr;
}

// Keeps the first three numbers of the transformed point as a position.
Vec3 where(const player::Mat4& m, Vec3 p) {
  const auto a = m.apply(p);
  return {a[0], a[1], a[2]};
}

void expect_near(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(Models, TheTrucksWheelsSitWhereTheCarKitsWheelsAreAndRollAndSteerWithThem) {
  player::ModelLibrary library(fs::path(RUSHLINE_CONTENT_DIR) / "models");
  const Model* truck = library.get("truck");
  ASSERT_NE(truck, nullptr);
  const ModelPart* front_right = part(*truck, "wheel_fr");
  const ModelPart* rear_left = part(*truck, "wheel_rl");
  ASSERT_TRUE(front_right && rear_left);
  // In the game's axes (+X right, +Z ahead): the right front wheel is right and ahead.
  const Vec3 hub = where(front_right->place, {});
  EXPECT_GT(hub.x, 0.5f);
  EXPECT_GT(hub.z, 1);
  EXPECT_EQ(front_right->spin, 0);
  EXPECT_TRUE(front_right->steer);
  EXPECT_FALSE(rear_left->steer);

  // Rolling forward a quarter turn carries the top of the wheel ahead; steering right turns
  // the wheel's forward to the right.
  player::PartMotion motion;
  const float quarter = platform::kPi / 2;
  // A quarter turn takes the wheel's top, one unit above the hub, to one unit ahead of it: (0, 1,
  // 0) becomes (0, 0, 1) relative to the hub.
  expect_near(where(player::part_pose(*front_right, quarter, motion), {0, 1, 0}),
              hub + Vec3{0, 0, 1}, "rolled top");
  // At 30 degrees a point one unit ahead moves sideways by sin 30 = 0.5, which clears the 0.4
  // asked for below.
  motion.steer = 30;
  const Vec3 ahead = where(player::part_pose(*front_right, 0, motion), {0, 0, 1}) - hub;
  EXPECT_GT(ahead.x, 0.4f) << "steered right";

  // Paint takes the renderer's colour; tyres keep their own dark.
  bool paint = false, dark = false;
  // One pass looks for both kinds of vertex: fully painted ones, and unpainted ones with a dark
  // colour of their own.
  for (const auto& v : truck->vertices) {
    paint = paint || v.paint == 1;
    dark = dark || (v.paint == 0 && v.r < 0.1f);
  }
  EXPECT_TRUE(paint && dark);
}

TEST(Models, EveryModelTheLevelsNameIsReadWithItsMovingParts) {
  player::ModelLibrary library(fs::path(RUSHLINE_CONTENT_DIR) / "models");
  for (const char* name : {"car", "motorbike", "vessel", "jet_ski", "pedal_cart", "helicopter",
                           "hammer", "barrier", "finish_line", "parking_spot", "arrow", "clock"})
    EXPECT_NE(library.get(name), nullptr) << name;
  const Model* bike = library.get("motorbike");
  ASSERT_NE(bike, nullptr);
  const ModelPart* rider = part(*bike, "rider");
  ASSERT_NE(rider, nullptr);
  EXPECT_TRUE(rider->lean);
  player::PartMotion lean_right;
  // Leaning 20 degrees moves a point one unit up sideways by about sin 20 = 0.34, enough to pass
  // the 0.2 below.
  lean_right.lean = 20;
  const Vec3 head = where(player::part_pose(*rider, 0, lean_right), {0, 1, 0});
  EXPECT_GT(head.x, where(rider->place, {0, 1, 0}).x + 0.2f) << "the rider leans right";
}

TEST(Models, AFileThatCannotBeReadOrANameOutsideTheFolderFallsBackToTheShape) {
  // The process id in the folder's name keeps runs at the same time from sharing a folder.
  const fs::path dir =
      fs::temp_directory_path() / ("rushline-models-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "broken.gltf") << "{ not json";
  std::ofstream(dir / "empty.gltf") << R"({"asset": {"version": "2.0"}})";
  std::ofstream(dir.parent_path() / "outside.gltf") << R"({"asset": {"version": "2.0"}})";
  player::ModelLibrary library(dir);
  const struct {
    const char* name;
  } kCases[] = {{"broken"}, {"empty"}, {"missing"}, {"../outside"}, {""}};
  // Each of these gives null instead of stopping the program, which is the caller's sign to fall
  // back to the plain shape.
  for (const auto& c : kCases) EXPECT_EQ(library.get(c.name), nullptr) << c.name;
  std::string error;
  // The file is well-formed JSON but has nothing to draw; that counts as a failure too, and the
  // reason comes back in `error`.
  EXPECT_FALSE(player::load_model(dir / "empty.gltf", error));
  EXPECT_NE(error.find("no triangles"), std::string::npos) << error;
  fs::remove_all(dir);
  fs::remove(dir.parent_path() / "outside.gltf");
}

// Closed surfaces are drawn from their fronts only, so they must face outward; anything else
// keeps both sides.
TEST(Winding, ClosedSurfacesTurnOutwardAndOpenOrUnevenlyWoundOnesKeepBothSides) {
  using player::ModelVertex;
  using Mesh = std::vector<ModelVertex>;
  const auto moved = [](Mesh m, Vec3 by) {
    for (ModelVertex& v : m) v.x += by.x, v.y += by.y, v.z += by.z;
    return m;
  };
  // Swapping the second and third corners of each triangle turns its front to the other side
  // without moving any point.
  const auto reversed = [](Mesh m) {
    for (std::size_t i = 0; i + 2 < m.size(); i += 3) std::swap(m[i + 1], m[i + 2]);
    return m;
  };
  const auto joined = [](Mesh a, const Mesh& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Mesh box = player::box_mesh();
  Mesh one_face_turned = box;  // its top wound like its bottom
  // The first six vertices are the two triangles of one face. Turning both leaves the box without
  // gaps but wound unevenly, which must not count as closed.
  std::swap(one_face_turned[1], one_face_turned[2]);
  std::swap(one_face_turned[4], one_face_turned[5]);
  const struct {
    const char* what;
    Mesh mesh;
    // What wind_outward() should return: true if it could turn the surface outward, false if the
    // mesh has to keep both sides.
    bool closed;
  } kCases[] = {
      {"a box", box, true},
      {"a sphere", player::sphere_mesh(), true},
      {"a cylinder", player::cylinder_mesh(), true},
      {"a box wound inward", reversed(box), true},
      {"two boxes, one wound inward", joined(box, reversed(moved(box, {3, 0, 0}))), true},
      {"a box with one face turned", one_face_turned, false},
      {"a box without its last face", Mesh(box.begin(), box.end() - 6), false},
      {"a flat plane", player::plane_mesh(), false},
  };
  for (const auto& c : kCases) {
    // Works on a copy, because the mesh is rewound in place and the untouched one is needed for
    // the comparison below.
    Mesh mesh = c.mesh;
    ASSERT_EQ(player::wind_outward(mesh, 0, mesh.size()), c.closed) << c.what;
    if (!c.closed) {
      // Compared byte by byte, so a mesh that is turned down may not be changed in any vertex, not
      // even partly.
      EXPECT_EQ(std::memcmp(mesh.data(), c.mesh.data(), mesh.size() * sizeof(ModelVertex)), 0)
          << c.what << " is left as it was";
      continue;
    }
    for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
      const auto at = [&](std::size_t k) { return Vec3{mesh[k].x, mesh[k].y, mesh[k].z}; };
      const Vec3 a = at(i), b = at(i + 1), c3 = at(i + 2);
      // The second of the two joined boxes is centred at x = 3, so a triangle whose middle lies
      // beyond 1.5 is measured from there and the others from the origin.
      const Vec3 middle = (a + b + c3) * (1.0f / 3), centre{middle.x > 1.5f ? 3.0f : 0.0f, 0, 0};
      // The cross product points out of the triangle's front, so it must not point back toward the
      // centre. A triangle without area gives 0 and passes.
      EXPECT_GE(dot(cross(b - a, c3 - a), middle - centre), 0) << c.what << ", triangle " << i / 3;
    }
  }
}

TEST(Winding, EachClosedPartOfAModelFacesOutward) {
  player::ModelLibrary library(fs::path(RUSHLINE_CONTENT_DIR) / "models");
  const Model* truck = library.get("truck");
  ASSERT_NE(truck, nullptr);
  int closed = 0;
  for (const ModelPart& p : truck->parts) {
    // Open parts keep both sides, so their winding has no outward direction to check.
    if (!p.closed) continue;
    ++closed;
    // Outward fronts enclose a positive volume.
    double volume = 0;
    for (std::size_t i = p.first; i + 2 < p.first + p.count; i += 3) {
      const auto at = [&](std::size_t k) {
        const auto& v = truck->vertices[k];
        return Vec3{v.x, v.y, v.z};
      };
      // Each triangle and the origin span a tetrahedron, and this adds six times its signed
      // volume; a unit cube would come to 6. Only the sign matters, so the sum is not divided. For
      // a closed surface it does not depend on where the part sits.
      volume += dot(at(i), cross(at(i + 1), at(i + 2)));
    }
    EXPECT_GT(volume, 0) << p.name;
  }
  // Without this the test would pass if no part were marked closed, as the loop would have checked
  // nothing.
  EXPECT_GT(closed, 0) << "the truck's body and wheels are solids";
}

}  // namespace
