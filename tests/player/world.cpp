// The 3D world as a player sees it, checked by pixels at places computed from the scene's
// transforms and the camera: every level's vehicle in view in its own colour, volumes unseen,
// shadows under things, fog far off. Runs under xvfb-run with Mesa's software OpenGL.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/runner.h"
#include "platform/camera.h"
#include "platform/lighting.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicles/car_controller.h"
#include "platform/vehicles/water.h"
#include "player/player.h"
#include "player/world_draw.h"
#include "window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

using window_test::kHeight;
using window_test::kWidth;

struct Pixel {
  int r, g, b;
  int luminance() const { return (r * 30 + g * 59 + b * 11) / 100; }
  int distance(Pixel o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

std::ostream& operator<<(std::ostream& os, Pixel p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// The vehicles' test paint: a magenta nothing else in the levels shows.
constexpr Color kPaint{1, 0, 1, 1};
bool painted(Pixel p) {
  return p.r > 60 && p.b > 60 && p.r > 2 * p.g + 20 && p.b > 2 * p.g + 20;
}

class World3D : public window_test::WindowTest {
 protected:
  void run(const std::string& script) {
    std::ofstream(dir_ / "run.session") << script;
    app::Output quiet(true);
    ASSERT_EQ(app::play_session(*world_, dir_ / "run.session", *store_, options_, quiet, nullptr),
              app::kPassed)
        << script;
  }
  void shoot() {
    player_->draw();
    pixels_ = player_->pixels();
  }
  Pixel at(float x, float y) const {
    const int px = std::clamp(static_cast<int>(x), 0, kWidth - 1);
    const int py = std::clamp(kHeight - 1 - static_cast<int>(y), 0, kHeight - 1);
    const unsigned char* p = &pixels_[(static_cast<std::size_t>(py) * kWidth + px) * 4];
    return {p[0], p[1], p[2]};
  }
  Pixel at(Vec3 world) const {
    const auto p = player_->frame().project(world);
    EXPECT_TRUE(p);
    return p ? at((*p)[0], (*p)[1]) : Pixel{};
  }

  // The level's vehicle: the active child of the vehicle root.
  Object* vehicle() const {
    Object* root = world_->find("PlayerVehicle");
    if (!root) return nullptr;
    for (std::size_t i = 0; i < root->child_count(); ++i)
      if (root->child(i)->active_in_hierarchy() && root->child(i)->get<Renderer>())
        return root->child(i);
    return nullptr;
  }

  // The share of the vehicle's projected box (its middle half each way) in its paint.
  float painted_share(const Object& v) const {
    const BoxCollider* box = v.get<BoxCollider>();
    const Vec3 size = box ? box->size : Vec3::one(), centre = box ? box->center : Vec3{};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local =
          centre + Vec3{(corner & 1 ? 0.5f : -0.5f) * size.x, (corner & 2 ? 0.5f : -0.5f) * size.y,
                        (corner & 4 ? 0.5f : -0.5f) * size.z};
      const auto p = player_->frame().project(v.transform().transform_point(local));
      if (!p) return 0;
      x0 = std::min(x0, (*p)[0]), x1 = std::max(x1, (*p)[0]);
      y0 = std::min(y0, (*p)[1]), y1 = std::max(y1, (*p)[1]);
    }
    x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
    x1 = std::min(x1, static_cast<float>(kWidth)), y1 = std::min(y1, static_cast<float>(kHeight));
    const float w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return 0;
    int in = 0, all = 0;
    for (float y = y0 + h / 4; y <= y1 - h / 4; y += 1)
      for (float x = x0 + w / 4; x <= x1 - w / 4; x += 1, ++all) in += painted(at(x, y)) ? 1 : 0;
    return all ? static_cast<float>(in) / static_cast<float>(all) : 0;
  }

  // Pixels that change when the object's renderer is switched off: how much of it is seen.
  std::size_t pixels_hidden_with(Object& o) {
    const std::vector<unsigned char> with = pixels_;
    o.get<Renderer>()->set_enabled(false);
    shoot();
    o.get<Renderer>()->set_enabled(true);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < with.size(); i += 4) changed += with[i] != pixels_[i] ? 1 : 0;
    pixels_ = with;
    return changed;
  }

  std::vector<unsigned char> pixels_;
};

TEST_F(World3D, EveryLevelsVehicleIsInViewInItsOwnColourAtTheStartAndMidDrive) {
  for (int level = 1; level <= 15; ++level) {
    run("set state.i_CurrentLevel " + std::to_string(level) + "\nload 2\nframes 2\nautopilot on\n");
    Object* v = vehicle();
    ASSERT_NE(v, nullptr) << "level " << level;
    v->get<Renderer>()->color = kPaint;
    for (const char* moment : {"start", "mid-drive"}) {
      if (std::string(moment) == "mid-drive")
        for (int frame = 0; frame < 4 * 60; ++frame) world_->step(1.0f / 60);
      shoot();
      const bool aboard =
          world_->component(player_->frame().camera.camera)->object().is_descendant_of(*v);
      if (!aboard) {
        EXPECT_GT(painted_share(*v), 0.05f) << "level " << level << " at its " << moment;
        continue;
      }
      // Seen from a camera it carries (a vessel's deck cannon): hiding it changes the picture.
      EXPECT_GT(pixels_hidden_with(*v), std::size_t{kWidth * kHeight / 100})
          << "level " << level << " at its " << moment << " from aboard";
    }
  }
}

TEST_F(World3D, LevelEightsLiftKeepsTheTruckInThePictureWhileItsCameraIsHeld) {
  run("set state.i_CurrentLevel 8\nload 2\nframes 2\nautopilot on\n");
  Object* truck = vehicle();
  ASSERT_NE(truck, nullptr);
  truck->get<Renderer>()->color = kPaint;
  // The win holds the following camera still from about 7 s while the truck is lifted away; seen
  // from below, the truck shows its frame more than its paint.
  for (int second = 1; second <= 10; ++second) {
    for (int frame = 0; frame < 60; ++frame) world_->step(1.0f / 60);
    shoot();
    if (at(kWidth / 2.0f, kHeight / 2.0f).luminance() == 0) continue;  // a stage's fade to black
    EXPECT_GT(pixels_hidden_with(*truck), 100u) << "at " << second << " s";
  }
}

// A camera at the origin looking along +Z a little down, over a wide ground 2 m below.
class Ground : public World3D {
 protected:
  void SetUp() override {
    World3D::SetUp();
    Object& eye = world_->create("Eye");
    eye.add<Camera>();
    eye.transform().set_euler_angles({12, 0, 0});
    Object& ground = world_->create("Ground");
    ground.transform().set_position({0, -2.5f, 200});
    ground.add<BoxCollider>().size = {400, 1, 800};
    ground.add<Renderer>().color = {0.4f, 0.5f, 0.3f, 1};
  }
};

TEST_F(Ground, TriggersAndSensorsShowNothingUnlessTheirRendererNamesAModel) {
  shoot();
  const std::vector<unsigned char> plain = pixels_;
  Object& volume = world_->create("Volume");
  volume.transform().set_position({0, 0, 10});
  auto& trigger = volume.add<BoxCollider>();
  trigger.size = {6, 4, 2};
  trigger.set_is_trigger(true);
  volume.add<Renderer>().color = {1, 0.5f, 0, 1};
  shoot();
  EXPECT_EQ(pixels_, plain) << "a trigger volume was drawn";
  trigger.set_is_trigger(false);  // the same box as a solid is seen
  shoot();
  EXPECT_NE(pixels_, plain);
  trigger.set_is_trigger(true);
  volume.get<Renderer>()->model = "finish_line";  // a marker authored for it is seen
  shoot();
  EXPECT_NE(pixels_, plain);
}

TEST_F(Ground, AUnitModelFillsEachWallColliderAndASeeThroughSolidShowsWhatIsBehindIt) {
  Object& walls = world_->create("Walls");
  for (float x : {-4.0f, 4.0f}) {
    auto& box = walls.add<BoxCollider>();
    box.center = {x, 0, 14};
    box.size = {1, 3, 1};
  }
  auto& look = walls.add<Renderer>();
  look.color = {0, 0, 1, 1};
  look.model = "barrier";
  look.fit_colliders = true;
  shoot();
  for (float x : {-4.0f, 4.0f}) {
    const Pixel wall = at(Vec3{x, -0.3f, 14});  // its concrete, below the band
    EXPECT_LT(std::abs(wall.r - wall.b), 20) << "at x " << x << ": " << wall;
    EXPECT_GT(wall.luminance(), 60) << "at x " << x << ": " << wall;
  }
  EXPECT_GT(at(Vec3{0, -0.3f, 14}).g, at(Vec3{0, -0.3f, 14}).b) << "the ground between them";

  Object& ghost = world_->create("Ghost");
  ghost.transform().set_position({2.9f, 0, 10});  // across the line of sight to the wall
  ghost.transform().set_local_scale({2, 2, 0.2f});
  ghost.add<Renderer>().color = {1, 1, 1, 0.3f};
  shoot();
  // Two places on it: the wall behind one, the sky behind the other; both show through.
  const Pixel over_wall = at(Vec3{2.85f, 0, 10}), over_sky = at(Vec3{2.1f, 0.8f, 10});
  EXPECT_GT(over_wall.distance(over_sky), 40) << over_wall << " over the wall, " << over_sky;
}

TEST_F(Ground, AParticleSystemShowsWhilePlayingAndItsParticlesFadeWithinTheirLifeTime) {
  shoot();
  const std::vector<unsigned char> plain = pixels_;
  Object& smoke = world_->create("StartSmoke");
  smoke.transform().set_position({0, -1, 12});
  smoke.transform().set_euler_angles({-90, 0, 0});  // emitting upwards
  auto& system = smoke.add<ParticleSystem>();
  system.start_speed = 1;
  system.start_lifetime = 1;
  const auto play_for = [&](float seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
      world_->step(1.0f / 60);
      shoot();
    }
  };
  play_for(0.5f);
  EXPECT_EQ(pixels_, plain) << "nothing shows before it plays";
  system.play();
  play_for(0.5f);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) changed += plain[i] != pixels_[i] ? 1 : 0;
  EXPECT_GT(changed, 500u) << "smoke in the picture";
  system.stop();
  play_for(1.5f);  // longer than the particles live
  EXPECT_EQ(pixels_, plain) << "the last particles have faded";
}

