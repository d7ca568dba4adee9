/*
 * Turns contacts and trigger entries into level events by comparing tags: losses, lost lives,
 * walls released to physics, pushes, floating, ramming and coupling. The behaviours meet through
 * GameManager, where popcheck keeps one loss or lost life from being counted twice and the
 * counters a, b, c and enemy add up hits across objects. Losses end in show_game_over, in several
 * places only after blocking(gm) has been asked. Where an effect needs time, the handler does the
 * first half and queues the behaviour's wait() with invoke for the rest. The reflect functions
 * register the fields and declare the tags, references and components that the handlers look up.
 */
#include "objectives/Hazards.h"

#include <cmath>
#include <string>

#include "objectives/Headings.h"
#include "objectives/LevelLoss.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/lighting.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicles/car_camera.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Hud.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// Indices into a behaviour's controls list. The array's size is also the list length that reflect
// asks for, so adding an index here raises that demand from four to five.
constexpr int kControls[] = {0, 1, 2, 3};
// The vehicle's scripts meet their hazards on the levels whose courses carry them: road edges,
// pushes and slow motion on level 1, the zero-gravity zones on level 2, the two enemies to ram
// on level 6 (on levels 8 and 10 the enemy cars are the enemy health's, and the count it keeps
// opens their parking spots), the trailer's hitch on level 9 and the fire pit on level 12.
constexpr int kRoadEdgeLevel = 1;
constexpr int kCouplingLevel = 9;
constexpr int kFireLevel = 12;
constexpr int kZeroGravityLevel = 2;
// Serves only as the first level for the enemy tags in smash::reflect. The levels on which a goal
// opens are the cases of the switch in smash::on_collision_enter.
constexpr int kSmashLevel = 6;

void stop_sound(const platform::ObjRef& holder, const platform::Component& owner,
                std::string_view what) {
  if (auto sound = platform::require_component<platform::AudioSource>(
          platform::require(holder, owner, what), "AudioSource"))
    sound->stop();
}

platform::RigidBody* body_of(const platform::ObjRef& holder, const platform::Component& owner,
                             std::string_view what) {
  return platform::require_component<platform::RigidBody>(platform::require(holder, owner, what),
                                                          "RigidBody");
}

// The body of what the script collided with: the one the contact reported, else the object's.
platform::RigidBody* body_of(const platform::Collision& other) {
  if (other.rigid_body) return other.rigid_body;
  return platform::require_component<platform::RigidBody>(other.object, "RigidBody");
}

}  // namespace

// ---- gameover ----

void gameover::on_collision_enter(const platform::Collision& other) {
  GameManager& gm = GameManager::Instance(world());
  // The search accepts any tag that contains "Projectile", not just an exact match. The falling
  // flag is set before blocking(gm) is asked, so it stays set when the dialog is held back;
  // popcheck is then still 0 and a later hit tries again.
  if (other.tag().find("Projectile") != std::string::npos && gm.popcheck == 0) {
    gm.falling = true;
    if (!blocking(gm)) {
      gm.popcheck = 1;
      gm.gameover = true;
      stop_timer_sound();
      show_game_over(world());
    }
  }
  // A rider's head ends the level on any contact.
  if (object().tag() == "Head" && gm.popcheck == 0) {
    // The tag tested here is this object's own, not that of the thing it hit. If the projectile
    // branch above has just ended the level, popcheck is already 1 and this branch is skipped, so
    // one contact opens one dialog.
    gm.falling = true;
    if (!blocking(gm)) {
      gm.popcheck = 1;
      gm.gameover = true;
      platform::set_button_enabled(find("PauseBtn"), false);
      show_game_over(world());
    }
  }
}

