// A level's whole obstacle family moving at once, side by side with the plain tween benchmark's
// work: a frame of a world holding every member of the family (shuttles changing legs, swings,
// loops, ping-pongs, wobbles, the per-frame turners, the prize lift, the lids, the lift fork, the
// wall script watching for a blast), against a frame of a world holding as many plain looping
// moves as the family keeps running. The difference is what the members cost beyond their tweens.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "motion/TweenedObstacle.h"
#include "motion/liftercontroller.h"
#include "motion/moveup.h"
#include "motion/rotators.h"
#include "motion/wallf.h"
#include "platform/tween.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

constexpr float kFrame = 1.0f / 60;
// Level 2: the float drifts, the walker walks, the hammer swings to +70.
constexpr int kLevel = 2;

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

template <class Member>
Member& place(platform::World& world, const std::string& name) {
  return world.create(name).add<Member>();
}

// One copy of every member that moves, as a level would carry them.
void add_family(platform::World& world, int copy) {
  const std::string n = std::to_string(copy);
  place<game::jack>(world, "jack" + n);
  place<game::jack1>(world, "jack1_" + n);
  place<game::noss>(world, "noss" + n);
  place<game::noss1>(world, "noss1_" + n);
  place<game::ohyes>(world, "ohyes" + n);
  place<game::loopro>(world, "loopro" + n);
  place<game::looproat>(world, "looproat" + n);
  place<game::looproat1>(world, "looproat1_" + n);
  place<game::hamer>(world, "hamer" + n);
  place<game::cutter>(world, "cutter" + n);
  place<game::MOVETRYE>(world, "MOVETRYE" + n);
  place<game::cartrye>(world, "cartrye" + n);
  place<game::container>(world, "container" + n);
  place<game::moneybox>(world, "moneybox" + n);
  place<game::scale>(world, "scale" + n);
  place<game::updown>(world, "updown" + n);
  place<game::dogmove>(world, "dogmove" + n);
  place<game::dogdown>(world, "dogdown" + n);
  place<game::walk>(world, "walk" + n);
  place<game::FinishMove>(world, "FinishMove" + n);
  place<game::CYCLEMOVE>(world, "CYCLEMOVE" + n);
  place<game::animation_drop_garbage>(world, "lids" + n);
  auto& too = place<game::moveTOO>(world, "moveTOO" + n);
  too.value = 720;
  too.timeOrSpeed = "speed";
  too.ThatValueTime = 30;
  place<game::LoopRotate>(world, "LoopRotate" + n);
  place<game::LoopRotateTav>(world, "LoopRotateTav" + n);
  place<game::Rotation>(world, "Rotation" + n);
  place<game::LoopRotate_X>(world, "crank" + n).speed = 5;
  place<game::StopRotation>(world, "StopRotation" + n);
  place<game::TyreRotation>(world, "TyreRotation" + n);
  place<game::rotate>(world, "rotate" + n);
  auto& lift = place<game::liftercontroller>(world, "lift" + n);
  lift.up1 = &world.create("fork" + n);
  auto& prize = place<game::moveup>(world, "winpoint" + n);
  prize.win = &world.create("prize" + n);
  prize.camer = &world.create("camera" + n);
  place<game::wallf>(world, "wall" + n);
  lift.up();
}

void scene_objects(platform::World& world) {
  world.create("Model_Truck");
  world.create("dhakan1");
  world.create("dhakan2");
}

void BM_LevelFamilyVsPlainTweens(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  platform::World family;
  game::GameManager::Instance(family).i_CurrentLevel = kLevel;
  scene_objects(family);
  for (int c = 0; c < copies; ++c) add_family(family, c);
  family.step(kFrame);
  family.step(kFrame);
  const std::size_t motions = family.service<platform::Tweens>().motion_count();

  platform::World plain;
  auto& tweens = plain.service<platform::Tweens>();
  for (std::size_t i = 0; i < motions; ++i)
    tweens.move(plain.create("Prop" + std::to_string(i)))
        .y(3)
        .local()
        .time(1.0f + static_cast<float>(i % 7))
        .loop()
        .start();
  plain.step(kFrame);

  double ours = 0, baseline = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    family.step(kFrame);
    ours += seconds_since(t0);
    t0 = Clock::now();
    plain.step(kFrame);
    baseline += seconds_since(t0);
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["members"] = static_cast<double>(family.object_count());
  state.counters["motions"] = static_cast<double>(motions);
  state.counters["family_us_per_frame"] = ours / frames * 1e6;
  state.counters["plain_us_per_frame"] = baseline / frames * 1e6;
  state.counters["family_per_plain"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_LevelFamilyVsPlainTweens)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
