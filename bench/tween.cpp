// Frames of running motions: the world's tween phase over N looping moves, against the same count
// of single-value tweens of the tweeny library stepped by hand and written into plain floats.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <tweeny/tweeny.h>

#include "platform/tween.h"
#include "platform/world.h"

namespace {

constexpr float kFrame = 1.0f / 60;

void BM_TweensFrame(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  platform::World world;
  auto& tweens = world.service<platform::Tweens>();
  for (int i = 0; i < n; ++i) {
    platform::Object& o = world.create("Prop" + std::to_string(i));
    tweens.move(o).y(3).local().time(1.0f + static_cast<float>(i % 7)).loop().start();
  }
  world.step(kFrame);
  for (auto _ : state) world.step(kFrame);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweensFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TweenyFrame(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  using Tween = tweeny::tween<float>;
  std::vector<Tween> tweens;
  tweens.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    // Long enough never to finish while measured, as a looping motion never does.
    tweens.push_back(tweeny::from(0.0f).to(3.0f).during(1u << 30).via(tweeny::easing::linear));
  std::vector<float> values(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) values[i] = tweens[i].step(16);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}
BENCHMARK(BM_TweenyFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
