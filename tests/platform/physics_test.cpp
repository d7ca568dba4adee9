/*
 * Checks how colliders and rigid bodies move, touch and answer rays, by building small scenes in a
 * World, stepping it and reading back positions and contact hooks. The PhysicsTest fixture
 * supplies the world and makes the boxes and balls, while ContactLog turns hook calls into lines
 * of text in a log that several listeners can share, so contacts are compared as strings. Physics
 * advances in fixed steps inside the world's frames, so a test runs for a while before it looks.
 * Sizes and speeds are round numbers, from which resting heights and hit distances can be worked
 * out by hand.
 */
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/world.h"

using namespace platform;

namespace {

// Writes every contact hook it receives as "Self:hook:Other" into a shared log.
class ContactLog : public Behaviour {
 public:
  // While this is null the hooks write nothing, though collisions and on_enter still work. count()
  // reads through it without a check, so it must be set first.
  std::vector<std::string>* log = nullptr;
  // Copies of what collision_enter received, kept so that contacts and velocities can be checked
  // after the step. They still point to the objects involved, so read them while those exist.
  std::vector<Collision> collisions;
  std::function<void(Collider&)> on_enter;  // extra work done on trigger enter

  void on_trigger_enter(Collider& c) override {
    note("trigger_enter", c.object());
    // Comes after the note, because the extra work may disable or destroy what entered, and its
    // name has to be read before that.
    if (on_enter) on_enter(c);
  }
  void on_trigger_stay(Collider& c) override { note("trigger_stay", c.object()); }
  void on_trigger_exit(Collider& c) override { note("trigger_exit", c.object()); }
  void on_collision_enter(const Collision& c) override {
    collisions.push_back(c);
    note("collision_enter", *c.object);
  }
  void on_collision_stay(const Collision& c) override { note("collision_stay", *c.object); }
  void on_collision_exit(const Collision& c) override { note("collision_exit", *c.object); }

  // Matches the whole entry, not a part of it: "Ball:collision_enter:Ground" does not count the
  // same touch as heard by the ground.
  int count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : *log) n += e == entry;
    return n;
  }
  static void reflect(TypeBuilder<ContactLog>&) {}

 private:
  void note(const char* hook, const Object& other) {
    if (log) log->push_back(object().name() + ":" + hook + ":" + other.name());
  }
};
RUSHLINE_REGISTER(ContactLog)

constexpr float kFrame = 1.0f / 60.0f;

class PhysicsTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // outlives the world, whose teardown still ends contacts
  World world;

  Physics& physics() { return world.service<Physics>(); }

  // Adds no rigid body, so the box is static unless the caller adds one. The size is the full edge
  // length: a height of 1 at y 0 puts the top face at 0.5.
  Object& box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    Object& o = world.create(name);
    o.transform().set_position(at);
    auto& c = o.add<BoxCollider>();
    c.size = size;
    c.set_is_trigger(trigger);
    return o;
  }
  // A dynamic body of radius 0.5, so on a surface at height h its centre rests at h + 0.5.
  Object& ball(const std::string& name, Vec3 at, bool gravity = true) {
    Object& o = world.create(name);
    o.transform().set_position(at);
    o.add<SphereCollider>().radius = 0.5f;
    o.add<RigidBody>().use_gravity = gravity;
    return o;
  }
  // Hooks are written from here on. A listener added later in a test misses the enters that came
  // before it.
  ContactLog& listen(Object& o) {
    auto& l = o.add<ContactLog>();
    l.log = &log;
    return l;
  }
  void run(float seconds) {
    // Rounds to the nearest whole number of frames, so a quotient such as 179.99 still gives 180
    // frames for 3 s.
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) world.step(kFrame);
  }
};

