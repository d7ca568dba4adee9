// Loading a gameplay-sized scene: 15 level roots, a few thousand objects with components and
// references between them; and the shipped scenes as files, with their includes and instances.

#include "platform/scene.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kLevels = 15;
constexpr int kGroupsPerLevel = 20;
constexpr int kObjectsPerGroup = 10;

constexpr const char* kObstacleParts =
    R"({"type": "Renderer", "fields": {"color": [1, 0.5, 0.5, 1]}}, {"type": "Text", "fields": {"text": "sign"}})";

// Each object has a renderer and a text; every other one a button aimed at its level's finish.
// Instanced, the obstacles are copies of one template object with the button added.
std::string gameplay_scene(bool instanced = false) {
  std::string s = R"({"objects": [)";
  if (instanced)
    s +=
        R"({"name": "Templates", "active": false, "children": [{"name": "Obstacle", "components": [)" +
        std::string(kObstacleParts) + "]}]},";
  for (int level = 1; level <= kLevels; ++level) {
    const std::string root = "Level" + std::to_string(level);
    s += (level > 1 ? "," : "") + std::string(R"({"name": ")") + root + R"(", "active": )" +
         (level == 1 ? "true" : "false") + R"(, "children": [)";
    s += R"({"name": "Finish", "position": [0, 0, 100], "components": [{"type": "AudioSource"}]})";
    for (int g = 0; g < kGroupsPerLevel; ++g) {
      s += R"(, {"name": "Group)" + std::to_string(g) + R"(", "children": [)";
      for (int o = 0; o < kObjectsPerGroup; ++o) {
        s += (o ? "," : "") + std::string(R"({"name": "Obstacle)") + std::to_string(o) +
             R"(", "position": [1, 0, 2], "euler": [0, 90, 0], )";
        s += instanced ? R"("instance": "/Templates/Obstacle", "components": [)"
                       : R"("components": [)" + std::string(kObstacleParts);
        if (o % 2 == 0)
          s += std::string(instanced ? "" : ", ") +
               R"({"type": "Button", "fields": {"target": "/)" + root +
               R"(/Finish", "operation": "play"}})";
        s += "]}";
      }
      s += "]}";
    }
    s += "]}";
  }
  return s + "]}";
}

void BM_LoadGameplayScene(benchmark::State& state) {
  const std::string text = gameplay_scene(state.range(0) != 0);
  std::size_t objects = 0;
  for (auto _ : state) {
    platform::World world;
    const auto result = platform::load_scene_text(world, text, "gameplay.json");
    if (!result.ok()) state.SkipWithError(result.errors.front().text().c_str());
    objects = result.objects;
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["bytes"] = static_cast<double>(text.size());
}
// 0: every object written out; 1: the obstacles instanced from a template object.
BENCHMARK(BM_LoadGameplayScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The share of the load spent reading and checking the file, before any object is built.
void BM_ReadGameplayScene(benchmark::State& state) {
  const std::string text = gameplay_scene();
  for (auto _ : state) {
    std::vector<platform::SceneError> errors;
    benchmark::DoNotOptimize(platform::read_scene_text(text, "gameplay.json", errors));
  }
}
BENCHMARK(BM_ReadGameplayScene)->Unit(benchmark::kMillisecond);

// The rest: building the read scene into a world, and clearing that world again.
void BM_BuildGameplayScene(benchmark::State& state) {
  std::vector<platform::SceneError> errors;
  const auto data = platform::read_scene_text(gameplay_scene(), "gameplay.json", errors);
  if (!data) return state.SkipWithError(errors.front().text().c_str());
  for (auto _ : state) {
    platform::World world;
    benchmark::DoNotOptimize(platform::build_scene(world, *data));
  }
}
BENCHMARK(BM_BuildGameplayScene)->Unit(benchmark::kMillisecond);

// The shipped scenes from disk: every file read, every instance made, every override applied.
void BM_LoadShippedScene(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  std::filesystem::path file;
  {
    platform::World world;
    file = world.service<platform::Scenes>().scene_file(index);
  }
  std::size_t objects = 0;
  for (auto _ : state) {
    platform::World world;
    const auto result = platform::load_scene_file(world, file);
    if (!result.ok()) return state.SkipWithError(result.errors.front().text().c_str());
    objects = result.objects;
  }
  state.SetLabel(file.filename().string());
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadShippedScene)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One root with N sibling children, each referring to the last: loading grows linearly with the
// number of siblings (100k of them load in well under a second).
void BM_LoadManySiblings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string s = R"({"objects": [{"name": "Crowd", "children": [)";
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string(R"({"name": "Cone)") + std::to_string(i) +
         R"(", "components": [{"type": "Button", "fields": {"target": "/Crowd/Cone)" +
         std::to_string(n - 1) + R"("}}]})";
  s += "]}]}";
  for (auto _ : state) {
    platform::World world;
    const auto result = platform::load_scene_text(world, s, "crowd.json");
    if (!result.ok()) state.SkipWithError(result.errors.front().text().c_str());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadManySiblings)
    ->RangeMultiplier(4)
    ->Range(6250, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