TEST_F(Ground, AThingsShadowDarkensTheGroundUnderItAndFarGroundFadesIntoTheSky) {
  Object& block = world_->create("Block");
  block.transform().set_position({0, 0, 12});
  block.transform().set_local_scale({2, 2, 2});
  block.add<Renderer>();
  shoot();
  // Where the sun's ray through the block meets the ground, and as far off beside it.
  const Vec3 sun = player_->frame().lights.front().direction.normalized();
  const float top = -2.0f, down = (top - 0) / sun.y;
  const Vec3 shade = Vec3{0, 0, 12} + sun * down;
  const Vec3 lit = shade + Vec3{-6, 0, 0};
  const Pixel in_shadow = at(shade), in_sun = at(lit);
  EXPECT_LT(in_shadow.luminance() * 10, in_sun.luminance() * 8)
      << in_shadow << " in the shadow against " << in_sun;

  // The ground 15 m off keeps its colour; 350 m off it is nearer the sky's horizon than it.
  const Color h = player::WorldPainter::horizon();
  const Pixel horizon{static_cast<int>(h.r * 255), static_cast<int>(h.g * 255),
                      static_cast<int>(h.b * 255)};
  const Pixel near = at(Vec3{-6, top, 15}), far = at(Vec3{-60, top, 350});
  EXPECT_LT(far.distance(horizon) * 2, near.distance(horizon))
      << near << " near, " << far << " far";
}

