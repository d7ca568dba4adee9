// Switching the ship levels' HUD between the ship set and the cannon set, and back.

#include <gtest/gtest.h>

#include "effects/Blinkers.h"
#include "flow/controlshift.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

// The ship level's HUD, cameras and vessel, wired to one controlshift. The constructor fills in
// the references and then steps one frame, so the components have started before a test switches
// sets.
struct Deck {
  World world;
  GameManager& gm = GameManager::Instance(world);
  Object& truck = world.create("Vessel");
  Object& cam = world.create("VesselCamera");
  Object& cam1 = world.create("CannonCamera");
  Object& boat = world.create("Barrel");
  Object& boatsaver = world.create("BoatSaver");
  Object& top1 = world.create("Top1");
  Object& too2 = world.create("Cannon");
  Object& canopoint = world.create("CannonPoint");
  Object& camer = world.create("DeckCamera");
  Object& cannon_set = world.create("CannonControls");
  Object& shipbtn = world.create("ShipButton");
  Object& toopbtn = world.create("CannonButton");
  Slider* lever = nullptr;
  game::controlshift& shift = world.create("ControlShift").add<game::controlshift>();

  Deck() {
    truck.add<RigidBody>().mass = 12000;
    truck.add<BoxCollider>();
    truck.add<CarController>().vessel = true;
    boat.add<game::BarrelEffect>();
    // Away from the origin, so that moving the cannon here shows up in its position.
    canopoint.transform().set_position({5, 6, 7});
    for (int n = 0; n < 4; ++n)
      shift.truckcontrol.push_back(world.create("Control" + std::to_string(n)));
    // The lever is the slider on the fourth control. It starts at 0.7 so that the 0.35 set by
    // toop1 is a visible change.
    lever = &shift.truckcontrol[3]->add<Slider>();
    lever->value = 0.7f;
    shift.truck = truck;
    shift.cam = cam;
    shift.cam1 = cam1;
    shift.boat = boat;
    shift.boatsaver = boatsaver;
    shift.top1 = top1;
    shift.too2 = too2;
    shift.canopoint = canopoint;
    shift.camer = camer;
    shift.toopcontrol = cannon_set;
    shift.shipbtn = shipbtn;
    shift.toopbtn = toopbtn;
    world.step(1.0f / 60);
  }
  float scale(int n) { return shift.truckcontrol[n]->transform().local_scale().x; }
};

// A snapshot of the vessel's six sound limits, compared exactly and as a whole. sound_of fills it
// by position, so both must keep the same order: pitch precedes volume for the maxima, but volume
// precedes pitch for the minima.
struct Sound {
  float brake, crash, max_pitch, max_volume, min_volume, min_pitch;
  bool operator==(const Sound&) const = default;
};
Sound sound_of(const CarController& c) {
  return {c.max_brake_sound_volume,  c.max_crash_sound_volume,  c.max_engine_sound_pitch,
          c.max_engine_sound_volume, c.min_engine_sound_volume, c.min_engine_sound_pitch};
}

}  // namespace

// Runs toop1 and then ship1 on the same deck, so the second half starts from the state the first
// half left. The vessel number in gm.cars changes just one expectation, the deck camera after the
// return.
TEST(ControlSets, TheCannonSetStopsAndSilencesTheVesselAndTheShipSetRestoresIt) {
  for (int cars : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "cars " << cars);
    Deck d;
    d.gm.cars = cars;
    d.shift.toop1();
    // gm.i records which set is in use: 2 for the cannon, 1 for the ship.
    EXPECT_EQ(d.gm.i, 2);
    for (Object* hidden : {&d.toopbtn, &d.camer, &d.top1, &d.boatsaver, &d.cam})
      EXPECT_FALSE(hidden->active_self()) << hidden->name();
    for (Object* shown : {&d.cannon_set, &d.cam1, &d.shipbtn})
      EXPECT_TRUE(shown->active_self()) << shown->name();
    EXPECT_FLOAT_EQ(d.lever->value, 0.35f);
    EXPECT_EQ(d.too2.transform().position(), (Vec3{5, 6, 7}));
    EXPECT_FALSE(d.boat.get<game::BarrelEffect>()->enabled());
    EXPECT_TRUE(d.truck.get<RigidBody>()->kinematic());
    // The controls are hidden by a zero scale, so the check reads their size and not their active
    // flag.
    for (int n = 0; n < 4; ++n) EXPECT_EQ(d.scale(n), 0);
    EXPECT_EQ(sound_of(*d.truck.get<CarController>()), (Sound{0, 0, 0, 0, 0, 0}));

    d.shift.ship1();
    EXPECT_EQ(d.gm.i, 1);
    EXPECT_FALSE(d.cannon_set.active_self());
    EXPECT_EQ(d.camer.active_self(), cars == 0);  // the deck camera only for the first vessel
    for (Object* shown : {&d.top1, &d.cam, &d.toopbtn, &d.boatsaver})
      EXPECT_TRUE(shown->active_self()) << shown->name();
    for (Object* hidden : {&d.shipbtn, &d.cam1})
      EXPECT_FALSE(hidden->active_self()) << hidden->name();
    // The cannon goes to a fixed local position, not back to where it stood before toop1.
    EXPECT_EQ(d.too2.transform().local_position(), (Vec3{-1881, 6.37f, 474}));
    EXPECT_EQ(d.scale(0), 1);
    EXPECT_EQ(d.scale(1), 1);
    // The scales are fixed values too: the last two controls come back at 2, although Deck never
    // sized them.
    EXPECT_EQ(d.scale(2), 2);
    EXPECT_EQ(d.scale(3), 2);
    EXPECT_EQ(sound_of(*d.truck.get<CarController>()), (Sound{0.2f, 0.5f, 2, 0.05f, 0.85f, 0.75f}));
    EXPECT_FALSE(d.truck.get<RigidBody>()->kinematic());
    EXPECT_TRUE(d.boat.get<game::BarrelEffect>()->enabled());
  }
}
