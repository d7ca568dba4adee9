// One physics step of a busy level at 100, 1,000 and 10,000 bodies: bodies driven across a
// walled floor through trigger zones, so contacts keep starting and ending. The engine's own
// work per step (sync, write back, contact events) is timed apart from Bullet's stepSimulation
// and reported beside it as a share.

#include "platform/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/world.h"

namespace {

using namespace platform;

constexpr float kSpacing = 2.0f;
constexpr float kStep = 0.02f;

// Counts what it hears, as a game script would look at it.
class Listener : public Behaviour {
 public:
  long heard = 0;
  void on_trigger_enter(Collider&) override { ++heard; }
  void on_trigger_exit(Collider&) override { ++heard; }
  void on_collision_enter(const Collision&) override { ++heard; }
  static void reflect(TypeBuilder<Listener>&) {}
};
RUSHLINE_REGISTER(Listener)

Object& add_box(World& world, const std::string& name, Vec3 at, Vec3 size, bool trigger) {
  Object& o = world.create(name);
  o.transform().set_position(at);
  auto& box = o.add<BoxCollider>();
  box.size = size;
  box.set_is_trigger(trigger);
  return o;
}

struct Level {
  World world;
  std::vector<RigidBody*> bodies;

  // side x side bodies, a trigger zone for about every ten.
  explicit Level(int side) {
    const float extent = static_cast<float>(side) * kSpacing;
    add_box(world, "Floor", {extent / 2, -0.5f, extent / 2}, {extent + 4, 1, extent + 4}, false);
    const Vec3 walls[4][2] = {{{-1, 1, extent / 2}, {1, 2, extent + 4}},
                              {{extent + 1, 1, extent / 2}, {1, 2, extent + 4}},
                              {{extent / 2, 1, -1}, {extent + 4, 2, 1}},
                              {{extent / 2, 1, extent + 1}, {extent + 4, 2, 1}}};
    for (const auto& w : walls) add_box(world, "Wall", w[0], w[1], false);
    const int zones = std::max(1, side / 3);
    const float zone_spacing = extent / static_cast<float>(zones);
    for (int i = 0; i < zones; ++i)
      for (int j = 0; j < zones; ++j) {
        Object& zone =
            add_box(world, "Zone", {(i + 0.5f) * zone_spacing, 1, (j + 0.5f) * zone_spacing},
                    {3, 2, 3}, true);
        zone.add<Listener>();
      }
    for (int i = 0; i < side; ++i)
      for (int j = 0; j < side; ++j) {
        Object& car = world.create("Car");
        car.transform().set_position({(i + 0.5f) * kSpacing, 0.5f, (j + 0.5f) * kSpacing});
        car.add<SphereCollider>().radius = 0.5f;
        car.add<Listener>();
        auto& rb = car.add<RigidBody>();
        rb.mass = 100;
        bodies.push_back(&rb);
      }
  }

  // Every body drives round in its own circle, so contacts keep starting and ending.
  void drive(int step) {
    for (std::size_t k = 0; k < bodies.size(); ++k) {
      const float a = 0.05f * static_cast<float>(step) + static_cast<float>(k);
      bodies[k]->add_force({400 * std::cos(a), 0, 400 * std::sin(a)});
    }
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Level level(static_cast<int>(state.range(0)));
  Physics& physics = level.world.service<Physics>();
  int n = 0;
  for (; n < 50; ++n) {  // settle on the floor first
    level.drive(n);
    level.world.step(kStep);
  }
  physics.set_profiling(true);
  for (auto _ : state) {
    level.drive(n++);
    level.world.step(kStep);  // exactly one fixed step per frame
  }
  const Physics::Profile& p = physics.profile();
  const double steps = static_cast<double>(std::max<std::uint64_t>(p.steps, 1));
  const double ours = p.sync + p.write_back + p.contacts;
  state.counters["bodies"] = static_cast<double>(physics.body_count());
  state.counters["step_ms"] = (ours + p.simulate) / steps * 1e3;
  state.counters["bullet_ms"] = p.simulate / steps * 1e3;
  state.counters["sync_us"] = p.sync / steps * 1e6;
  state.counters["write_back_us"] = p.write_back / steps * 1e6;
  state.counters["contacts_us"] = p.contacts / steps * 1e6;
  state.counters["ours_per_bullet"] = p.simulate > 0 ? ours / p.simulate : 0;
}
// 10 x 10, 32 x 32 and 100 x 100 bodies.
BENCHMARK(BM_PhysicsStep)->Arg(10)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Raycast(benchmark::State& state) {
  constexpr int kSide = 32;
  Level level(kSide);
  Physics& physics = level.world.service<Physics>();
  level.world.step(kStep);
  const float extent = kSide * kSpacing;
  int i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>(i++ % kSide) * kSpacing + 0.5f;
    benchmark::DoNotOptimize(physics.raycast({x, 0.5f, -0.9f}, {0, 0, 1}, extent));
  }
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

}  // namespace
