// The jet ski's stunt jump: slow motion in its volume, and the stunt's camera, tilt, passable
// tiles and landing marker, with real trigger contacts.

#include "vehicles/jet_ski.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/world.h"

using namespace platform;
using game::jet_ski_stunt_1;
using game::slow_motion;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Jump {
  World world;
  Object& ski = make_ski();
  Object& volume = world.create("StuntVolume");

  Jump() {
    volume.transform().set_position({0, 40, 0});
    volume.add<BoxCollider>().set_is_trigger(true);
  }

  Object& make_ski() {
    Object& o = world.create("JETSKI");
    o.set_tag("JET");
    o.transform().set_position({0, 40, -20});
    o.add<RigidBody>().set_kinematic(true);
    o.add<BoxCollider>();
    return o;
  }

  Object& solid(const std::string& name, const std::string& tag) {
    Object& o = world.create(name);
    o.set_tag(tag);
    o.transform().set_position({0, 40, -20});
    o.add<RigidBody>().set_kinematic(true);
    o.add<BoxCollider>();
    return o;
  }

  // Unscaled seconds of frames.
  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.step(kFrame);
  }
  void through(Object& o) {
    o.transform().set_position(volume.transform().position());
    run(0.1f);
    o.transform().set_position({0, 40, 20});
    run(0.1f);
  }
  float scale() const { return world.time().scale(); }
};

struct Stunt : Jump {
  Object& root = world.create("0A");
  Object& camera = world.create("CameraX", &root);
  Object& dome = world.create("Dome");
  BoxCollider* tiles[4];
  jet_ski_stunt_1* stunt;

  Stunt() {
    camera.set_active(false);
    dome.transform().set_position({5, -4, 5});
    for (int i = 0; i < 4; ++i) {
      Object& tile = world.create("Tile" + std::to_string(i + 1));
      tile.transform().set_position({10.0f * i, 0, 100});
      tiles[i] = &tile.add<BoxCollider>();
    }
    stunt = &volume.add<jet_ski_stunt_1>();
    run(kFrame);
  }

  bool tiles_passable() const {
    for (BoxCollider* t : tiles)
      if (!t->is_trigger()) return false;
    return true;
  }
  void fly_to(Vec3 at) {
    ski.transform().set_position(at);
    run(kFrame);
  }
};

}  // namespace

// The jet ski slows the game to a fifth inside the volume; leaving it, full speed is back after
// 0.35 s of game time, 1.75 s of real time at the slowed rate.
TEST(SlowMotion, JetSkiSlowsTheGameUntilShortlyAfterItLeaves) {
  Jump j;
  j.volume.add<slow_motion>();
  j.ski.transform().set_position(j.volume.transform().position());
  j.run(0.1f);
  EXPECT_FLOAT_EQ(j.scale(), 0.2f);

  j.ski.transform().set_position({0, 40, 20});
  j.run(1.5f);
  EXPECT_FLOAT_EQ(j.scale(), 0.2f);
  j.run(0.4f);
  EXPECT_FLOAT_EQ(j.scale(), 1);
}

// Only the "JET" tag slows the game, but anything leaving brings full speed back, whoever
// slowed it.
TEST(SlowMotion, AnyLeavingRestoresFullSpeed) {
  Jump j;
  j.volume.add<slow_motion>();
  Object& crate = j.solid("Crate", "Untagged");
  j.world.time().set_scale(0.5f);
  crate.transform().set_position(j.volume.transform().position());
  j.run(0.1f);
  EXPECT_FLOAT_EQ(j.scale(), 0.5f);
  crate.transform().set_position({0, 40, 20});
  j.run(1);
  EXPECT_FLOAT_EQ(j.scale(), 1);
}

// Through the whole stunt: the camera comes on and the tiles turn passable as the nose tilts;
// below 30 the marker moves under the jet ski; back above 30 the tiles are solid again and the
// camera goes off a second later. Exactly 30 changes nothing on either side.
TEST(JetSkiStunt, RunsFromTakeOffThroughLandingBackToIdle) {
  Stunt s;
  EXPECT_EQ(s.stunt->jetski.get(), &s.ski);
  s.fly_to(s.volume.transform().position());
  s.run(0.05f);
  EXPECT_TRUE(s.camera.active_self());
  EXPECT_TRUE(s.stunt->b_coll_on);
  EXPECT_TRUE(s.tiles_passable());
  EXPECT_TRUE(s.world.service<Tweens>().is_running(s.ski, TweenKind::rotate));
  s.run(1.6f);
  EXPECT_NEAR(s.ski.transform().local_euler_angles().x, 43, 0.01f);

  s.fly_to({7, 30, 9});
  EXPECT_TRUE(s.stunt->b_coll_on);
  EXPECT_FALSE(s.stunt->b_coll_on2);
  s.fly_to({7, 29.9f, 9});
  EXPECT_FALSE(s.stunt->b_coll_on);
  EXPECT_TRUE(s.stunt->b_coll_on2);
  const Vec3 marker = s.dome.transform().position();
  EXPECT_NEAR(marker.x, 7, 1e-4f);
  EXPECT_NEAR(marker.y, -4, 1e-4f);
  EXPECT_NEAR(marker.z, 9, 1e-4f);
  EXPECT_TRUE(s.tiles_passable());

  s.fly_to({7, 30, 30});
  EXPECT_TRUE(s.stunt->b_coll_on2);
  EXPECT_TRUE(s.tiles_passable());
  s.fly_to({7, 30.1f, 30});
  EXPECT_FALSE(s.stunt->b_coll_on2);
  for (BoxCollider* t : s.tiles) EXPECT_FALSE(t->is_trigger());
  s.run(0.9f);
  EXPECT_TRUE(s.camera.active_self());
  s.run(0.2f);
  EXPECT_FALSE(s.camera.active_self());
  EXPECT_NEAR(s.dome.transform().position().z, 9, 1e-4f);  // idle: the marker stays put
}

// Another collider neither starts the stunt nor keeps the game slowed: its leaving schedules the
// return to full speed all the same.
TEST(JetSkiStunt, OnlyTheJetSkiStartsItButAnyLeavingResumesTime) {
  Stunt s;
  Object& buoy = s.solid("Buoy", "Untagged");
  s.world.time().set_scale(0.2f);
  s.through(buoy);
  EXPECT_FALSE(s.camera.active_self());
  EXPECT_FALSE(s.stunt->b_coll_on);
  EXPECT_FALSE(s.tiles[0]->is_trigger());
  s.run(2);
  EXPECT_FLOAT_EQ(s.scale(), 1);
}