void gameover::on_trigger_enter(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  if (other.object().tag() != "road" || gm.popcheck != 0) return;
  // Set before the life is counted, so further road contacts are ignored while it stays 1. This
  // class doesn't set it back to 0; the next life can be lost only after other code has done so.
  gm.popcheck = 1;
  // Starting with 3 lives, the first counted contact leaves 2 and the second leaves 1, both
  // drawing attention to the reset button. The third finds 1 and loses the level through wait(),
  // without lowering the count to 0. Other values change nothing here.
  switch (gm.lives) {
    case 3:
    case 2:
      pulse_reset_button();
      gm.lives -= 1;
      break;
    case 1:
      wait();
      break;
    default:
      break;
  }
}

void gameover::pulse_reset_button() {
  Object* button = platform::require(refres, *this, "refres");
  if (!button) return;
  enable_script(button, "ScaleBtnEffect", true);
  world().service<platform::Tweens>().resume(*button);
}

void gameover::stop_timer_sound() {
  stop_sound(timer, *this, "timer");
}

// Hides the HUD first and asks blocking(gm) afterwards. When that holds the dialog back, the
// controls, clock and pause button are still hidden and gameover is still set, so whatever blocks
// must be able to carry on without them.
void gameover::wait() {
  GameManager& gm = GameManager::Instance(world());
  gm.gameover = true;
  stop_timer_sound();
  platform::activate(cambtn, false, *this, "cambtn");
  platform::activate(refres, false, *this, "refres");
  platform::set_scale(controls, kControls, 0, *this, "controls");
  set_clock_and_pause_visible(world(), false);
  if (blocking(gm)) return;
  gm.popcheck = 1;
  gm.gameover = true;
  show_game_over(world());
}

// Opens the dialog directly: unlike wait(), it neither asks blocking(gm) nor touches popcheck or
// gameover.
void gameover::fire() {
  show_game_over(world());
}

void gameover::reflect(platform::TypeBuilder<gameover>& t) {
  t.RL_FIELD(controls)
      .RL_FIELD(crashed)
      .RL_FIELD(timer)
      .RL_FIELD(cambtn)
      .RL_FIELD(refres)
      .RL_FIELD(cam1)
      .RL_FIELD(lives)
      .RL_OP(wait)
      .RL_OP(fire);
  // The controls list needs an entry for each index in kControls, because wait() scales entries 0
  // to 3.
  t.compares_tag("road", {.from_level = kRoadEdgeLevel})
      .needs_ref(RL_MEMBER_(timer), {.component = "AudioSource"})
      .needs_ref(RL_MEMBER_(refres), {.component = "ScaleBtnEffect"})
      .needs_ref(RL_MEMBER_(cambtn))
      .needs_list(RL_MEMBER_(controls), std::size(kControls));
  needs_clock_and_pause(t);
  needs_level_controller(t);
}
RUSHLINE_REGISTER(gameover)

// ---- gameoverTrigger, terrainGameOver ----

void gameoverTrigger::on_collision_enter(const platform::Collision& other) {
  if (other.tag() == "TrafficCar") show_game_over(world());
}

void gameoverTrigger::reflect(platform::TypeBuilder<gameoverTrigger>& t) {
  t.compares_tag("TrafficCar", {.from_level = kRoadEdgeLevel});
  needs_level_controller(t);
}
RUSHLINE_REGISTER(gameoverTrigger)

void terrainGameOver::reflect(platform::TypeBuilder<terrainGameOver>&) {}
RUSHLINE_REGISTER(terrainGameOver)

// ---- explor ----

namespace {

// Here a is the number of "wall1" hits including the current one. On level 15 the first two hits
// release nothing and the third does; a fourth no longer matches, as the test is for equality.
// Level 11 is left out and gets its release from wall1_opens instead.
bool wall1_falls(int level, int a) {
  return (level >= 1 && level <= 10) || (level >= 12 && level <= 14) || (level == 15 && a == 3);
}

// The levels where a "wall1" hit also sets the wall pieces free.
bool wall1_opens(int level) {
  // This list overlaps wall1_falls without matching it. Levels 5, 6, 8, 10, 12 and 13 release the
  // wall but leave gm.explor alone, while level 11 appears only here. A change to one function
  // therefore needs a look at the other.
  switch (level) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 9:
    case 11:
    case 14:
      return true;
    default:
      return false;
  }
}

}  // namespace

