/*
 * Handles the impact of a projectile: the object destroys itself on a known tag and turns the hit
 * into damage, a sinking ship or a win. The tag chooses the hull, and the level and `gm.i` choose
 * what the hit does. On levels 7 and 10 damage is sent by name to the ship's `shiphealth`, whose
 * bar is then read back; an empty one raises `gm.enemy`, and `shiphealth` finishes the sinking and
 * tests for the win after a delay.
 */
#include "objectives/LevelComplete.h"

#include "platform/physics.h"
#include "platform/reflection.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/vehicles/car_ai_driver.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

using platform::Object;

namespace {

constexpr const char* kFirstShip = "passangership1";
constexpr const char* kSecondShip = "passangership2";
constexpr float kFirstLevelLift = 200000;
constexpr float kSinkLift = 100000;
constexpr float kLevel10SecondLift = 150000;
constexpr float kHitBonus = 5;

bool ship_level(int level) {
  return level == 7 || level == 10;
}

}  // namespace

void LevelComplete::on_collision_enter(const platform::Collision& collision) {
  const std::string& tag = collision.tag();
  if (tag == "Projectile") {
    // The handler still uses world() and `Explosion` after this, so destroy() has to leave the
    // object usable until the callback returns.
    world().destroy(object());
    hit_first_hull(collision);
  } else if (tag == "Projectile1") {
    world().destroy(object());
    hit_second_hull(collision);
  } else if (tag == "water" || tag == "road") {
    world().destroy(object());
  }
}

void LevelComplete::hit_first_hull(const platform::Collision& collision) {
  GameManager& gm = GameManager::Instance(world());
  // On level 2 a single hit wins, with no bar involved.
  if (gm.i_CurrentLevel == 2) {
    lift(collision, kFirstLevelLift);
    sink(collision);
    gm.gamewin = true;
    gm.timer += kHitBonus;
    send_controls(gm.i == 1 ? "shipcontrols" : "toopcontrol");
    send_controls("fire");
    return;
  }
  if (!ship_level(gm.i_CurrentLevel)) return;
  if (gm.i == 1) {
    hide_ship_set();
    return;
  }
  send_ship(kFirstShip, "damagehealth");
  send_ship(kFirstShip, "ok");
  // The damage must be sent before this read. With steps of 0.4 a full bar of 1 survives two hits,
  // at 0.6 and 0.2, and the third falls through to the sinking.
  if (ship_fill(kFirstShip) > 0) return;
  ++gm.enemy;
  lift(collision, kSinkLift);
  sink(collision);
  send_ship(kFirstShip, "ist");
}

void LevelComplete::hit_second_hull(const platform::Collision& collision) {
  GameManager& gm = GameManager::Instance(world());
  if (!ship_level(gm.i_CurrentLevel)) return;
  // Added ahead of the `gm.i` test, so each hit on this hull earns the bonus on ship levels,
  // whether or not it does damage.
  gm.timer += kHitBonus;
  if (gm.i == 1) {
    hide_ship_set();
    return;
  }
  send_ship(kSecondShip, "damagehealth1");
  send_ship(kFirstShip, "ok1");
  if (ship_fill(kSecondShip) > 0) return;
  ++gm.enemy;
  lift(collision, gm.i_CurrentLevel == 7 ? kSinkLift : kLevel10SecondLift);
  sink(collision);
  send_ship(kSecondShip, "second");
}

// Pushing at the contact point instead of the centre of mass also turns the hull. Without a body
// or a contact there is nothing to push.
void LevelComplete::lift(const platform::Collision& collision, float force) {
  if (!collision.rigid_body || collision.contacts.empty()) return;
  collision.rigid_body->add_force_at_position({0, force, 0}, collision.contacts.front().point);
}

void LevelComplete::sink(const platform::Collision& collision) {
  Object* hull = collision.object;
  if (!hull) return;
  // With its box off, the hull gives no more contacts through it.
  if (auto box = platform::require_component<platform::BoxCollider>(hull, "BoxCollider"))
    box->set_enabled(false);
  if (Object* blast = platform::require(Explosion, *this, "Explosion")) {
    const platform::Vec3 at = collision.contacts.empty() ? hull->transform().position()
                                                         : collision.contacts.front().point;
    world().instantiate(*blast, at, platform::Quat{});
  }
  if (auto driver = platform::require_component<platform::CarAIDriver>(hull, "CarAIDriver"))
    driver->set_enabled(false);
  if (auto car = platform::require_component<platform::CarController>(hull, "CarController"))
    car->set_enabled(false);
}

void LevelComplete::hide_ship_set() {
  send_controls("shipcontrols");
  send_controls("fire");
}

void LevelComplete::send_controls(const char* operation) {
  if (Object* controller = find("GamePlay")) controller->send(operation);
}

void LevelComplete::send_ship(const char* ship, const char* operation) {
  if (Object* vessel = find(ship)) vessel->send(operation);
}

// Reads the bar through reflection, so the strings must match the registered type and its `bar`
// field. Anything missing on the way yields 1, a full bar, so a ship whose bar can't be read is
// not counted as sunk.
float LevelComplete::ship_fill(const char* ship) {
  platform::Component* health = platform::require_component(find(ship), "shiphealth");
  if (!health) return 1;
  const platform::FieldInfo* bar = health->type()->field("bar");
  const platform::Value value = bar ? bar->get(*health) : platform::Value{};
  const platform::ObjRef* ref = value.as<platform::ObjRef>();
  auto image = platform::require_component<platform::Image>(ref ? ref->get() : nullptr, "Image");
  return image ? image->fill_amount() : 1;
}

void LevelComplete::reflect(platform::TypeBuilder<LevelComplete>& t) {
  t.RL_FIELD(Explosion);
  t.needs_ref(RL_MEMBER_(Explosion))
      .needs_name("GamePlay", {.from_level = 2})
      .needs_name(kFirstShip, {.component = "shiphealth", .from_level = 7})
      .needs_name(kSecondShip, {.component = "shiphealth", .from_level = 7})
      .needs_name(kFirstShip, {.component = "shiphealth", .from_level = 10})
      .needs_name(kSecondShip, {.component = "shiphealth", .from_level = 10});
}
RUSHLINE_REGISTER(LevelComplete)

}  // namespace game
