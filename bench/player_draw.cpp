// Frame cost of the window player: each level's gameplay frame and the main menu drawn into a
// 1280 x 720 window (run under xvfb-run for Mesa's software OpenGL, llvmpipe). Software OpenGL
// rasterises on threads of its own (LP_NUM_THREADS of them), so besides the wall time each
// benchmark states `cpu_ms`: the process's CPU time per frame over all its threads.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/runner.h"
#include "platform/store.h"
#include "player/player.h"

namespace {

namespace fs = std::filesystem;

double process_cpu_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

struct Scene {
  // The process id keeps benchmark processes running at the same time out of each other's progress
  // file.
  fs::path dir = fs::temp_directory_path() / ("rushline-bench-draw-" + std::to_string(::getpid()));
  std::unique_ptr<platform::Store> store;
  platform::World world;
  std::unique_ptr<player::Player> player;

  explicit Scene(const std::string& session_text) {
    fs::create_directories(dir);
    store = std::make_unique<platform::Store>(dir / "progress.db");
    app::Options options;
    options.content = RUSHLINE_CONTENT_DIR;
    app::prepare_world(world, *store, options);
    player = std::make_unique<player::Player>(world, player::WindowOptions{1280, 720, false});
    std::ofstream(dir / "scene.session") << session_text;
    app::Output quiet(true);
    app::play_session(world, dir / "scene.session", *store, options, quiet, nullptr);
  }
  ~Scene() {
    player.reset();
    fs::remove_all(dir);
  }
};

void draw_frames(benchmark::State& state, const std::string& session_text) {
  Scene scene(session_text);
  if (!scene.player->ok()) {
    state.SkipWithError(scene.player->error().c_str());
    return;
  }
  scene.player->draw();  // models and roads are made on the first frame
  glFinish();
  const double cpu_before = process_cpu_seconds();
  for (auto _ : state) {
    scene.player->draw();
    glFinish();
  }
  const double cpu = process_cpu_seconds() - cpu_before;
  state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
  state.counters["elements"] = static_cast<double>(scene.player->frame().elements.size());
  state.counters["solids"] = static_cast<double>(scene.player->frame().solids.size());
}

// A level two seconds after its start, the autopilot driving.
void BM_DrawLevel(benchmark::State& state) {
  const std::string level = std::to_string(state.range(0));
  draw_frames(
      state, "set state.i_CurrentLevel " + level + "\nload 2\nframes 2\nautopilot on\nseconds 2\n");
}
void BM_DrawMenu(benchmark::State& state) {
  std::ifstream menu(fs::path(RUSHLINE_TESTS_DIR) / "player" / "menu.session");
  draw_frames(state, std::string(std::istreambuf_iterator<char>(menu), {}));
}

BENCHMARK(BM_DrawLevel)->DenseRange(1, 15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawMenu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