void explor::explode(Vec3 at) {
  Object* effect = platform::require(projectile, *this, "projectile");
  if (!effect) return;
  // The effect is a copy of the template, switched on explicitly in case the template is kept
  // inactive. Only the copy is passed to destroy, so the template remains for the next hit.
  Object& copy = world().instantiate(*effect, at, object().transform().local_rotation());
  copy.set_active(true);
  world().destroy(copy, 1);
}

void explor::on_collision_enter(const platform::Collision& other) {
  GameManager& gm = GameManager::Instance(world());
  const std::string& tag = other.tag();
  const int level = gm.i_CurrentLevel;
  Object* wall = other.object;
  auto release = [&] { platform::set_kinematic(wall, false); };
  // Blasts appear at the centre of the wall that was hit, or at the projectile when the contact
  // names no object. A plain "wall" ignores this and explodes at the projectile, with nothing
  // counted or released.
  const Vec3 at = wall ? wall->transform().position() : object().transform().position();
  if (tag == "wall") {
    explode(object().transform().position());
  } else if (tag == "wall1") {
    // Counted before the tests below, which expect the current hit to be included. On levels found
    // in both helper functions release() runs twice, and the second call just sets the same
    // kinematic state again.
    gm.a += 1;
    gm.count = 1;
    if (level == 3)
      if (auto sound =
              platform::require_component<platform::AudioSource>(find("Wall"), "AudioSource"))
        sound->play();
    if (wall1_falls(level, gm.a)) release();
    if (wall1_opens(level)) {
      gm.explor = true;
      release();
    }
    explode(at);
  } else if (tag == "wall2") {
    i += 1;
    // The value of count tells which kind of wall was hit last: 1 for "wall1", 2 for "wall2" and 3
    // for "wall4". The last two are released on the first hit at any level.
    gm.count = 2;
    gm.explor = true;
    release();
    explode(at);
  } else if (tag == "wall3") {
    gm.b += 1;
    // From level 11 on, the object hit by the third "wall3" contact is released. The count is kept
    // in GameManager, so hits on different "wall3" objects add up, and only the one struck third
    // comes free. "wall5" works the same way with c from level 14.
    if (level >= 11 && gm.b == 3) release();
    explode(at);
  } else if (tag == "wall4") {
    i += 1;
    gm.explor = true;
    release();
    gm.count = 3;
    explode(at);
  } else if (tag == "wall5") {
    gm.c += 1;
    if (level >= 14 && gm.c == 3) release();
    explode(at);
  }
}

void explor::reflect(platform::TypeBuilder<explor>& t) {
  t.RL_FIELD(projectile).RL_STATE(i);
  for (const char* tag : {"wall", "wall1", "wall2", "wall3", "wall4", "wall5"}) t.compares_tag(tag);
  // The sound on the object named "Wall" is played on level 3 alone, hence the starting level.
  t.needs_name("Wall", {.component = "AudioSource", .from_level = 3})
      .needs_ref(RL_MEMBER_(projectile));
}
RUSHLINE_REGISTER(explor)

// ---- force ----

bool force::near_quarter_turn(float heading) {
  // North needs two windows because headings wrap at 360: 355 is caught by the last and 5 by the
  // first. A heading of 45 falls in none.
  constexpr float kWindows[][2] = {{0, 10}, {80, 100}, {170, 190}, {260, 280}, {350, 360}};
  for (const auto& [from, to] : kWindows)
    if (heading_within(heading, from, to)) return true;
  return false;
}

void force::start() {
  speed = 100;
}

void force::on_collision_enter(const platform::Collision& other) {
  if (other.tag() != "force") return;
  if (auto body = platform::require_component<platform::RigidBody>(&object(), "RigidBody"))
    body->add_force(object().transform().right() * 40000.0f);
}

