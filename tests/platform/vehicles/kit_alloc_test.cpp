// Counts heap allocations with a replaced global operator new: vehicles of the kits driving
// steadily on a flat ground step without touching the heap.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "vehicles/kit_fixture.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

using namespace kit_test;

TEST(KitAllocations, SteadyDrivingAllocatesNothing) {
  Ground g(3000);
  CarController& car = g.truck();
  g.truck({8, 1.2f, 0}, 0, "Second");
  g.pedal("Gas").pressed = true;
  g.pedal("SteerRight").pressed = true;
  Object& cam = g.world.create("Cam");
  cam.add<CarCamera>().target = car.object();
  g.run(3);  // wheels fitted, contacts and lists settled

  const long before = allocations.load();
  g.run(5);
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GT(car.current_speed, 10);
}