TEST_F(PhysicsTest, DroppedBodyComesToRestOnABox) {
  box("Ground", {0, 0, 0}, {10, 1, 10});
  Object& b = ball("Ball", {0, 5, 0});
  auto& heard = listen(b);
  run(3);
  // The ground's top is at 0.5 and the radius is 0.5, so the centre settles at 1.0 and the touch
  // point lies at 0.5.
  EXPECT_NEAR(b.transform().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(b.get<RigidBody>()->velocity().magnitude(), 0.0f, 0.05f);
  EXPECT_EQ(heard.count("Ball:collision_enter:Ground"), 1);
  EXPECT_EQ(heard.count("Ball:collision_exit:Ground"), 0);
  // The touch is one enter followed by stays. A bounce that parted the two would show as an exit
  // or a second enter above.
  EXPECT_GT(heard.count("Ball:collision_stay:Ground"), 10);
  ASSERT_EQ(heard.collisions.size(), 1u);
  const Collision& hit = heard.collisions[0];
  EXPECT_EQ(hit.rigid_body, nullptr);  // the ground is static
  ASSERT_FALSE(hit.contacts.empty());
  EXPECT_GT(hit.contacts[0].normal.y, 0.9f);  // points from the ground to the ball
  EXPECT_GT(hit.relative_velocity.y, 5.0f);   // ground minus falling ball: upward
  EXPECT_NEAR(hit.contacts[0].point.y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, KinematicBodyDoesNotFallAndFollowsItsTransform) {
  Object& b = ball("Ball", {0, 5, 0});
  RigidBody& rb = *b.get<RigidBody>();
  rb.set_kinematic(true);
  run(1);
  EXPECT_EQ(b.transform().position(), (Vec3{0, 5, 0}));
  // A kinematic body takes its place from the transform, so it must be found exactly here after
  // the run, neither fallen nor put back.
  b.transform().set_position({2, 5, 0});
  run(0.5f);
  EXPECT_EQ(b.transform().position(), (Vec3{2, 5, 0}));
  rb.set_kinematic(false);  // released: physics takes over
  run(0.5f);
  EXPECT_LT(b.transform().position().y, 4.5f);
}

TEST_F(PhysicsTest, BodyPassingThroughATriggerGetsOneEnterStaysAndOneExit) {
  Object& gate = box("Gate", {0, 0, 0}, {2, 2, 2}, true);
  listen(gate);
  Object& b = ball("Car", {-4, 0, 0}, false);
  listen(b);
  // From x -4 at speed 5 the car ends near 6 after 2 s. It overlaps the gate while its centre is
  // between -1.5 and 1.5, about 0.6 s, which leaves room for far more than five stays.
  b.get<RigidBody>()->set_velocity({5, 0, 0});
  run(2);
  ASSERT_GT(b.transform().position().x, 4.0f);  // it passed, the trigger did not stop it
  // The touch is checked from both sides with one pattern: "Car:%s:Gate" with trigger_enter gives
  // "Car:trigger_enter:Gate".
  for (const char* side : {"Car:%s:Gate", "Gate:%s:Car"}) {
    auto entry = [&](const char* hook) {
      char buf[64];
      std::snprintf(buf, sizeof buf, side, hook);
      return std::string(buf);
    };
    EXPECT_EQ(std::count(log.begin(), log.end(), entry("trigger_enter")), 1) << side;
    EXPECT_EQ(std::count(log.begin(), log.end(), entry("trigger_exit")), 1) << side;
    const auto enter = std::find(log.begin(), log.end(), entry("trigger_enter"));
    const auto exit = std::find(log.begin(), log.end(), entry("trigger_exit"));
    // Counts the stays between the enter and the exit, so a stay heard outside that span would not
    // help the check pass.
    const auto stays = std::count(enter, exit, entry("trigger_stay"));
    EXPECT_GT(stays, 5) << side;
  }
  // A trigger must raise no collision hook of any kind on either side, so the search is for the
  // bare word.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& e) { return e.find("collision") != e.npos; }),
            0);
}

// The gate starts listening while the car is inside it: it hears stays and the exit of a touch
// that began when no one listened, and no enter.
TEST_F(PhysicsTest, ListenerJoiningMidOverlapHearsTheExit) {
  Object& gate = box("Gate", {0, 0, 0}, {2, 2, 2}, true);
  Object& b = ball("Car", {-4, 0, 0}, false);
  b.get<RigidBody>()->set_velocity({5, 0, 0});
  // Speed 5 for 0.8 s covers 4 units, which brings the car from -4 to the middle of the gate.
  run(0.8f);
  ASSERT_NEAR(b.transform().position().x, 0.0f, 1.0f);  // inside the gate
  listen(gate);
  // Another 6 units take the car past x 1.5, where the ball and the gate part.
  run(1.2f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Gate:trigger_enter:Car"), 0);
  EXPECT_GT(std::count(log.begin(), log.end(), "Gate:trigger_stay:Car"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Gate:trigger_exit:Car"), 1);
}

// Static colliders and triggers sleep once placed; a body gone to sleep on the ground and
// inside a zone still hears both every step, and a zone moved onto a sleeping body finds it.
TEST_F(PhysicsTest, SleepingGroundAndZonesStillTouchSleepingBodies) {
  box("Ground", {0, 0, 0}, {10, 1, 10});
  box("Zone", {0, 1, 0}, {2, 2, 2}, true);
  Object& far_zone = box("FarZone", {30, 1, 0}, {2, 2, 2}, true);
  listen(far_zone);
  Object& b = ball("Ball", {0, 1, 0});
  listen(b);
  // The ball starts at its resting height, inside the zone, and gets time to fall asleep. The
  // assertion after it matters, since the counts below would prove nothing about an awake body.
  run(4);
  ASSERT_TRUE(b.get<RigidBody>()->is_sleeping());
  log.clear();
  run(1);
  const auto heard = [&](const char* entry) { return std::count(log.begin(), log.end(), entry); };
  // One second holds 50 physics steps of 0.02 s but 60 frames, so stays are delivered once per
  // physics step and not once per frame.
  EXPECT_EQ(heard("Ball:collision_stay:Ground"), 50);
  EXPECT_EQ(heard("Ball:trigger_stay:Zone"), 50);
  EXPECT_EQ(heard("Ball:collision_exit:Ground") + heard("Ball:trigger_exit:Zone"), 0);

  // The ball is still asleep and does not move, so it is the zone's own move that has to bring
  // about the new touch.
  far_zone.transform().set_position({0, 1, 0});
  run(0.1f);
  EXPECT_EQ(heard("FarZone:trigger_enter:Ball"), 1);
}

TEST_F(PhysicsTest, StaticAndKinematicCollidersRaiseTriggerEvents) {
  Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  listen(zone);
  box("Wall", {0.5f, 0, 0}, {1, 1, 1});  // static, inside the zone from the start
  // Starts 5 units away, well clear of the zone, whose side is at x 1. Its enter can then come
  // only from the move by transform further down.
  Object& frozen = ball("Truck", {5, 0, 0});
  frozen.get<RigidBody>()->set_kinematic(true);
  run(0.1f);
  frozen.transform().set_position({0, 0, 0});
  run(0.1f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone:trigger_enter:Wall"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone:trigger_enter:Truck"), 1);
}

TEST_F(PhysicsTest, SwitchingTheTriggerFlagOffTurnsTheOverlapIntoACollision) {
  Object& tile = box("Tile", {0, 0, 0}, {2, 2, 2}, true);
  listen(tile);
  // The tile's top is at 1 and the ball's lowest point at 0.7, so they overlap by 0.3 from the
  // start.
  Object& b = ball("Jet", {0, 1.2f, 0}, false);
  run(0.1f);
  ASSERT_EQ(std::count(log.begin(), log.end(), "Tile:trigger_enter:Jet"), 1);
  log.clear();
  // The same overlap changes kind: the trigger touch ends with an exit and a collision begins,
  // though neither object was moved.
  tile.get<BoxCollider>()->set_is_trigger(false);
  run(0.1f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Tile:trigger_exit:Jet"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Tile:collision_enter:Jet"), 1);
  EXPECT_GT(b.transform().position().y, 1.2f);  // now solid: the ball is pushed out
}

TEST_F(PhysicsTest, LeavingMidOverlapDeliversExitToTheSideStillThere) {
  struct Way {
    const char* name;
    std::function<void(World&, Object&)> leave;
    // True where just the collider goes, as the ball's listener is still active and hears the
    // exit. When the whole object is deactivated or destroyed, its listener goes silent with it,
    // and the zone alone hears.
    bool leaver_hears;
  };
  const std::vector<Way> ways = {
      {"collider disabled", [](World&, Object& o) { o.get<SphereCollider>()->set_enabled(false); },
       true},
      {"object deactivated", [](World&, Object& o) { o.set_active(false); }, false},
      {"collider removed", [](World&, Object& o) { o.remove(*o.get<SphereCollider>()); }, true},
      {"object destroyed", [](World& w, Object& o) { w.destroy(o); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // Declared before the world so that it is destroyed after it, as listeners may still write
    // while the world is torn down.
    std::vector<std::string> heard;
    World w;
    Object& zone = w.create("Zone");
    zone.add<BoxCollider>().set_is_trigger(true);
    zone.add<ContactLog>().log = &heard;
    Object& b = w.create("Ball");
    b.add<SphereCollider>();
    b.add<RigidBody>().use_gravity = false;
    b.add<ContactLog>().log = &heard;
    // Three frames are 0.05 s, enough for two physics steps of 0.02 s.
    w.step(kFrame * 3);
    ASSERT_EQ(std::count(heard.begin(), heard.end(), "Zone:trigger_enter:Ball"), 1);
    way.leave(w, b);
    w.step(kFrame * 3);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Zone:trigger_exit:Ball"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Ball:trigger_exit:Zone"),
              way.leaver_hears ? 1 : 0);
    // Goes on stepping to show that the exit is not delivered a second time.
    w.step(kFrame * 3);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Zone:trigger_exit:Ball"), 1);
    EXPECT_EQ(w.service<Physics>().collider_count(), 1u);  // the zone alone
  }
}

TEST_F(PhysicsTest, HandlersMayDisableOrDestroyDuringDelivery) {
  Object& zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
  auto& keeper = listen(zone);
  // Both balls start inside the zone, so their enters fall due in the same step and the first
  // handler runs while another is still waiting.
  Object& a = ball("A", {0, 0, 0}, false);
  Object& b = ball("B", {0.2f, 0, 0}, false);
  listen(a);
  listen(b);
  // The zone switches off whatever enters it; the first one also destroys the zone's partner.
  keeper.on_enter = [&](Collider& c) {
    c.set_enabled(false);
    world.destroy(b);
  };
  run(0.2f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone:trigger_enter:A"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone:trigger_exit:A"), 1);
  EXPECT_EQ(world.find("B"), nullptr);
  // Which ball is delivered first is left open. B may be destroyed before its enter is heard,
  // giving 0 - 0, or after it, giving 1 - 1, but an enter without its exit would fail.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Zone:trigger_enter:B") -
                std::count(log.begin(), log.end(), "Zone:trigger_exit:B"),
            0);
}