void force::on_trigger_enter(platform::Collider& other) {
  const std::string& tag = other.object().tag();
  if (tag == "force") {
    // fmod keeps the sign of its input, so a negative yaw has to be lifted into 0 to 360 before
    // the windows are tested. A yaw of -85 becomes 275, lies between 260 and 280, and gets the
    // push; without the shift it would match nothing.
    float heading = std::fmod(object().transform().euler_angles().y, 360.0f);
    if (heading < 0) heading += 360;
    if (!near_quarter_turn(heading)) return;
    if (auto body = platform::require_component<platform::RigidBody>(&object(), "RigidBody"))
      body->add_force(object().transform().forward() * 800000.0f);
  } else if (tag == "slow") {
    world().time().set_scale(0.1f);
    invoke(&force::wait, 0.35f);
  }
}

void force::wait() {
  // Normal speed returns on every level, before the level test, since the slow zone isn't limited
  // to level 1; only the straightening below is.
  world().time().set_scale(1);
  if (GameManager::Instance(world()).i_CurrentLevel != 1) return;
  // The yaw is the rotation quaternion's y component read as degrees: nearly facing 0.
  auto& t = object().transform();
  // A unit quaternion's y lies between -1 and 1, so the new yaw is at most one degree from 0. A
  // vehicle turned by 90 degrees has y of about 0.71 and ends at 0.71 degrees, with pitch and roll
  // cleared.
  t.set_local_euler_angles({0, t.local_rotation().y, 0});
}

void force::reflect(platform::TypeBuilder<force>& t) {
  t.RL_STATE(speed).RL_OP(wait);
  t.compares_tag("force", {.from_level = kRoadEdgeLevel})
      .compares_tag("slow", {.from_level = kRoadEdgeLevel});
}
RUSHLINE_REGISTER(force)

// ---- freez ----

void freez::start() {
  i = 0.25f;
}

// Entry half of a zone, undone by land(). Trigger "force" pairs with "force1" for coll and use
// entry 0, "force2" with "force3" for coll2 and entry 1; a new zone needs both halves with the
// same index.
void freez::float_and_spin(const platform::ObjRef& zone, const char* what, int shown) {
  if (auto body = body_of(player, *this, "player")) {
    body->use_gravity = false;
    platform::activate(zone, true, *this, what);
    body->angular_drag = 0.05f;
    // The axis is this object's forward direction, though the torque acts on the player's body.
    // Scaled by frame time, a step of 0.02 s gives 300.
    body->add_torque(object().transform().forward() * (15000.0f * world().time().delta()));
  }
  platform::activate(camer, true, *this, "camer");
  platform::set_active(platform::require(use, shown, *this, "use"), true);
}

void freez::land(const platform::ObjRef& a, const char* a_name, const platform::ObjRef& b,
                 const char* b_name, int hidden) {
  platform::activate(a, false, *this, a_name);
  platform::activate(b, false, *this, b_name);
  if (auto body = body_of(player, *this, "player")) {
    // Mass is set to a fixed 1000 rather than restored from a saved value, so a vehicle with
    // another mass leaves the zone with this one. The angular drag set on entry is left as it is.
    body->mass = 1000;
    body->use_gravity = true;
    body->clear_constraints();
  }
  platform::activate(camer, false, *this, "camer");
  platform::set_active(platform::require(use, hidden, *this, "use"), false);
}

void freez::on_trigger_enter(platform::Collider& other) {
  const std::string& tag = other.object().tag();
  if (tag == "force") {
    float_and_spin(coll, "coll", 0);
  } else if (tag == "force2") {
    float_and_spin(coll2, "coll2", 1);
  } else if (tag == "force1") {
    land(coll1, "coll1", coll, "coll", 0);
  } else if (tag == "force3") {
    GameManager::Instance(world()).down = true;
    land(coll3, "coll3", coll2, "coll2", 1);
  }
}

void freez::wait() {
  platform::activate(camer, false, *this, "camer");
}

