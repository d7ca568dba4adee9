// The player's vehicle by level: only the level's vehicle stays active, the truck-like default
// serves every level no other vehicle claims, and the level controller's body, the following
// camera and the map follow the chosen one.

#include "flow/PlayerVehicle.h"

#include <gtest/gtest.h>

#include "flow/GameController.h"
#include "platform/log.h"
#include "platform/minimap.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace {

using platform::Object;

// A small scene with three vehicles to choose from and everything that has to follow the choice.
// Members initialise in declaration order, so world comes first and root before the variants,
// because variant() parents each new object to root.
struct Garage {
  platform::World world;
  Object& root = world.create("PlayerVehicle");
  // An empty level list makes the truck the default; the boat and the bike claim levels by number.
  Object& truck = variant("Truck", {});
  Object& boat = variant("Boat", {2, 7});
  Object& bike = variant("Bike", {13});
  Object& trailer = world.create("Trailer");  // a child that is no vehicle is left alone
  platform::CarCamera& camera = world.create("Camera").add<platform::CarCamera>();
  platform::MiniMap& map = world.create("Map").add<platform::MiniMap>();
  game::GameController& controller = world.create("GamePlay").add<game::GameController>();

  Object& variant(const char* name, std::vector<int> levels) {
    Object& o = world.create(name);
    o.set_parent(&root);
    o.add<game::VehicleVariant>().levels = std::move(levels);
    return o;
  }
  // Wires the selector and calls SelectVehicle directly, so the result is there without stepping
  // the world. The references have to be set before that call, since the selection passes the
  // chosen vehicle on to them.
  game::PlayerVehicle& select(int level) {
    trailer.set_parent(&root);
    game::GameManager::Instance(world).i_CurrentLevel = level;
    auto& selector = root.add<game::PlayerVehicle>();
    selector.controller = controller.object();
    selector.cameras = {camera.object()};
    selector.map = map.object();
    selector.SelectVehicle(level);
    return selector;
  }
};

TEST(PlayerVehicle, OnlyTheLevelsVehicleStaysActiveAndTheRestFollowIt) {
  const struct {
    int level;
    const char* active;
  } cases[] = {{2, "Boat"}, {7, "Boat"}, {13, "Bike"}, {3, "Truck"}, {15, "Truck"}, {0, "Truck"}};
  // A fresh Garage for each level keeps active flags from one selection out of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Garage g;
    game::PlayerVehicle& selector = g.select(c.level);
    for (Object* o : {&g.truck, &g.boat, &g.bike})
      EXPECT_EQ(o->active_self(), o->name() == c.active) << o->name();
    EXPECT_TRUE(g.trailer.active_self());
    Object* chosen = g.world.find(c.active);
    EXPECT_EQ(selector.current.get(), chosen);
    EXPECT_EQ(g.controller.position.get(), chosen);
    EXPECT_EQ(g.camera.target.get(), chosen);
    EXPECT_EQ(g.map.target.get(), chosen);
  }
}

TEST(PlayerVehicle, ALevelNoVehicleServesLeavesThemAllOffWithAWarning) {
  Garage g;
  // With a list of its own the truck is no longer the default, so level 5 matches none of {1}, {2,
  // 7} and {13}.
  g.truck.get<game::VehicleVariant>()->levels = {1};
  std::vector<std::string> warnings;
  platform::log::set_sink(
      [&](platform::log::Level, std::string_view w) { warnings.emplace_back(w); });
  game::PlayerVehicle& selector = g.select(5);
  // The sink holds a reference to the local warnings vector, so it is replaced before the
  // assertions, one of which can return early.
  platform::log::set_sink({});
  for (Object* o : {&g.truck, &g.boat, &g.bike}) EXPECT_FALSE(o->active_self()) << o->name();
  EXPECT_EQ(selector.current.get(), nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("no vehicle for level 5"), std::string::npos) << warnings[0];
}

}  // namespace
