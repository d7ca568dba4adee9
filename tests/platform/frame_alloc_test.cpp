// Counts heap allocations (support/alloc_counter.h): a scene whose behaviours
// allocate nothing must run its frames without touching the heap.

#include <gtest/gtest.h>

#include "platform/behaviour.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/world.h"
#include "support/alloc_counter.h"

namespace {

class Spinner : public platform::Behaviour {
 public:
  void update() override {
    object().transform().rotate({0, 90 * world().time().delta(), 0});
    if (platform::Object* o = platform::require(target, *this, "target")) o->set_active(true);
  }
  void fixed_update() override { ++steps; }
  int steps = 0;
  platform::ObjRef target;  // never set: a step that misses its object every frame
  static void reflect(platform::TypeBuilder<Spinner>&) {}
};
RUSHLINE_REGISTER(Spinner)

// Pushes its body to and fro across the floor and counts the contacts it hears.
class Shover : public platform::Behaviour {
 public:
  void fixed_update() override {
    const float side = (world().time().frame() / 20) % 2 ? 1.0f : -1.0f;
    object().get<platform::RigidBody>()->add_force({side * 30, 0, 0});
  }
  void on_collision_stay(const platform::Collision& c) override {
    touches += c.contacts.empty() ? 0 : 1;
  }
  void on_trigger_stay(platform::Collider&) override { ++inside; }
  long touches = 0;
  long inside = 0;
  static void reflect(platform::TypeBuilder<Shover>&) {}
};
RUSHLINE_REGISTER(Shover)

}  // namespace

TEST(FrameAllocations, SteadyStateFramesAllocateNothing) {
  platform::World world;
  for (int i = 0; i < 1000; ++i) {
    auto& o = world.create("Spinner" + std::to_string(i));
    o.add<Spinner>();
    if (i % 10 == 0) world.create("Child", &o);
  }
  for (int i = 0; i < 5; ++i) world.step(1.0f / 60);  // starts run, queues settle

  const long before = alloc_counter::count();
  for (int i = 0; i < 300; ++i) world.step(1.0f / 60);
  EXPECT_EQ(alloc_counter::count() - before, 0);
  EXPECT_GT(world.find("Spinner0")->get<Spinner>()->steps, 200);
}

TEST(FrameAllocations, SteadyContactsAllocateNothing) {
  using namespace platform;
  World world;
  Object& floor = world.create("Floor");
  floor.add<BoxCollider>().size = {200, 1, 200};
  Object& zone = world.create("Zone");
  zone.transform().set_position({0, 1, 0});
  auto& volume = zone.add<BoxCollider>();
  volume.size = {200, 2, 200};
  volume.set_is_trigger(true);
  std::vector<Shover*> shovers;
  for (int i = 0; i < 50; ++i) {
    Object& o = world.create("Crate" + std::to_string(i));
    o.transform().set_position(
        {static_cast<float>(i % 10) * 3, 0.5f, static_cast<float>(i / 10) * 3});
    o.add<BoxCollider>();
    o.add<RigidBody>();
    shovers.push_back(&o.add<Shover>());
  }
  for (int i = 0; i < 60; ++i) world.step(1.0f / 60);  // settle on the floor, pairs known

  const long before = alloc_counter::count();
  for (int i = 0; i < 300; ++i) world.step(1.0f / 60);
  EXPECT_EQ(alloc_counter::count() - before, 0);
  EXPECT_GT(shovers[0]->touches, 200);
  EXPECT_GT(shovers[0]->inside, 200);
}
