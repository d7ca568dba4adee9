// Every level's win session played headless, frame by frame, and then the whole game: the cost
// of a frame (World::step, from its input phase to its end) against Bullet's stepSimulation
// alone in the same frames, both timed in the same run. Reported per session: the ratio
// (frame / Bullet), the mean frame and Bullet step, and the longest frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/runner.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/world.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();
const std::filesystem::path kSessions = kSource / "tests" / "sessions" / "levels";

// Marks the start of each frame: made right after the world is set up, so its input phase is
// among the first things a frame does.
class FrameStart : public platform::Service {
 public:
  explicit FrameStart(platform::World&) {}
  void input_phase() override { at = Clock::now(); }
  Clock::time_point at;
};

struct Totals {
  double frames_s = 0;
  double bullet_s = 0;
  double longest_s = 0;
  long frames = 0;
};

// Plays `session` on a fresh world and in-memory store; false when it did not pass.
bool play(const std::filesystem::path& session, Totals& totals) {
  platform::Store store(":memory:");
  app::Options options;
  options.quiet = true;
  options.content = kSource / "content";
  app::Output out(true);
  platform::World world;
  app::prepare_world(world, store, options);
  FrameStart& start = world.service<FrameStart>();
  platform::Physics& physics = world.service<platform::Physics>();
  physics.set_profiling(true, /*phases=*/false);
  const auto status = app::play_session(world, session, store, options, out, [&] {
    const double frame = std::chrono::duration<double>(Clock::now() - start.at).count();
    totals.frames_s += frame;
    totals.longest_s = std::max(totals.longest_s, frame);
    ++totals.frames;
    return true;
  });
  totals.bullet_s += physics.profile().simulate;
  return status == app::kPassed;
}

void report(benchmark::State& state, const Totals& t) {
  const double frames = static_cast<double>(std::max(t.frames, 1L));
  state.counters["frames"] = static_cast<double>(t.frames) / state.iterations();
  state.counters["frame_us"] = t.frames_s / frames * 1e6;
  state.counters["bullet_us"] = t.bullet_s / frames * 1e6;
  state.counters["per_bullet"] = t.bullet_s > 0 ? t.frames_s / t.bullet_s : 0;
  state.counters["max_frame_ms"] = t.longest_s * 1e3;
}

void run(benchmark::State& state, const std::filesystem::path& session) {
  Totals totals;
  for (auto _ : state)
    if (!play(session, totals))
      return state.SkipWithError((session.filename().string() + " did not pass").c_str());
  report(state, totals);
}

void BM_LevelWin(benchmark::State& state) {
  char name[32];
  std::snprintf(name, sizeof name, "level%02d_win.session", static_cast<int>(state.range(0)));
  run(state, kSessions / name);
}
BENCHMARK(BM_LevelWin)->DenseRange(1, 15)->Unit(benchmark::kMillisecond);

void BM_WholeGame(benchmark::State& state) {
  run(state, kSessions / "whole_game.session");
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

}  // namespace