void freez::reflect(platform::TypeBuilder<freez>& t) {
  t.RL_FIELD(player)
      .RL_FIELD(camer)
      .RL_FIELD(coll)
      .RL_FIELD(coll1)
      .RL_FIELD(coll2)
      .RL_FIELD(coll3)
      .RL_FIELD(use)
      .RL_STATE(check)
      .RL_STATE(i)
      .RL_OP(wait);
  for (const char* tag : {"force", "force1", "force2", "force3"})
    t.compares_tag(tag, {.from_level = kZeroGravityLevel});
  t.needs_ref(RL_MEMBER_(player), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(camer))
      .needs_list(RL_MEMBER_(use), 2);
}
RUSHLINE_REGISTER(freez)

// ---- fires ----

void fires::start() {
  check = false;
  check1 = false;
}

void fires::update() {
  // If both flags are set, the first fire wins and the second isn't switched on.
  if (check)
    platform::set_active(platform::require(fir, 0, *this, "fir"), true);
  else if (check1)
    platform::set_active(platform::require(fir, 1, *this, "fir"), true);
}

void fires::on_trigger_enter(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  if (other.object().tag() != "fire" || gm.popcheck != 0) return;
  // The indicate value picks which fire is lit. With any value other than 1 or 2 no fire shows,
  // but the level is still lost.
  if (gm.indicate == 1)
    check = true;
  else if (gm.indicate == 2)
    check1 = true;
  set_clock_and_pause_visible(world(), false);
  stop_sound(timer, *this, "timer");
  for (int index : kControls)
    if (Object* control = platform::require(controls, index, *this, "controls")) {
      control->transform().set_local_scale({0, 0, 0});
      platform::set_button_enabled(control, false);
    }
  gm.timer += 7;
  invoke(&fires::wait, 5);
}

void fires::wait() {
  GameManager& gm = GameManager::Instance(world());
  // Asked when the delay ends, not on entering the fire, so whatever has begun to block during
  // those 5 seconds still holds the dialog back. popcheck is also claimed only here.
  if (blocking(gm)) return;
  gm.popcheck = 1;
  gm.gameover = true;
  show_game_over(world());
}

void fires::reflect(platform::TypeBuilder<fires>& t) {
  t.RL_FIELD(fir).RL_FIELD(controls).RL_FIELD(timer).RL_STATE(check).RL_STATE(check1).RL_OP(wait);
  // Two fir entries are needed because update() picks entry 0 or 1.
  t.compares_tag("fire", {.from_level = kFireLevel})
      .needs_list(RL_MEMBER_(fir), 2)
      .needs_list(RL_MEMBER_(controls), std::size(kControls))
      .needs_ref(RL_MEMBER_(timer), {.component = "AudioSource"});
  needs_clock_and_pause(t);
  needs_level_controller(t);
}
RUSHLINE_REGISTER(fires)

// ---- smash ----

void smash::start() {
  check = false;
  check1 = false;
}

void smash::ram(const platform::ObjRef& fill_ref, const char* fill_name, bool& counted,
                const platform::ObjRef& enemy, const char* enemy_name) {
  platform::Image* fill = fill_image(fill_ref, *this, fill_name);
  if (!fill) return;
  // A full bar of 1 goes to 0.66, then 0.32, and the third hit would take it to -0.02. The test
  // for exactly 0 below therefore relies on the image limiting its fill amount at 0.
  fill->set_fill_amount(fill->fill_amount() - 0.34f);
  if (fill->fill_amount() != 0 || counted) return;
  GameManager::Instance(world()).enemy += 1;
  // Bound to check or check1 by the caller, so each enemy adds to the shared count once at most.
  counted = true;
  if (Object* gone = platform::require(enemy, *this, enemy_name)) world().destroy(*gone);
}

