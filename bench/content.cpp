// A synthetic gameplay scene at the size the level files will have: fifteen level roots of about
// 400 objects each (60 bodies, 40 of them moving obstacles, trigger zones, spinning decoration),
// one level active and a player car driving through it. Reported: the cost of a frame and of a
// physics step, and what is in the physics world (only the active level's parts).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/behaviour.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace {

using namespace platform;

constexpr int kLevels = 15;
constexpr int kActiveLevel = 7;
constexpr int kObstacles = 40;  // kinematic, moved by tweens
constexpr int kProps = 20;      // dynamic crates
constexpr int kZones = 10;      // trigger zones with a listener
constexpr int kSpinners = 30;   // decoration with a per-frame hook
constexpr int kDecor = 290;     // plain objects (signs, lights...) in groups of ten
constexpr float kFrame = 1.0f / 60;

class Spin : public Behaviour {
 public:
  void update() override { object().transform().rotate({0, 90 * world().time().delta(), 0}); }
  static void reflect(TypeBuilder<Spin>&) {}
};
RUSHLINE_REGISTER(Spin)

class Zone : public Behaviour {
 public:
  long heard = 0;
  void on_trigger_enter(Collider&) override { ++heard; }
  void on_trigger_exit(Collider&) override { ++heard; }
  static void reflect(TypeBuilder<Zone>&) {}
};
RUSHLINE_REGISTER(Zone)

// Drives forward and hears its collisions, as the player's car would.
class Driver : public Behaviour {
 public:
  long hits = 0;
  void fixed_update() override { object().get<RigidBody>()->add_force({0, 0, 2000}); }
  void on_collision_enter(const Collision&) override { ++hits; }
  static void reflect(TypeBuilder<Driver>&) {}
};
RUSHLINE_REGISTER(Driver)

Object& solid(World& world, const std::string& name, Object* parent, Vec3 at, Vec3 size) {
  Object& o = world.create(name, parent);
  o.transform().set_local_position(at);
  o.add<BoxCollider>().size = size;
  return o;
}

void build_level(World& world, Tweens& tweens, int number) {
  Object& root = world.create("Level" + std::to_string(number));
  root.set_active(number == kActiveLevel);
  solid(world, "Course", &root, {0, -0.5f, 200}, {40, 1, 420});
  for (int i = 0; i < kObstacles; ++i) {
    Object& o = solid(world, "Obstacle" + std::to_string(i), &root,
                      {static_cast<float>(i % 4) * 8 - 12, 1, 10.0f + static_cast<float>(i) * 10},
                      {2, 2, 2});
    o.add<RigidBody>().set_kinematic(true);
    tweens.move(o)
        .x(static_cast<float>(i % 4) * 8 - 4)
        .local()
        .time(2.0f + static_cast<float>(i % 5))
        .ping_pong()
        .start();
  }
  for (int i = 0; i < kProps; ++i) {
    Object& o = solid(world, "Crate" + std::to_string(i), &root,
                      {15, 0.5f, 20.0f + static_cast<float>(i) * 20}, {1, 1, 1});
    o.add<RigidBody>().mass = 20;
  }
  for (int i = 0; i < kZones; ++i) {
    Object& o = solid(world, "Zone" + std::to_string(i), &root,
                      {0, 1, 40.0f * static_cast<float>(i)}, {40, 2, 2});
    o.get<BoxCollider>()->set_is_trigger(true);
    o.add<Zone>();
  }
  for (int i = 0; i < kSpinners; ++i)
    world.create("Spinner" + std::to_string(i), &root).add<Spin>();
  Object* group = nullptr;
  for (int i = 0; i < kDecor; ++i) {
    if (i % 10 == 0) group = &world.create("Group" + std::to_string(i / 10), &root);
    world.create("Decor" + std::to_string(i), group);
  }
}

struct Gameplay {
  World world;
  Physics& physics = world.service<Physics>();
  std::size_t objects = 0;

  Gameplay() {
    auto& tweens = world.service<Tweens>();
    for (int l = 1; l <= kLevels; ++l) build_level(world, tweens, l);
    Object& car = solid(world, "Player", nullptr, {0, 0.6f, 0}, {2, 1, 4});
    car.add<RigidBody>().mass = 1000;
    car.add<Driver>();
    objects = world.object_count();
    for (int i = 0; i < 60; ++i) world.step(kFrame);  // starts run, crates settle
  }
};

void BM_GameplaySceneFrame(benchmark::State& state) {
  Gameplay g;
  g.physics.set_profiling(true);
  for (auto _ : state) g.world.step(kFrame);
  const Physics::Profile& p = g.physics.profile();
  const double steps = static_cast<double>(std::max<std::uint64_t>(p.steps, 1));
  state.counters["objects"] = static_cast<double>(g.objects);
  state.counters["bodies_live"] = static_cast<double>(g.physics.body_count());
  state.counters["colliders_live"] = static_cast<double>(g.physics.collider_count());
  state.counters["physics_step_us"] =
      (p.sync + p.actions + p.simulate + p.write_back + p.contacts) / steps * 1e6;
  state.counters["bullet_us"] = p.simulate / steps * 1e6;
  state.counters["steps_per_frame"] = steps / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameplaySceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
