// Counts heap allocations with a replaced global operator new: a scene whose behaviours
// allocate nothing must run its frames without touching the heap.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/behaviour.h"
#include "platform/world.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class Spinner : public platform::Behaviour {
 public:
  void update() override { object().transform().rotate({0, 90 * world().time().delta(), 0}); }
  void fixed_update() override { ++steps; }
  int steps = 0;
  static void reflect(platform::TypeBuilder<Spinner>&) {}
};
RUSHLINE_REGISTER(Spinner)

}  // namespace

TEST(FrameAllocations, SteadyStateFramesAllocateNothing) {
  platform::World world;
  for (int i = 0; i < 1000; ++i) {
    auto& o = world.create("Spinner" + std::to_string(i));
    o.add<Spinner>();
    if (i % 10 == 0) world.create("Child", &o);
  }
  for (int i = 0; i < 5; ++i) world.step(1.0f / 60);  // starts run, queues settle

  const long before = allocations.load();
  for (int i = 0; i < 300; ++i) world.step(1.0f / 60);
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(world.find("Spinner0")->get<Spinner>()->steps, 200);
}
