// Level ends on the ship levels: hiding the control sets and level 2's hand-over to the second
// vessel through the fade, the animation and the returned controls.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow/controlshide.h"
#include "platform/audio.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

// Frames of 0.02 s. The waits in the hand-over end on whole frames, so the run times below depend
// on this value.
constexpr float kFrame = 1.0f / 50;

struct ShipLevel {
  World world;
  GameManager& gm = GameManager::Instance(world);
  Object& ship = world.create("Ship");
  Object& boatship = world.create("SecondShip");
  Object& map = world.create("Map");
  Object& ani = world.create("HandOver");
  Object& came = world.create("DeckCamera");
  Object& cam1 = world.create("VesselCamera");
  Object& cam2 = world.create("FirstShipCamera");
  Object& fade = world.create("Fade");
  Object& bar = world.create("HealthBar");
  game::controlshide& hide;

  explicit ShipLevel(int level) : hide(world.create("GamePlay").add<game::controlshide>()) {
    gm.i_CurrentLevel = level;
    ship.add<RigidBody>();
    ship.add<BoxCollider>();
    map.add<MiniMap>();
    cam1.add<CarCamera>();
    fade.add<Image>();
    fade.set_active(false);
    boatship.set_active(false);
    ani.set_active(false);
    hide.ship = ship;
    hide.boatship = boatship;
    hide.map = map;
    hide.ani = ani;
    hide.came = came;
    hide.cam1 = cam1;
    hide.cam2 = cam2;
    hide.fadeImg = fade;
    hide.playerbar = bar;
    for (int n = 0; n < 4; ++n)
      hide.controls.push_back(world.create("Control" + std::to_string(n)));
    for (int n = 0; n < 2; ++n) hide.fies.push_back(hidden("Effect" + std::to_string(n)));
    for (int n = 0; n < 6; ++n) hide.arr.push_back(hidden("Arrow" + std::to_string(n)));
    hide.arr[0]->add<MapIcon>();
    hide.ships.push_back(world.create("FirstShipModel"));
    world.step(kFrame);
  }
  Object& hidden(const std::string& name) {
    Object& o = world.create(name);
    o.set_active(false);
    return o;
  }
  void run(float seconds) {
    for (int i = static_cast<int>(std::lround(seconds / kFrame)); i > 0; --i) world.step(kFrame);
  }
  float alpha() { return fade.get<Image>()->color.a; }
};

}  // namespace

// Follows one hand-over along its timeline: a wait of 1 s, the fade to black, 1 s held, the fade
// back, then 4 s of animation. The runs add up, so changing one moves the point at which the later
// checks look.
TEST(HandOver, LevelTwoFadesSwapsTheVesselAnimatesAndReturnsTheControls) {
  ShipLevel l(2);
  l.hide.shipcontrols();
  EXPECT_EQ(l.hide.controls[2]->transform().local_scale().x, 0);
  EXPECT_TRUE(l.ship.get<RigidBody>()->kinematic());

  l.hide.fire();
  l.world.step(kFrame);
  EXPECT_TRUE(l.hide.fies[1]->active_self());
  EXPECT_TRUE(l.hide.ships[0]->active_self());
  l.run(1);  // fad
  EXPECT_FALSE(l.hide.ships[0]->active_self());
  EXPECT_TRUE(l.fade.active_self());
  EXPECT_TRUE(l.world.service<AudioPause>().paused());
  l.hide.fire();  // a second request does not start it again
  // At 0.02 s a frame a wait of 0.15 s takes 8 frames, so ten steps need about 1.6 s and not 1.5;
  // 1.7 s leaves a little room and still ends before the 1 s hold is over.
  l.run(1.7f);    // ten steps of 0.15 s (each waits from the frame it starts in)
  EXPECT_GE(l.alpha(), 1 - 1e-4f);
  EXPECT_TRUE(l.came.active_self());
  l.run(1);  // held black, then the first vessel goes
  EXPECT_FALSE(l.came.active_self());
  EXPECT_FALSE(l.ship.active_self());
  l.run(1.3f);  // back in, ten steps of 0.1 s
  EXPECT_FALSE(l.fade.active_self());
  EXPECT_TRUE(l.ani.active_self());
  // The first vessel is already hidden, but cars stays 0 until the animation has ended. Code that
  // reads cars during the animation still sees the first vessel.
  EXPECT_EQ(l.gm.cars, 0);

  l.run(4);  // the animation's length
  EXPECT_FALSE(l.ani.active_self());
  EXPECT_EQ(l.gm.cars, 1);
  EXPECT_EQ(l.gm.i, 1);
  EXPECT_TRUE(l.boatship.active_self());
  // The map and the camera must be pointed at the second vessel, since the first one is inactive
  // by now.
  EXPECT_EQ(l.map.get<MiniMap>()->target.get(), &l.boatship);
  EXPECT_EQ(l.cam1.get<CarCamera>()->target.get(), &l.boatship);
  EXPECT_FALSE(l.cam2.active_self());
  EXPECT_TRUE(l.map.active_self());
  EXPECT_EQ(l.hide.controls[0]->transform().local_scale().x, 1);
  EXPECT_EQ(l.hide.controls[3]->transform().local_scale().x, 2);
  EXPECT_TRUE(l.hide.arr[1]->active_self());
  EXPECT_TRUE(l.hide.arr[2]->active_self());
  EXPECT_FALSE(l.hide.arr[3]->active_self());
  EXPECT_TRUE(l.world.service<AudioPause>().paused());  // stays paused after level 2's

  l.run(10);  // it ran once
  EXPECT_EQ(l.gm.FadeProcess, true);
  EXPECT_FALSE(l.ani.active_self());
}

