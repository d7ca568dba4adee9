// The gameplay scene's level flow, driven frame by frame on the shipped scene file.

#include <gtest/gtest.h>

#include <string>

#include "flow/GameController.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

using game::GameManager;
using platform::Vec3;

constexpr float kFrame = 1.0f / 60;

// A new game on the gameplay scene with `level` chosen (and `timer` as the last level left it).
struct Gameplay {
  platform::Store store{":memory:"};
  platform::World world;
  GameManager& gm = GameManager::Instance(world);

  explicit Gameplay(int level, float timer = 30) {
    gm.i_CurrentLevel = level;
    gm.timer = timer;
    world.service<platform::Prefs>().attach(store);
    auto& scenes = world.service<platform::Scenes>();
    scenes.set_content_dir(RUSHLINE_CONTENT_DIR);
    EXPECT_TRUE(scenes.open(2));
    world.step(kFrame);
  }
  const platform::Object& truck() const { return *world.find("Model_Truck"); }
  // The root of the player's vehicle, which the level controller places.
  const platform::Object& plane() const { return *world.find("PlayerVehicle"); }
  // Only the root of `level` is active (none for a level outside 1..15).
  void expect_only_root(int level) const {
    for (int root = 1; root <= 15; ++root) {
      const auto* o = world.find_any("Level" + std::to_string(root));
      ASSERT_NE(o, nullptr) << root;
      EXPECT_EQ(o->active_self(), root == level) << "Level" << root;
    }
  }
};

void expect_near(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// Where the scene puts the vehicle, kept by level 1 (and by level 2's heading).
constexpr Vec3 kScenePlace{0, 1, 0};

TEST(GameplayScene, EachLevelPlacesTheTruckSetsItsCountdownAndShowsOnlyItsRoot) {
  struct Level {
    int level;
    float countdown;
    Vec3 position;
    float heading;  // read back in [0, 360): -180 reads 180, -90 reads 270
    int shoot;
  };
  const Level levels[] = {
      {1, 130, kScenePlace, 0, 10},
      {2, 130, {240.9f, -4.52f, 1.7f}, 0, 10},
      {3, 120, {-13.75f, 1.8f, -2.97f}, 180, 10},
      {4, 120, {-54.57f, -10.48f, 69.6f}, 180, 10},
      {5, 100, {354.85f, -7.66f, 26.7f}, 0, 10},
      {6, 120, {-49.23f, -4.46f, 123}, 180, 10},
      {7, 90, {78.37f, -1.39f, 73.17f}, 180, 10},
      {8, 90, {-45, -4.48f, 365.9f}, 270, 10},
      {9, 100, {23.4f, 4.9f, -67.92f}, 90, 10},
      {10, 150, {-97.5f, -19.06f, 126.7f}, 180, 10},
      {11, 170, {170.5f, 9.65f, 132.55f}, 270, 6},
      {12, 190, {233.38f, -16.3f, 65.4f}, 180, 6},
      {13, 150, {284.4f, -10.62f, 108.3f}, 0, 6},
      {14, 200, {353.85f, -4.6f, -334.5f}, 90, 6},
      {15, 200, {184.2f, -16.2f, 180}, 270, 6},
  };
  for (const Level& l : levels) {
    SCOPED_TRACE("level " + std::to_string(l.level));
    Gameplay play(l.level);
    // The countdown has run for one frame when it is read.
    EXPECT_NEAR(play.gm.timer, l.countdown - kFrame, 1e-3f);
    expect_near(play.plane().transform().local_position(), l.position);
    expect_near(play.plane().transform().local_euler_angles(), {0, l.heading, 0});
    play.expect_only_root(l.level);
    // Start-up resets the level's fields and hides every cut-scene camera.
    EXPECT_EQ(play.gm.shoot, l.shoot);
    EXPECT_EQ(play.gm.lives, 2);
    EXPECT_EQ(play.gm.count, 1);
    EXPECT_TRUE(play.gm.b_IsTimeEnable);
    for (int camera = 1; camera <= 7; ++camera)
      EXPECT_FALSE(play.world.find_any("CameraLevel" + std::to_string(camera))->active_self())
          << camera;
  }
}

TEST(GameplayScene, ALevelOutsideOneToFifteenStartsNothingAndTheCountdownRunsOn) {
  Gameplay play(16, 42.5f);
  EXPECT_NEAR(play.gm.timer, 42.5f - kFrame, 1e-3f);
  expect_near(play.plane().transform().local_position(), kScenePlace);
  play.expect_only_root(0);
}

// Each level's file adds its own entries to the win sequence's stage stops; together they are the
// 28 stops in place, entry N the object "StopN".
TEST(GameplayScene, EveryStageStopIsInItsPlace) {
  const Gameplay game(3);
  const platform::Component* win = game.truck().get("GameWin");
  ASSERT_NE(win, nullptr);
  const platform::Value stops = win->type()->field("stops")->get(*win);
  const auto* list = stops.as<platform::ValueList>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 28u);
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto* stop = (*list)[i].as<platform::ObjRef>();
    ASSERT_TRUE(stop && *stop) << "stop " << i;
    EXPECT_EQ((*stop)->name(), "Stop" + std::to_string(i));
  }
}

}  // namespace
