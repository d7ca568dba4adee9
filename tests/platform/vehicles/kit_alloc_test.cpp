// Counts heap allocations (support/alloc_counter.h): vehicles of the kits driving
// steadily on a flat ground step without touching the heap.

#include <gtest/gtest.h>

#include "support/alloc_counter.h"
#include "vehicles/kit_fixture.h"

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

  const long before = alloc_counter::count();
  g.run(5);
  EXPECT_EQ(alloc_counter::count() - before, 0);
  EXPECT_GT(car.current_speed, 10);
}
