// The vehicle kits' costs: 64 trucks of the car kit driving together at the gameplay scene's
// fixed step (time per step, and per vehicle as a counter), and the navigation mesh built for
// a level-sized ground with obstacles.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace {

using namespace platform;

constexpr float kStep = 0.03f;
constexpr int kVehicles = 64;

void BM_CarKitStep(benchmark::State& state) {
  World world;
  world.time().set_fixed_step(kStep);
  Object& ground = world.create("Ground");
  ground.transform().set_position({0, -0.5f, 0});
  ground.add<BoxCollider>().size = {2000, 1, 2000};
  Object& gas = world.create("Gas");
  CarPedal& pedal = gas.add<CarPedal>();
  pedal.pressed = true;
  Object& left = world.create("SteerLeft");
  CarPedal& steer = left.add<CarPedal>();
  steer.pressed = true;
  for (int i = 0; i < kVehicles; ++i) {
    Object& o = world.create("Truck" + std::to_string(i));
    o.transform().set_position(
        {static_cast<float>(i % 8) * 40 - 160, 1.2f, static_cast<float>(i / 8) * 40 - 160});
    o.add<RigidBody>().mass = 1500;
    BoxCollider& box = o.add<BoxCollider>();
    box.size = {2.2f, 1.4f, 5.5f};
    box.center = {0, 0.7f, 0};
    CarController& car = o.add<CarController>();
    car.gas_pedal = gas;
    car.left_pedal = left;
    car.top_speed = 30;
  }
  Physics& physics = world.service<Physics>();
  for (int i = 0; i < 200; ++i) world.step(kStep);  // rolling, circling
  for (auto _ : state) world.step(kStep);           // one frame = one fixed step
  state.counters["per_vehicle_us"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kVehicles,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.counters["bodies"] = static_cast<double>(physics.body_count());
}
BENCHMARK(BM_CarKitStep)->Unit(benchmark::kMicrosecond);

// A 300 x 300 m ground with 100 buildings on it, as a level's static colliders.
void BM_NavMeshBuild(benchmark::State& state) {
  World world;
  Object& ground = world.create("Ground");
  ground.transform().set_position({0, -0.5f, 0});
  ground.add<BoxCollider>().size = {300, 1, 300};
  for (int i = 0; i < 100; ++i) {
    Object& house = world.create("House");
    house.transform().set_position(
        {static_cast<float>(i % 10) * 28 - 126, 3, static_cast<float>(i / 10) * 28 - 126});
    house.add<BoxCollider>().size = {10, 6, 14};
  }
  const NavGeometry geometry = Navigation::gather(world);
  Navigation& nav = world.service<Navigation>();
  for (auto _ : state) benchmark::DoNotOptimize(nav.build_now(geometry));
  state.counters["polygons"] = static_cast<double>(nav.polygon_count());
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace
