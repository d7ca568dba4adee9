// Per-frame dispatch of the world against a plain loop of virtual calls over the same
// behaviours, and find by name as the scene grows.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/world.h"

namespace {

class Counter : public platform::Behaviour {
 public:
  void update() override { ++ticks; }
  long ticks = 0;
  static void reflect(platform::TypeBuilder<Counter>&) {}
};
RUSHLINE_REGISTER(Counter)

constexpr int kBehaviours = 10000;

void build(platform::World& world, int n) {
  for (int i = 0; i < n; ++i) world.create("Object" + std::to_string(i)).add<Counter>();
}

void BM_WorldFrame(benchmark::State& state) {
  platform::World world;
  build(world, kBehaviours);
  world.step(1.0f / 60);
  for (auto _ : state) world.step(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_WorldFrame);

// The floor: the same behaviours' update() called through a plain vector of pointers.
void BM_PlainVirtualLoop(benchmark::State& state) {
  platform::World world;
  build(world, kBehaviours);
  world.step(1.0f / 60);
  std::vector<platform::Behaviour*> all;
  for (platform::Object* root : world.roots()) all.push_back(root->get<Counter>());
  for (auto _ : state) {
    for (platform::Behaviour* b : all) b->update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_FindByName(benchmark::State& state) {
  platform::World world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) world.create("Object" + std::to_string(i));
  const std::string name = "Object" + std::to_string(n / 2);
  for (auto _ : state) benchmark::DoNotOptimize(world.find(name));
}
BENCHMARK(BM_FindByName)->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace
