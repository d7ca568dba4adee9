// Frames of running motions, side by side in one benchmark: the world's tween phase over N
// looping moves, against the same count of tweens of the tweeny library stepped by hand and
// written into the same objects' transforms (the same work: a value per motion, into its object).

#include "platform/tween.h"

#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/world.h"

namespace {

constexpr float kFrame = 1.0f / 60;

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void BM_TweensVsTweeny(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  platform::World world;
  auto& tweens = world.service<platform::Tweens>();
  std::vector<platform::Object*> objects;
  using Tween = tweeny::tween<float>;
  std::vector<Tween> theirs;
  theirs.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    platform::Object& o = world.create("Prop" + std::to_string(i));
    tweens.move(o).y(3).local().time(1.0f + static_cast<float>(i % 7)).loop().start();
    objects.push_back(&o);
    // Long enough never to finish while measured, as a looping motion never does.
    theirs.push_back(tweeny::from(0.0f).to(3.0f).during(1u << 30).via(tweeny::easing::linear));
  }
  world.step(kFrame);
  double ours = 0, tweeny_time = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    world.step(kFrame);
    ours += seconds_since(t0);
    t0 = Clock::now();
    for (std::size_t i = 0; i < n; ++i) {
      platform::Transform& t = objects[i]->transform();
      const platform::Vec3 p = t.local_position();
      t.set_local_position({p.x, theirs[i].step(16), p.z});
    }
    benchmark::ClobberMemory();
    tweeny_time += seconds_since(t0);
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["ours_ns_per_motion"] = ours / frames / static_cast<double>(n) * 1e9;
  state.counters["tweeny_ns_per_motion"] = tweeny_time / frames / static_cast<double>(n) * 1e9;
  state.counters["ours_per_tweeny"] = tweeny_time > 0 ? ours / tweeny_time : 0;
}
BENCHMARK(BM_TweensVsTweeny)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
