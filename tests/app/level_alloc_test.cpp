// Heap allocations in every level's win session, played as CTest plays it, from frame 300 to
// frame 1,500: the level is running, the autopilot drives, the clock counts down and contacts
// come and go, on storage the frames before set up. Only the frames themselves are counted (from
// their input phase to their end), not the script's commands between them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/runner.h"
#include "platform/store.h"
#include "platform/world.h"
#include "support/alloc_counter.h"

namespace {

constexpr long kFirstFrame = 300;
constexpr long kLastFrame = 1500;

// Notes the count at the start of each frame.
class FrameStart : public platform::Service {
 public:
  explicit FrameStart(platform::World&) {}
  void input_phase() override { at = alloc_counter::count(); }
  long at = 0;
};

struct Played {
  app::Status status;
  long allocations = 0;  // in frames kFirstFrame to kLastFrame
  long frames = 0;
};

Played play(const std::filesystem::path& session) {
  platform::Store store(":memory:");
  app::Options options;
  options.quiet = true;
  options.content = RUSHLINE_CONTENT_DIR;
  app::Output out(true);
  platform::World world;
  app::prepare_world(world, store, options);
  FrameStart& start = world.service<FrameStart>();
  Played played{};
  played.status = app::play_session(world, session, store, options, out, [&] {
    ++played.frames;
    if (played.frames >= kFirstFrame && played.frames <= kLastFrame)
      played.allocations += alloc_counter::count() - start.at;
    return true;
  });
  return played;
}

// What each level's events still allocate in those frames: on level 14 the clay look switched
// on by the jet-ski stunt (the camera's first copy of the material it drew through). The win
// itself (the store written, the ghost kept, the level-complete dialog slid in, its delayed
// calls and tweens), the shells and muzzle effects of the ship levels (2, 7, 10, copies made
// ahead in their templates' pools), contacts (a collider's pair list has room for the pairs a
// level's busiest ground meets) and everything else (the clock, effects, rotators, routines,
// the autopilot's pedals, the run's path recorded) allocate nothing; anything allocating in play
// again fails.
constexpr long kEvents[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0};

TEST(LevelAllocations, WinSessionFramesAllocateNothingButTheirFirstUses) {
#if defined(__SANITIZE_ADDRESS__)
  // The scene reader's library allocates through AddressSanitizer's own allocator, which frees
  // would then cross; the count is taken in the plain build.
  GTEST_SKIP() << "allocations are counted without AddressSanitizer";
#endif
  for (int level = 1; level <= 15; ++level) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d_win.session", level);
    const Played p = play(std::filesystem::path(RUSHLINE_TESTS_DIR) / "sessions" / "levels" / name);
    EXPECT_EQ(p.status, app::kPassed) << name;
    ASSERT_GE(p.frames, kLastFrame) << name;
    EXPECT_LE(p.allocations, kEvents[level - 1])
        << name << ": "
        << static_cast<double>(p.allocations) / static_cast<double>(kLastFrame - kFirstFrame + 1)
        << " allocations a frame";
  }
}

}  // namespace
