// The world's per-frame cost at content scale, each measure side by side with its floor in the
// same benchmark: frame dispatch against a plain loop of virtual calls over the same live
// behaviours; a scene whose behaviours are mostly dormant (under inactive level roots) against a
// loop over its live ones; clearing a scene of N roots; find by name as the scene grows.

#include "platform/world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace {

class Counter : public platform::Behaviour {
 public:
  void update() override { ++ticks; }
  long ticks = 0;
  static void reflect(platform::TypeBuilder<Counter>&) {}
};
RUSHLINE_REGISTER(Counter)

constexpr float kFrame = 1.0f / 60;

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// `live` behaviours on active roots; `dormant` more spread under ten inactive level roots.
struct Scene {
  platform::World world;
  std::vector<platform::Behaviour*> live;

  Scene(int live_count, int dormant_count) {
    constexpr int kLevels = 10;
    std::vector<platform::Object*> levels;
    for (int l = 0; l < kLevels; ++l) {
      levels.push_back(&world.create("Level" + std::to_string(l)));
      levels.back()->set_active(false);
    }
    // Dormant and live behaviours interleaved in creation order, as a scene file builds them.
    const int total = live_count + dormant_count;
    for (int i = 0, made_live = 0; i < total; ++i) {
      const bool is_live =
          static_cast<long>(made_live) * total < static_cast<long>(i + 1) * live_count;
      platform::Object* parent = is_live ? nullptr : levels[static_cast<std::size_t>(i % kLevels)];
      auto& b = world.create("Object" + std::to_string(i), parent).add<Counter>();
      if (is_live) {
        live.push_back(&b);
        ++made_live;
      }
    }
    world.step(kFrame);  // starts run
  }
};

// Runs `world.step` and the plain loop alternately; reports both per frame and their ratio.
void compare(benchmark::State& state, Scene& scene) {
  double dispatch = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    scene.world.step(kFrame);
    dispatch += seconds_since(t0);
    t0 = Clock::now();
    for (platform::Behaviour* b : scene.live) b->update();
    benchmark::ClobberMemory();
    plain += seconds_since(t0);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["live"] = static_cast<double>(scene.live.size());
  state.counters["world_us"] = dispatch / n * 1e6;
  state.counters["plain_us"] = plain / n * 1e6;
  state.counters["world_per_plain"] = plain > 0 ? dispatch / plain : 0;
}

// Every behaviour live: the world's frame against the floor, 1k / 10k / 100k.
void BM_DispatchVsPlainLoop(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), 0);
  compare(state, scene);
}
BENCHMARK(BM_DispatchVsPlainLoop)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// 10k behaviours of which 1k are live: dormant ones must cost nothing.
void BM_DormantVsLiveLoop(benchmark::State& state) {
  Scene scene(1000, 9000);
  compare(state, scene);
}
BENCHMARK(BM_DormantVsLiveLoop)->Unit(benchmark::kMicrosecond);

// Clearing a scene of N roots, each with a behaviour and a child: linear, so the time per
// root stays flat across sizes.
void BM_ClearScene(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  double clearing = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<platform::World>();
    for (int i = 0; i < n; ++i) {
      platform::Object& o = world->create("Object" + std::to_string(i));
      o.add<Counter>();
      world->create("Part", &o);
    }
    state.ResumeTiming();
    const auto t0 = Clock::now();
    world->clear_scene();
    clearing += seconds_since(t0);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_root"] = clearing / (static_cast<double>(state.iterations()) * n) * 1e9;
}
BENCHMARK(BM_ClearScene)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindByName(benchmark::State& state) {
  platform::World world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) world.create("Object" + std::to_string(i));
  const std::string name = "Object" + std::to_string(n / 2);
  for (auto _ : state) benchmark::DoNotOptimize(world.find(name));
}
BENCHMARK(BM_FindByName)->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace
