#pragma once
// A flat test ground and the truck of the car kit on it, stepped at the game's fixed step.

#include <cmath>
#include <string>

#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/vehicles/water.h"
#include "platform/world.h"

namespace kit_test {

using namespace platform;

inline constexpr float kFixedStep = 0.03f;  // the gameplay scene's physics step
inline constexpr float kFrame = 1.0f / 60.0f;

class Ground {
 public:
  World world;

  explicit Ground(float size = 600) {
    world.time().set_fixed_step(kFixedStep);
    Object& ground = world.create("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add<BoxCollider>().size = {size, 1, size};
  }

  void run(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) world.step(kFrame);
  }

  CarPedal& pedal(const std::string& name) {
    Object* o = world.find(name);
    if (!o) o = &world.create(name);
    if (auto* p = o->get<CarPedal>()) return *p;
    return o->add<CarPedal>();
  }

  // The truck: 1500 kg on four wheels, its box body riding above them.
  CarController& truck(Vec3 at = {0, 1.2f, 0}, float heading = 0,
                       const std::string& name = "Truck") {
    Object& o = world.create(name);
    o.transform().set_position(at);
    o.transform().set_euler_angles({0, heading, 0});
    o.add<RigidBody>().mass = 1500;
    BoxCollider& box = o.add<BoxCollider>();
    box.size = {2.2f, 1.4f, 5.5f};
    box.center = {0, 0.7f, 0};
    CarController& car = o.add<CarController>();
    car.gas_pedal = pedal("Gas").object();
    car.brake_pedal = pedal("Brake").object();
    car.left_pedal = pedal("SteerLeft").object();
    car.right_pedal = pedal("SteerRight").object();
    car.handbrake_pedal = pedal("Handbrake").object();
    return car;
  }
};

inline Vec3 flat(Vec3 v) {
  return {v.x, 0, v.z};
}

}  // namespace kit_test

namespace kit_test {

// A sea: a water plane at height 0 over the test ground's whole extent, the ground 30 m down.
class Sea : public Ground {
 public:
  Sea() : Ground(3000) {
    world.find("Ground")->transform().set_position({0, -30, 0});
    world.create("Water").add<WaterPlane>();
  }

  // A 12-tonne vessel, its 3 x 1.5 x 8 m hull floating half a metre deep.
  CarController& boat(Vec3 at = {0, 0.3f, 0}) {
    CarController& car = truck(at, 0, "Boat");
    car.object().get<RigidBody>()->mass = 12000;
    BoxCollider* hull = car.object().get<BoxCollider>();
    hull->size = {3, 1.5f, 8};
    hull->center = {};
    car.vessel = true;
    car.top_speed = 45;
    car.engine_force = 60000;
    return car;
  }
};

}  // namespace kit_test

namespace kit_test {

// A 220 kg motorbike with its rider, the body riding above two wheels 1.45 m apart.
inline MotorbikeController& bike(Ground& g, Vec3 at = {0, 0.8f, 0},
                                 const std::string& name = "Bike") {
  Object& o = g.world.create(name);
  o.transform().set_position(at);
  o.add<RigidBody>().mass = 220;
  BoxCollider& box = o.add<BoxCollider>();
  box.size = {0.4f, 0.9f, 1.8f};
  box.center = {0, 0.45f, 0};
  return o.add<MotorbikeController>();
}

}  // namespace kit_test
