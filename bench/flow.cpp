// The gameplay scene's level flow: opening the scene and starting a level, and one frame of
// play with the level controller and the countdown clock running.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/scene.h"
#include "platform/store.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// The shipped content, beside this source tree's bench folder.
const std::filesystem::path kContent =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "content";

bool open_gameplay(platform::World& world, platform::Store& store) {
  world.service<platform::Prefs>().attach(store);
  auto& scenes = world.service<platform::Scenes>();
  scenes.set_content_dir(kContent);
  return scenes.open(2);
}

void BM_OpenGameplayAndStartLevel(benchmark::State& state) {
  platform::Store store(":memory:");
  for (auto _ : state) {
    platform::World world;
    game::GameManager::Instance(world).i_CurrentLevel = 12;
    if (!open_gameplay(world, store)) return state.SkipWithError("gameplay scene did not load");
    world.step(kFrame);
    benchmark::DoNotOptimize(game::GameManager::Instance(world).timer);
  }
}
BENCHMARK(BM_OpenGameplayAndStartLevel)->Unit(benchmark::kMicrosecond);

void BM_PlayFrame(benchmark::State& state) {
  platform::Store store(":memory:");
  platform::World world;
  game::GameManager::Instance(world).i_CurrentLevel = 3;
  if (!open_gameplay(world, store)) return state.SkipWithError("gameplay scene did not load");
  world.step(kFrame);
  for (auto _ : state) {
    // Keep the countdown in its normal range so every frame does the same work.
    game::GameManager::Instance(world).timer = 100;
    world.step(kFrame);
  }
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