TEST(HandOver, LevelOneShowsItsEffectWithoutAHandOver) {
  ShipLevel l(1);
  l.hide.fire();
  // 12 s is longer than level 2's whole sequence of about 9 s, so a hand-over started by mistake
  // would have set cars to 1 by the check below.
  l.run(12);
  EXPECT_TRUE(l.hide.fies[0]->active_self());
  EXPECT_FALSE(l.hide.fies[1]->active_self());
  EXPECT_FALSE(l.fade.active_self());
  EXPECT_EQ(l.gm.cars, 0);
}

// Level 2 is the counterexample that keeps its health bar. Each of the six combinations builds a
// new ShipLevel, because a hide step leaves objects inactive.
TEST(HandOver, BothHideStepsHideTheHealthBarOnlyOnLevelsSevenAndTen) {
  for (int level : {2, 7, 10}) {
    for (bool cannon : {false, true}) {
      SCOPED_TRACE(testing::Message() << "level " << level << (cannon ? " cannon" : " ship"));
      ShipLevel l(level);
      if (cannon)
        l.hide.toopcontrol();
      else
        l.hide.shipcontrols();
      EXPECT_EQ(l.bar.active_self(), level == 2);
      EXPECT_FALSE(l.cam2.active_self());
      EXPECT_FALSE(l.map.active_self());
      // shipcontrols leaves the map icon visible and toopcontrol hides it, the one difference
      // between the two steps checked here.
      EXPECT_EQ(l.hide.arr[0]->get<MapIcon>()->visible, !cannon);
    }
  }
}

// Level 11's hand-over starts from a scene event: its end shows the level's own three arrows
// and gives the sound back, where level 2's keeps it paused.
TEST(HandOver, LevelElevensEndingShowsItsArrowsAndResumesTheSound) {
  ShipLevel l(11);
  l.hide.fire();  // no hand-over of its own on level 11
  l.run(3);
  EXPECT_FALSE(l.fade.active_self());
  l.hide.fad();
  l.run(1.7f + 1 + 1.3f);
  EXPECT_TRUE(l.world.service<AudioPause>().paused());
  EXPECT_TRUE(l.ani.active_self());
  l.run(4);
  EXPECT_EQ(l.gm.cars, 1);
  EXPECT_TRUE(l.boatship.active_self());
  for (int n = 1; n < 6; ++n) EXPECT_EQ(l.hide.arr[n]->active_self(), n >= 3) << "arrow " << n;
  EXPECT_FALSE(l.world.service<AudioPause>().paused());
}