void smash::on_collision_enter(const platform::Collision& other) {
  const std::string& tag = other.tag();
  if (tag == "enemy")
    ram(en, "en", check, car, "car");
  else if (tag == "enemy1")
    ram(en1, "en1", check1, car1, "car1");
  const GameManager& gm = GameManager::Instance(world());
  // Tested on every collision, whatever was hit, so a count that reached 2 elsewhere also opens
  // the goal at the vehicle's next contact. The test is for exactly 2.
  if (gm.enemy != 2) return;
  switch (gm.i_CurrentLevel) {
    case 6:
      enable_script(platform::require(point, *this, "point"), "checkDistance", true);
      break;
    case 8:
      enable_script(platform::require(point1, *this, "point1"), "checkDistance", true);
      break;
    case 10:
      enable_script(platform::require(point2, *this, "point2"), "checkDistance", true);
      break;
    default:
      break;
  }
}

void smash::reflect(platform::TypeBuilder<smash>& t) {
  t.RL_FIELD(en)
      .RL_FIELD(en1)
      .RL_FIELD(car)
      .RL_FIELD(car1)
      .RL_FIELD(point)
      .RL_FIELD(point1)
      .RL_FIELD(point2)
      .RL_STATE(check)
      .RL_STATE(check1);
  t.compares_tag("enemy", {.from_level = kSmashLevel})
      .compares_tag("enemy1", {.from_level = kSmashLevel})
      .needs_ref(RL_MEMBER_(en), {.component = "Image"})
      .needs_ref(RL_MEMBER_(en1), {.component = "Image"})
      .needs_ref(RL_MEMBER_(car))
      .needs_ref(RL_MEMBER_(car1))
      .needs_ref(RL_MEMBER_(point), {.component = "checkDistance"})
      .needs_ref(RL_MEMBER_(point1), {.component = "checkDistance"})
      .needs_ref(RL_MEMBER_(point2), {.component = "checkDistance"});
}
RUSHLINE_REGISTER(smash)

// ---- MineBomb ----

platform::Routine MineBomb::Blink() {
  for (;;) {
    // Waiting comes first, so the light keeps its initial state for a second; a full on-and-off
    // cycle takes two. The light is looked up again on each round, and a round without one is
    // simply skipped.
    co_await platform::seconds(1);
    if (auto light = platform::require_component<platform::Light>(
            platform::require(_light, *this, "_light"), "Light"))
      light->set_enabled(!light->enabled());
  }
}

void MineBomb::reflect(platform::TypeBuilder<MineBomb>& t) {
  t.RL_FIELD(ui).RL_FIELD(_light).RL_FIELD(Explosion).RL_OP(Blink);
  t.needs_ref(RL_MEMBER_(_light), {.component = "Light"});
}
RUSHLINE_REGISTER(MineBomb)

// ---- Bridg ----

void Bridg::start() {
  // Child order is the order of falling, so rearranging the bridge's children changes which part
  // drops first.
  for (std::size_t n = 0; n < object().child_count(); ++n)
    if (Object* part = object().child(n)) BrigdePart.emplace_back(part);
}

void Bridg::on_trigger_enter(platform::Collider& other) {
  if (other.object().tag() == "myCar") start_routine(DestroyBridge());
}

platform::Routine Bridg::DestroyBridge() {
  timer = 0.35f;
  for (;;) {
    if (BrigdePart.empty()) co_return;
    // Held as a copy, not a reference into the list, because it is used again after the wait, when
    // the list may have changed.
    const platform::ObjRef part = BrigdePart.front();
    // Each part starts to fall at once and the next follows 0.35 s later: the first at 0, the
    // second at 0.35, the third at 0.7. Its collider becomes a trigger only after that pause, so
    // it stays solid during the first moments of its drop.
    platform::set_kinematic(part.get(), false);
    co_await platform::seconds(timer);
    if (auto box = platform::require_component<platform::BoxCollider>(part.get(), "BoxCollider"))
      box->set_is_trigger(true);
    if (BrigdePart.size() > 1) BrigdePart.erase(BrigdePart.begin());
  }
}

void Bridg::wait() {
  platform::activate(waring, false, *this, "waring");
}

