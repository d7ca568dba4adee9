#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "utilities/mesher.h"

using namespace platform;

namespace {

// A unit quad facing up, centred on the object, as two triangles.
void add_quad(Object& o) {
  auto& mesh = o.add<Mesh>();
  mesh.vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  mesh.triangles = {0, 2, 1, 0, 3, 2};
  o.add<Renderer>();
}

// Every drawn object of the tree gets a mesh collider that ray casts hit; objects that already
// collide keep their collider, animations are stripped, and the walk ends at the stop object.
TEST(Mesher, GivesEveryMeshOfTheTreeAColliderARayHits) {
  World world;
  Object& root = world.create("Scenery");
  std::vector<Object*> drawn;
  for (int k = 0; k < 4; ++k) {
    Object& piece = world.create("Piece" + std::to_string(k), k < 2 ? &root : drawn[1]);
    piece.transform().set_position({static_cast<float>(k) * 3, 0, 0});
    add_quad(piece);
    if (k == 3) piece.add<Animator>();
    drawn.push_back(&piece);
  }
  Object& solid = world.create("Solid", &root);
  solid.transform().set_position({20, 0, 0});
  add_quad(solid);
  solid.add<BoxCollider>();
  world.create("Plain", &root).add<Animation>();
  Object& stop = world.create(game::mesher::kStopName, &root);
  add_quad(stop);
  Object& after = world.create("After", &root);
  add_quad(after);

  world.create("Prep").add<game::mesher>().XXX = root;
  world.step(1.0f / 60);

  auto& physics = world.service<Physics>();
  for (Object* piece : drawn) {
    ASSERT_NE(piece->get<MeshCollider>(), nullptr) << piece->name();
    const Vec3 above = piece->transform().position() + Vec3{0, 5, 0};
    auto hit = physics.raycast(above, {0, -1, 0}, 10);
    ASSERT_TRUE(hit) << piece->name();
    EXPECT_EQ(hit->object, piece);
    EXPECT_NEAR(hit->distance, 5, 1e-3f);
  }
  EXPECT_EQ(drawn[3]->get<Animator>(), nullptr);
  EXPECT_EQ(world.find("Plain")->get<Animation>(), nullptr);
  EXPECT_EQ(solid.get<MeshCollider>(), nullptr);
  EXPECT_EQ(stop.get<MeshCollider>(), nullptr);
  EXPECT_EQ(after.get<MeshCollider>(), nullptr);
}

std::vector<std::string> child_names(const Object& o) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < o.child_count(); ++i) out.push_back(o.child(i)->name());
  return out;
}

// Codes order upper-case before lower-case; equal first three characters keep their order;
// names with a digit or a space in the first three stay behind.
TEST(SortMyWayTav, MovesChildrenInOrderOfTheirFirstThreeCodes) {
  World world;
  Object& from = world.create("Props");
  const char* names[] = {"barrel", "Zebra", "apple", "9lives", "Bar_b",
                         "abba",   "Bar_a", "a b",   "ZZ"};
  for (const char* n : names) world.create(n, &from);
  Object& receiver = world.create("RANDOMT");
  world.create("Existing", &receiver);
  Object& sorter = world.create("Sorter");
  for (std::size_t i = 0; i < std::size(names); ++i) world.create("Slot", &sorter);
  sorter.add<game::SortMyWayTav>().fromThis = from;

  for (int f = 0; f < 6 * 60; ++f) world.step(1.0f / 60);
  EXPECT_EQ(child_names(receiver), (std::vector<std::string>{"Existing", "Bar_b", "Bar_a", "Zebra",
                                                             "abba", "apple", "barrel"}));
  EXPECT_EQ(child_names(from), (std::vector<std::string>{"9lives", "a b", "ZZ"}));
}

TEST(SortMyWayTav, WithoutTheReceivingObjectNothingMoves) {
  World world;
  Object& from = world.create("Props");
  for (const char* n : {"Delta", "Alpha"}) world.create(n, &from);
  Object& sorter = world.create("Sorter");
  world.create("Slot", &sorter);
  world.create("Slot", &sorter);
  sorter.add<game::SortMyWayTav>().fromThis = from;
  for (int f = 0; f < 6 * 60; ++f) world.step(1.0f / 60);
  EXPECT_EQ(child_names(from), (std::vector<std::string>{"Delta", "Alpha"}));
}

}  // namespace