// Seen from straight above: foam rings a vessel's hull and trails behind her as long as her
// speed, and open water shows none, wherever the water's cells fall.
TEST_F(World3D, AVesselsFoamRingsHerHullAndTrailsBehindHerAsLongAsHerSpeed) {
  Object& eye = world_->create("Eye");
  eye.add<Camera>();
  eye.transform().set_position({0, 60, -12});
  eye.transform().set_euler_angles({90, 0, 0});
  world_->create("Sea").add<WaterPlane>();
  Object& ship = world_->create("Ship");
  ship.transform().set_position({0, 0, 12});
  ship.add<BoxCollider>().size = {3, 2, 8};
  auto& engine = ship.add<CarController>();
  engine.vessel = true;
  engine.current_speed = 60;  // km/h: a trail of 40 m behind her stern, 4 m behind her middle
  shoot();
  const Pixel open = at(Vec3{20, 0, -12});
  const struct {
    const char* where;
    Vec3 at;
    bool foam;
  } kCases[] = {
      {"beside her hull", {1.8f, 0, 12}, true},
      {"18 m behind her stern", {0, 0, -10}, true},
      {"past her trail", {0, 0, -40}, false},
  };
  for (const auto& c : kCases) {
    const Pixel p = at(c.at);
    if (c.foam)
      EXPECT_GT(p.luminance(), open.luminance() + 15) << c.where << ": " << p << " vs " << open;
    else
      EXPECT_LT(p.distance(open), 20) << c.where << ": " << p << " vs " << open;
  }
}

}  // namespace