void Bridg::reflect(platform::TypeBuilder<Bridg>& t) {
  t.RL_FIELD(waring)
      .RL_FIELD(time)
      .RL_STATE(timer)
      .RL_STATE(BrigdePart)
      .RL_OP(DestroyBridge)
      .RL_OP(wait);
  t.compares_tag("myCar").needs_ref(RL_MEMBER_(waring));
}
RUSHLINE_REGISTER(Bridg)

// ---- attack ----

void attack::start() {
  check = false;
  speed = 3;
}

void attack::fixed_update() {
  if (check) return;
  auto& t = object().transform();
  // Moves along the current facing before turning to the target, so each step follows the
  // direction found in the step before. At speed 3 and a step of 0.02 s that is 0.06 units.
  t.set_position(t.position() + t.forward() * (speed * world().time().delta()));
  if (Object* target = platform::require(Target, *this, "Target"))
    t.look_at(target->transform().position());
}

void attack::on_collision_enter(const platform::Collision& other) {
  if (other.tag() != "myCar") return;
  if (auto body = body_of(other)) body->set_kinematic(true);
  // Stops fixed_update(), so the creature neither moves nor turns while the attack clip plays and
  // wait() is pending.
  check = true;
  if (auto clip = platform::require_component<platform::Animation>(&object(), "Animation"))
    clip->play("Attack");
  speed = 0;
  invoke(&attack::wait, 1);
}

void attack::wait() {
  GameManager& gm = GameManager::Instance(world());
  if (blocking(gm)) return;
  gm.falling = true;
  gm.gameover = true;
  platform::set_button_enabled(find("PauseBtn"), false);
  show_game_over(world());
}

void attack::reflect(platform::TypeBuilder<attack>& t) {
  t.RL_FIELD(Target).RL_FIELD(speed).RL_FIELD(zDist).RL_STATE(check).RL_OP(wait);
  t.compares_tag("myCar")
      .needs_ref(RL_MEMBER_(Target))
      .needs_name("PauseBtn", {.component = "Button"});
  needs_level_controller(t);
}
RUSHLINE_REGISTER(attack)

// ---- jointed ----

void jointed::on_trigger_stay(platform::Collider& other) {
  if (other.object().tag() != "joint") return;
  GameManager::Instance(world()).i = 3;
  platform::activate(indicate, false, *this, "indicate");
  // The body is held still while cameras, objects and brake controls are exchanged; wait() lets it
  // go a second later. Without that call the vehicle would stay frozen.
  if (auto body = body_of(player, *this, "player")) body->set_kinematic(true);
  platform::activate(cam1, false, *this, "cam1");
  platform::activate(plane, false, *this, "plane");
  platform::activate(coll, false, *this, "coll");
  platform::activate(plan1, true, *this, "plan1");
  // The two brake controls are swapped by scale, not by activation, so both objects stay active.
  platform::set_scale(brake, 0, *this, "brake");
  platform::set_scale(brake1, 0.8f, *this, "brake1");
  if (auto follow = platform::require_component<platform::CarCamera>(
          platform::require(cam, *this, "cam"), "CarCamera")) {
    follow->distance = 25;
    follow->height = 9;
  }
  invoke(&jointed::wait, 1);
}

void jointed::wait() {
  platform::activate(map, true, *this, "map");
  platform::activate(mapioc, true, *this, "mapioc");
  if (auto body = body_of(player, *this, "player")) body->set_kinematic(false);
}

void jointed::reflect(platform::TypeBuilder<jointed>& t) {
  t.RL_FIELD(player)
      .RL_FIELD(plane)
      .RL_FIELD(plan1)
      .RL_FIELD(coll)
      .RL_FIELD(map)
      .RL_FIELD(mapioc)
      .RL_FIELD(indicate)
      .RL_FIELD(cam1)
      .RL_FIELD(cam)
      .RL_FIELD(brake)
      .RL_FIELD(brake1)
      .RL_OP(wait);
  t.compares_tag("joint", {.from_level = kCouplingLevel})
      .needs_ref(RL_MEMBER_(player), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(cam), {.component = "CarCamera"});
}
RUSHLINE_REGISTER(jointed)

}  // namespace game