TEST_F(PhysicsTest, ConstraintsHoldAnAxis) {
  Object& b = ball("Ball", {0, 10, 0});
  RigidBody& rb = *b.get<RigidBody>();
  rb.freeze_position_x = true;
  rb.freeze_rotation_y = true;
  // The x part must be held back by the frozen axis. The z part is free and covers about 1 unit in
  // half a second.
  rb.set_velocity({3, 0, 2});
  // The same impulse goes to y and z, so the difference between the two spins comes from the
  // frozen axis.
  rb.add_torque({0, 50, 50}, ForceMode::impulse);
  run(0.5f);
  const Vec3 p = b.transform().position();
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_GT(p.z, 0.5f);
  EXPECT_LT(p.y, 9.0f);
  EXPECT_NEAR(rb.angular_velocity().y, 0.0f, 1e-6f);
  EXPECT_GT(std::fabs(rb.angular_velocity().z), 1.0f);
  rb.clear_constraints();
  // Repeats the y impulse that had no effect before, to show that clearing the constraints frees
  // the axis.
  rb.add_torque({0, 50, 0}, ForceMode::impulse);
  run(0.1f);
  EXPECT_GT(std::fabs(rb.angular_velocity().y), 1.0f);
}

TEST_F(PhysicsTest, ForcesChangeVelocityByTheirMode) {
  struct Case {
    ForceMode mode;
    float expected_dv;  // amount 10 on mass 2 over one 0.02 s step
  };
  // Expected changes are 0.1 for force, 5 for impulse, 10 for velocity change and 0.2 for
  // acceleration. Force and impulse are divided by the mass, and force and acceleration are also
  // multiplied by the step.
  for (const Case& c :
       {Case{ForceMode::force, 10 / 2.0f * 0.02f}, Case{ForceMode::impulse, 10 / 2.0f},
        Case{ForceMode::velocity_change, 10}, Case{ForceMode::acceleration, 10 * 0.02f}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    World w;
    Object& o = w.create("Box");
    o.add<BoxCollider>();
    auto& rb = o.add<RigidBody>();
    rb.mass = 2;
    rb.use_gravity = false;
    rb.add_force({10, 0, 0}, c.mode);
    w.step(0.02f);  // exactly one fixed step
    EXPECT_NEAR(rb.velocity().x, c.expected_dv, 1e-4f);
    w.step(0.02f);  // applied once, not every step
    EXPECT_NEAR(rb.velocity().x, c.expected_dv, 1e-4f);
  }
}

TEST_F(PhysicsTest, ForceAtAPointOffTheCentreTurnsTheBody) {
  Object& o = box("Plank", {0, 0, 0}, {4, 0.2f, 1});
  auto& rb = o.add<RigidBody>();
  rb.use_gravity = false;
  // The push is at the plank's end, 2 from the centre. The lever (2, 0, 0) crossed with the
  // impulse (0, 10, 0) gives (0, 0, 20), a turn about +z.
  rb.add_force_at_position({0, 10, 0}, {2, 0, 0}, ForceMode::impulse);
  world.step(0.02f);
  EXPECT_GT(rb.velocity().y, 0.0f);
  EXPECT_GT(rb.angular_velocity().z, 0.0f);  // pushed up at +x: turns about +z
}

TEST_F(PhysicsTest, RayHitsTheNearestCollider) {
  box("Far", {10, 0, 0}, {1, 1, 1});
  box("Near", {5, 0, 0}, {1, 1, 1});
  box("Mist", {2, 0, 0}, {1, 1, 1}, true);
  Physics& p = physics();
  // The direction has length 2, yet the distance must come out in world units: the near box is
  // centred at 5 with half size 0.5, so its face is at 4.5. The boxes are made far one first, so
  // order of creation cannot pass for nearness.
  auto hit = p.raycast({0, 0, 0}, {2, 0, 0}, 100, TriggerHits::ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Near");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
  // Without the last argument triggers count as hits, so the mist in front is found first.
  auto through_mist = p.raycast({0, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(through_mist);
  EXPECT_EQ(through_mist->object->name(), "Mist");
  // A reach of 3 ends before the face at 4.5, and the mist at 2 is ignored. The next two rays find
  // nothing either: one points away from the boxes, and one has no direction at all.
  EXPECT_FALSE(p.raycast({0, 0, 0}, {1, 0, 0}, 3, TriggerHits::ignore));
  EXPECT_FALSE(p.raycast({0, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(p.raycast({0, 0, 0}, {0, 0, 0}));
}

TEST_F(PhysicsTest, RayNamesTheChildColliderOfACompoundBody) {
  Object& truck = world.create("Truck");
  truck.add<RigidBody>().set_kinematic(true);
  truck.add<BoxCollider>();
  Object& cab = world.create("Cab", &truck);
  cab.transform().set_local_position({0, 0, 3});
  cab.add<BoxCollider>();
  // No step has run yet, so the query itself must see colliders that were just added. The cab's
  // face is at z 3.5, which is 6.5 from the start at 10.
  auto hit = physics().raycast({0, 0, 10}, {0, 0, -1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &cab);
  // The cab has no body of its own, so its collider belongs to the truck's, and the hit names
  // both.
  EXPECT_EQ(hit->rigid_body, truck.get<RigidBody>());
  EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
}

TEST_F(PhysicsTest, ChildColliderEventsReachTheBodysObjectToo) {
  box("Ground", {0, 0, 0}, {10, 1, 10});
  listen(box("Finish", {0, 3, 0}, {2, 0.5f, 2}, true));
  Object& car = world.create("Car");
  car.transform().set_position({0, 5, 0});
  car.add<RigidBody>();
  listen(car);
  Object& body = world.create("Chassis", &car);
  body.add<BoxCollider>();
  listen(body);
  run(2);
  EXPECT_LT(car.transform().position().y, 1.2f);
  // The collider sits on the child and the body on the parent, and both hear the touch. The zone
  // hears it under the name of the collider's object, Chassis.
  for (const char* entry :
       {"Car:trigger_enter:Finish", "Chassis:trigger_enter:Finish", "Car:collision_enter:Ground",
        "Chassis:collision_enter:Ground", "Finish:trigger_enter:Chassis"})
    EXPECT_EQ(std::count(log.begin(), log.end(), entry), 1) << entry;
}

TEST_F(PhysicsTest, TimeScaleZeroRunsNoSteps) {
  Object& b = ball("Ball", {0, 5, 0});
  // The trigger's top is at 5.1 and the ball reaches down to 4.5, so they overlap from the start.
  // A single physics step would be enough to raise an enter.
  box("Ground", {0, 4.6f, 0}, {10, 1, 10}, true);
  listen(b);
  world.time().set_scale(0);
  run(1);
  EXPECT_EQ(b.transform().position(), (Vec3{0, 5, 0}));
  EXPECT_TRUE(log.empty());
  world.time().set_scale(1);
  run(0.1f);
  EXPECT_LT(b.transform().position().y, 5.0f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Ball:trigger_enter:Ground"), 1);
}

TEST_F(PhysicsTest, MeshColliderAddedAtRunTimeIsSolid) {
  Object& floor = world.create("Floor");
  auto& mesh = floor.add<Mesh>();
  mesh.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Two triangles share the diagonal from corner 0 to corner 2. Their corners are ordered so that
  // both normals point up by the right-hand rule.
  mesh.triangles = {0, 2, 1, 0, 3, 2};
  Object& b = ball("Ball", {0, 3, 0});
  // The ball is already falling when the collider is added, so the floor has to take effect in a
  // running simulation.
  run(0.1f);
  floor.add<MeshCollider>();
  run(2);
  // The floor is a flat sheet at y 0, so the ball's centre rests one radius above it.
  EXPECT_NEAR(b.transform().position().y, 0.5f, 0.05f);
  auto hit = physics().raycast({1, 10, 1}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &floor);
}

TEST_F(PhysicsTest, MeshColliderWithoutAMeshCollidesWithNothing) {
  Object& empty = world.create("Decor");
  empty.add<MeshCollider>();
  Object& b = ball("Ball", {0, 1, 0});
  // Long enough for the ball to drop more than its starting height of 1, so it ends below the
  // place where Decor stands.
  run(0.5f);
  EXPECT_LT(b.transform().position().y, 0.0f);
}

TEST_F(PhysicsTest, DynamicBodyMovedByItsTransformIsTeleported) {
  Object& b = ball("Ball", {0, 0, 0}, false);
  RigidBody& rb = *b.get<RigidBody>();
  rb.set_velocity({1, 0, 0});
  run(0.5f);
  // Also puts x back to 0. Half a second at the old speed of 1 then gives 0.5, which shows that
  // the move did not stop the body.
  b.transform().set_position({0, 20, 0});
  run(0.5f);
  EXPECT_NEAR(b.transform().position().y, 20.0f, 1e-4f);
  EXPECT_NEAR(b.transform().position().x, 0.5f, 0.05f);  // velocity kept
}

TEST_F(PhysicsTest, ScaledObjectScalesItsCollider) {
  Object& ground = box("Ground", {0, 0, 0}, {1, 1, 1});
  ground.transform().set_local_scale({10, 2, 10});
  Object& b = ball("Ball", {0, 4, 0});
  run(2);
  // The height is size 1 times scale 2, so the top is at 1 and the ball rests at 1.5. Without the
  // scale it would rest at 1.0.
  EXPECT_NEAR(b.transform().position().y, 1.5f, 0.05f);
}

TEST_F(PhysicsTest, CopyOfAMovingBodyStartsAtRestWithNoForcePending) {
  Object& shell = ball("Shell", {0, 0, 0}, false);
  RigidBody& original = *shell.get<RigidBody>();
  original.set_velocity({5, 0, 0});
  run(0.1f);
  // No step runs between this and the copy, so the impulse is still pending when the copy is made.
  // It must act on the original and not on the copy.
  original.add_force({0, 100, 0}, ForceMode::impulse);
  Object& copy = world.instantiate(shell, {0, 10, 0}, Quat::identity());
  EXPECT_EQ(physics().body_count(), 2u);
  run(0.1f);
  // Compared exactly, since a body at rest without gravity has nothing that could move it even
  // slightly.
  EXPECT_EQ(copy.get<RigidBody>()->velocity(), Vec3{});
  EXPECT_EQ(copy.transform().position(), (Vec3{0, 10, 0}));
  EXPECT_GT(original.velocity().y, 50.0f);
}

TEST_F(PhysicsTest, RemovingTheRigidBodyLeavesItsCollidersStatic) {
  Object& crate = ball("Crate", {0, 5, 0});
  run(0.2f);
  const float y = crate.transform().position().y;
  crate.remove(*crate.get<RigidBody>());
  run(0.5f);
  // Exact equality is meant: with its body gone the crate must not fall any further, however
  // little.
  EXPECT_EQ(crate.transform().position().y, y);
  EXPECT_EQ(physics().body_count(), 0u);
  auto hit = physics().raycast({0, 20, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &crate);
  EXPECT_EQ(hit->rigid_body, nullptr);
}

TEST_F(PhysicsTest, FieldsAreReachableByName) {
  Object& b = ball("Ball", {0, 0, 0});
  const TypeInfo* t = b.get<RigidBody>()->type();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->field("kinematic"), nullptr);
  // Setting the field by name must have the same effect as calling the setter, so the result is
  // read back through the body itself.
  EXPECT_TRUE(t->field("kinematic")->set(*b.get<RigidBody>(), Value(true)));
  EXPECT_TRUE(b.get<RigidBody>()->kinematic());
  const TypeInfo* box_type = Registry::instance().find("BoxCollider");
  ASSERT_NE(box_type, nullptr);
  EXPECT_NE(box_type->field("is_trigger"), nullptr);
  EXPECT_NE(box_type->field("size"), nullptr);
  for (const char* name :
       {"SphereCollider", "CapsuleCollider", "MeshCollider", "Mesh", "RigidBody"})
    EXPECT_NE(Registry::instance().find(name), nullptr) << name;
}

}  // namespace

TEST(Raycasts, AScreenPointSeenThroughACameraHitsWhatIsUnderIt) {
  platform::World world;
  // A new run opens on the 1280 x 720 window.
  auto& eye = world.create("Camera");
  auto& camera = eye.add<platform::Camera>();
  camera.field_of_view = 90;
  auto& target = world.create("Target");
  target.transform().set_position({0, 0, 10});
  target.add<platform::BoxCollider>();
  auto& physics = world.service<platform::Physics>();

  // The middle of the window looks straight ahead along +z. The target's near face is half a unit
  // before its centre at 10, hence 9.5.
  const auto centre = physics.raycast_from_screen(camera, 640, 360);
  ASSERT_TRUE(centre.has_value());
  EXPECT_EQ(centre->object, &target);
  EXPECT_NEAR(centre->distance, 9.5f, 0.05f);
  // A corner of the view looks far off to the side, past a target one unit wide.
  EXPECT_FALSE(physics.raycast_from_screen(camera, 0, 0).has_value());

  // With a 90-degree view the top edge looks 45 degrees up: 10 ahead is 10 up.
  const platform::Vec3 top = camera.screen_to_world_point(640, 720, 10, 1280, 720);
  EXPECT_NEAR(top.y, 10, 1e-3);
  EXPECT_NEAR(top.z, 10, 1e-3);
}

// Nothing is re-synced unless it moved or changed, so every way of moving or changing a collider
// must reach the physics world: an ancestor's move, a field written by name, a trigger riding on
// a child of a moving body.
TEST_F(PhysicsTest, CollidersFollowAncestorsFieldsByNameAndTheirBody) {
  Object& course = world.create("Course");
  Object& wall = world.create("Wall", &course);
  wall.add<BoxCollider>();
  // Lets the wall settle at its first place, so that the later checks depend on the move being
  // noticed.
  run(0.1f);
  course.transform().set_position({10, 0, 0});
  run(0.1f);
  auto down = [&](float x) { return physics().raycast({x, 10, 0}, {0, -1, 0}); };
  ASSERT_TRUE(down(10));
  EXPECT_EQ(down(10)->object, &wall);
  // The old place must be empty too, or the wall would have been added at the new place without
  // leaving the first.
  EXPECT_FALSE(down(0));

  const FieldInfo* size = wall.get<BoxCollider>()->type()->field("size");
  ASSERT_TRUE(size->set(*wall.get<BoxCollider>(), Vec3{4, 1, 1}));
  run(0.1f);
  // The width of 4 now reaches from 8 to 12. With the default width of 1 it ended at 10.5, so this
  // ray would have missed.
  EXPECT_TRUE(down(11.5f));

  Object& gate = box("Gate", {5, 20, 0}, {1, 4, 10});
  Object& tagged = ball("Tagged", {0, 20, 3}, false);  // a trigger on the body's own object
  auto& tag = tagged.add<BoxCollider>();
  // The box reaches 1.5 ahead of the centre while the ball reaches 0.5, so the trigger meets the
  // gate's face at x 4.5 before the solid ball does.
  tag.size = {3, 1, 1};
  tag.set_is_trigger(true);
  listen(tagged);
  tagged.get<RigidBody>()->set_velocity({5, 0, 0});
  Object& probe = ball("Probe", {0, 20, 0}, false);
  Object& sensor = world.create("Sensor", &probe);
  auto& reach = sensor.add<SphereCollider>();
  // Reaches twice as far as the probe's own ball, so the sensor touches the gate when the probe is
  // at 3.5, before the ball is stopped at about 4.
  reach.radius = 1;
  reach.set_is_trigger(true);
  listen(sensor);
  probe.get<RigidBody>()->set_velocity({5, 0, 0});
  run(0.9f);
  EXPECT_GT(probe.transform().position().x, 3.4f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Sensor:trigger_enter:Gate"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Sensor:trigger_enter:Probe"), 0);  // its own body
  EXPECT_EQ(std::count(log.begin(), log.end(), "Tagged:trigger_enter:Gate"), 1);
  (void)gate;
}

// A body that leaves a collider and comes back before Bullet sweeps their broadphase pair (it
// sweeps a few pairs a step, so a crowded scene keeps a parted pair, and its manifold, for a
// while) is heard entering again: the pair's freed slot does not pass for the new touch.
TEST_F(PhysicsTest, TouchingAgainSoonAfterPartingIsANewEnter) {
  box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  for (int i = 0; i < 100; ++i) {  // a heap of rubble: some hundred and fifty touching pairs
    // Unit boxes side by side in a ten by ten grid, with x and z running from -15 to -6, far from
    // the wall and the shell.
    Object& piece =
        box("Piece" + std::to_string(i),
            {static_cast<float>(i % 10) - 15, 0.5f, static_cast<float>(i / 10) - 15}, {1, 1, 1});
    piece.add<RigidBody>();
  }
  Object& wall = box("Wall", {10, 1, 10}, {1, 1, 1});
  wall.add<RigidBody>().set_kinematic(true);
  Object& shell = box("Shell", {10, 1, -10}, {0.5f, 0.5f, 0.5f});
  shell.add<RigidBody>().use_gravity = false;
  auto& heard = listen(shell);
  run(3);  // the rubble at rest, its pairs settled
  const float physics_step = world.time().fixed_step();
  // The loop number is also the expected total: each round must add exactly one enter and one
  // exit.
  for (int hit = 1; hit <= 3; ++hit) {
    // Puts the shell in the middle of the wall. It has no gravity, so between touches it waits
    // well away from the wall at z -10.
    shell.transform().set_position({10, 1, 10});
    world.step(2 * physics_step);
    EXPECT_EQ(heard.count("Shell:collision_enter:Wall"), hit);
    shell.transform().set_position({10, 1, -10});
    world.step(physics_step);  // one step apart
    EXPECT_EQ(heard.count("Shell:collision_exit:Wall"), hit);
  }
}

// A vehicle carries solid sensors and triggers on bodies of their own, inside its own shape: they
// never push it nor hear it, while what it runs into meets both it and them.
TEST_F(PhysicsTest, BodiesOnObjectsBelowABodyNeverTouchIt) {
  box("Ground", {0, 0, 0}, {40, 1, 40});
  Object& car = ball("Car", {0, 1.1f, 0});
  auto& car_heard = listen(car);
  Object& plate = world.create("Plate");
  // The parent is set first, so that the local position that follows is measured from the car.
  plate.set_parent(&car);
  plate.transform().set_local_position({0, 0, 0.35f});  // flush with the front of the car
  plate.add<BoxCollider>().size = {0.6f, 0.6f, 0.3f};
  plate.add<RigidBody>().set_kinematic(true);
  auto& plate_heard = listen(plate);
  Object& sensor = box("Sensor", {0, 1.1f, 0}, {0.8f, 0.8f, 0.8f}, true);
  sensor.set_parent(&car);
  sensor.add<RigidBody>().set_kinematic(true);
  listen(sensor);
  // Time for the car to drop the last 0.1 to the ground. A push from its own plate or sensor would
  // show as a drift in x or z.
  run(1);
  EXPECT_NEAR(car.transform().position().x, 0, 1e-3f);  // not pushed by its own plate
  EXPECT_NEAR(car.transform().position().z, 0, 1e-3f);
  EXPECT_EQ(car_heard.count("Car:collision_enter:Plate"), 0);
  EXPECT_EQ(car_heard.count("Car:trigger_enter:Sensor"), 0);
  EXPECT_EQ(plate_heard.count("Plate:collision_enter:Car"), 0);
  // Something rolled into the car's front meets the car and its plate.
  Object& other = ball("Other", {0, 1.1f, 2.5f});
  // The two balls start 2.5 apart with radii of 0.5, so a gap of 1.5 closes well within the second
  // at speed 4.
  other.get<RigidBody>()->set_velocity({0, 0, -4});
  run(1);
  EXPECT_EQ(car_heard.count("Car:collision_enter:Other"), 1);
  EXPECT_EQ(plate_heard.count("Plate:collision_enter:Other"), 1);
}
