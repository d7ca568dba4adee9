// Frame cost of the window player: drawing the gameplay scene and the main menu offscreen
// (run under xvfb-run for Mesa's software OpenGL).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/runner.h"
#include "platform/store.h"
#include "player/player.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
  fs::path dir = fs::temp_directory_path() / ("rushline-bench-draw-" + std::to_string(::getpid()));
  std::unique_ptr<platform::Store> store;
  platform::World world;
  std::unique_ptr<player::Player> player;

  explicit Scene(const char* session) {
    fs::create_directories(dir);
    store = std::make_unique<platform::Store>(dir / "progress.db");
    app::Options options;
    options.content = RUSHLINE_CONTENT_DIR;
    app::prepare_world(world, *store, options);
    player = std::make_unique<player::Player>(world, player::WindowOptions{1280, 720, true});
    app::Output quiet(true);
    app::play_session(world, fs::path(RUSHLINE_TESTS_DIR) / "player" / session, *store, options,
                      quiet, nullptr);
  }
  ~Scene() {
    player.reset();
    fs::remove_all(dir);
  }
};

void draw_frames(benchmark::State& state, const char* session) {
  Scene scene(session);
  if (!scene.player->ok()) {
    state.SkipWithError(scene.player->error().c_str());
    return;
  }
  for (auto _ : state) {
    scene.player->draw();
    glFinish();
  }
  state.counters["elements"] = static_cast<double>(scene.player->frame().elements.size());
  state.counters["solids"] = static_cast<double>(scene.player->frame().solids.size());
}

void BM_DrawGameplay(benchmark::State& state) {
  draw_frames(state, "level.session");
}
void BM_DrawMenu(benchmark::State& state) {
  draw_frames(state, "menu.session");
}

BENCHMARK(BM_DrawGameplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMenu)->Unit(benchmark::kMillisecond);

}  // namespace
