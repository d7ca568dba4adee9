/*
 * Turns hits into lost health, and an empty bar into the end of the level or, for enemies, into
 * their removal and the opening of the finish. Collision and trigger callbacks lower a bar, test
 * it for empty and pass the result on through the shared GameManager record, whose `playerhealth`,
 * `popcheck` and `gameover` are written by several of the classes. Work that has to wait goes
 * through bool flags that update() consumes, or through invoke() of a small wait method. Scripts
 * reach one another by name, so the operations registered in reflect() must match the strings that
 * callers pass. One table, looked up by level and enemy number, drives the enemy cars.
 */
#include "objectives/Health.h"

#include <algorithm>
#include <array>
#include <string>

#include "objectives/LevelLoss.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicles/car_controller.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Hud.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// The four on-screen controls that a loss shrinks away.
constexpr int kControls[] = {0, 1, 2, 3};

// A missing controller counts as standing still, so the callers that choose a hit by speed fall to
// their slow value.
float car_speed(const platform::CarController* controller) {
  return controller ? controller->current_speed : 0;
}

}  // namespace

// ---- PlayerHealth ----

float PlayerHealth::damage(float speed, int level) {
  // Level 7 still counts as early, while speed 30 does not yet count as fast: at level 7 a speed
  // of 31 costs 0.2 and a speed of 30 costs 0.1; at level 8 the same two speeds cost 0.125 and
  // 0.0675.
  const bool early = level <= 7;
  if (speed > 30) return early ? 0.2f : 0.125f;
  return early ? 0.1f : 0.0675f;
}

void PlayerHealth::start() {
  barprogress = 1;
  ok = false;
}

platform::CarController* PlayerHealth::aicar_controller() {
  return controller_.require(platform::require(aicar, *this, "aicar"), "CarController");
}

// Rereads the controller instead of trusting the value update() stored, so a hit is priced by the
// speed at the moment of contact. `carspeed` is refreshed on the way.
float PlayerHealth::aicar_speed() {
  carspeed = car_speed(aicar_controller());
  return carspeed;
}

void PlayerHealth::update() {
  auto* controller = aicar_controller();
  carspeed = car_speed(controller);
  // The AI car drives only while it is moving.
  if (controller) controller->set_ai_driver(carspeed > 0);
}

void PlayerHealth::on_trigger_enter(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  if (other.object().tag() == "myCar") {
    gm.barfilling -= damage(aicar_speed(), gm.i_CurrentLevel);
    clip_bar(bar, gm.barfilling, *this, "bar");
  }
  // Tested for whatever collider enters, not just the player's car, because `barfilling` belongs
  // to the shared record. Setting `popcheck` to 1 before the panel is shown keeps later entries
  // with an empty bar from ending the level again while it stays set.
  if (gm.barfilling <= 0 && gm.popcheck == 0 && !blocking(gm)) {
    gm.popcheck = 1;
    gm.gameover = true;
    platform::set_button_enabled(find("PauseBtn"), false);
    show_game_over(world());
  }
}

void PlayerHealth::reflect(platform::TypeBuilder<PlayerHealth>& t) {
  t.RL_FIELD(bar)
      .RL_FIELD(aicar)
      .RL_STATE(carspeed)
      .RL_FIELD(sparks)
      .RL_STATE(barprogress)
      .RL_STATE(ok);
  t.compares_tag("myCar")
      .needs_name("PauseBtn", {.component = "Button"})
      .needs_ref(RL_MEMBER_(bar), {.component = "ClippedSprite"})
      .needs_ref(RL_MEMBER_(aicar), {.component = "CarController"});
  needs_level_controller(t);
}
RUSHLINE_REGISTER(PlayerHealth)

// ---- playerhel ----

void playerhel::on_collision_enter(const platform::Collision& other) {
  if (other.tag() != "mycar") return;
  GameManager& gm = GameManager::Instance(world());
  // The cost is the same at any speed. From 1, six hits leave about 0.1 and the seventh goes below
  // zero, which hands the ending over to the `gameover` script on `car`.
  gm.playerhealth -= 0.15f;
  clip_bar(bar, gm.playerhealth, *this, "bar");
  if (gm.playerhealth <= 0) call_script(platform::require(car, *this, "car"), "gameover", "wait");
}

void playerhel::reflect(platform::TypeBuilder<playerhel>& t) {
  t.RL_FIELD(bar).RL_FIELD(car);
  t.compares_tag("mycar")
      .needs_ref(RL_MEMBER_(bar), {.component = "ClippedSprite"})
      .needs_ref(RL_MEMBER_(car), {.component = "gameover"});
}
RUSHLINE_REGISTER(playerhel)

// ---- damager ----

void damager::start() {
  fir = false;
  jump = false;
  barprogress = 1;
  time = 500;
}

// A quarter is exact in binary floating point, so from 1 the fourth hit lands on exactly 0 and the
// callers' `<= 0` tests need no slack.
void damager::hit() {
  barprogress -= 0.25f;
  clip_bar(bar, barprogress, *this, "bar");
}

void damager::on_collision_enter(const platform::Collision& other) {
  const std::string& tag = other.tag();
  if (tag == "force" || tag == "Head") {
    hit();
  } else if (tag == "down") {
    // Only the spin depends on the rigid body; the hit below counts even when none is found.
    if (auto body = platform::require_component<platform::RigidBody>(&object(), "RigidBody"))
      body->set_angular_velocity({2, 2, 0});
    hit();
  }
  if (barprogress <= 0) end_level(0.5f);
}

void damager::on_trigger_enter(platform::Collider& other) {
  const std::string& tag = other.object().tag();
  auto body = [this] {
    return platform::require_component<platform::RigidBody>(&object(), "RigidBody");
  };
  // A jump costs no health. The push follows the object's own up axis, so a tilted object is also
  // thrown sideways, and `jump` is left for update() to move the lines.
  if (tag == "jump") {
    jump = true;
    if (auto b = body()) {
      b->add_force(object().transform().up() * 100000.0f);
      b->set_angular_velocity({5, 5, 5});
    }
  } else if (tag == "up") {
    if (auto b = body()) b->set_angular_velocity({1, 1, 1});
    hit();
  }
  // The same test as after a collision, but this path also hides `man`, leaves `fir` for update()
  // to switch the fire on, and waits 3 instead of 0.5 before the panel.
  if (barprogress <= 0) {
    platform::activate(man, false, *this, "man");
    fir = true;
    end_level(3);
  }
}

// Splits the ending in two: the controls go and `gameover` is set at once, while `popcheck` and
// the panel are left to wait(), which runs after the delay.
void damager::end_level(float after) {
  GameManager& gm = GameManager::Instance(world());
  hide_controls();
  gm.gameover = true;
  // The seconds that hold the clock off until the loss shows go onto the countdown: the clock's
  // seconds are recomputed from it every frame.
  gm.timer += 3;
  invoke(&damager::wait, after);
}

void damager::hide_controls() {
  platform::activate(bar1, false, *this, "bar1");
  set_clock_and_pause_visible(world(), false);
  platform::set_scale(controls, kControls, 0, *this, "controls");
}

// Asks blocking() only when the delay has run out, since the state of the record may have changed
// after end_level() was called.
void damager::wait() {
  GameManager& gm = GameManager::Instance(world());
  if (blocking(gm)) return;
  gm.popcheck = 1;
  show_game_over(world());
}

// Level 6 moves two parts, because the test for level 10 is separate and its else branch takes
// level 6 as well. With the values for a jump, level 6 sends `line1` to -7.5 and `line` to -7.56,
// level 10 sends only `line2` to 4.5, and other levels send only `line` to -7.56. Heights are
// local to the parent, and `speed` is a pace, not a duration.
void damager::move_lines(float level6_y, float level10_y, float other_y, float delay, float speed) {
  const int level = GameManager::Instance(world()).i_CurrentLevel;
  auto& tweens = world().service<platform::Tweens>();
  auto move = [&](const platform::ObjRef& ref, const char* what, float y) {
    if (Object* part = platform::require(ref, *this, what))
      tweens.move(*part)
          .y(y)
          .local()
          .delay(delay)
          .speed(speed)
          .ease(platform::Ease::linear)
          .start();
  };
  if (level == 6) move(line1, "line1", level6_y);
  if (level == 10)
    move(line2, "line2", level10_y);
  else
    move(line, "line", other_y);
}

void damager::update() {
  if (fir) {
    platform::activate(fire, true, *this, "fire");
    fir = false;
  }
  // Clearing the flag makes one raised `jump` start one move. wait1() follows after 2 and takes
  // the same parts to lower heights at half the speed, 2.5 against 5, without a further delay.
  if (jump) {
    move_lines(-7.5f, 4.5f, -7.56f, 0.1f, 5);
    invoke(&damager::wait1, 2);
    jump = false;
  }
}

void damager::wait1() {
  move_lines(-9.26f, 2.03f, -9.33f, 0, 2.5f);
}

void damager::reflect(platform::TypeBuilder<damager>& t) {
  t.RL_FIELD(bar)
      .RL_FIELD(man)
      .RL_FIELD(fire)
      .RL_FIELD(bar1)
      .RL_FIELD(line)
      .RL_FIELD(line1)
      .RL_FIELD(line2)
      .RL_STATE(barprogress)
      .RL_STATE(fir)
      .RL_STATE(jump)
      .RL_FIELD(controls)
      .RL_STATE(time)
      .RL_STATE(radius)
      .RL_OP(wait)
      .RL_OP(wait1);
  // The levels whose courses carry the damaging obstacles.
  for (int level : {6, 10})
    for (const char* tag : {"force", "Head", "down", "jump", "up"})
      t.compares_tag(tag, {.from_level = level});
  t.needs_ref(RL_MEMBER_(bar), {.component = "ClippedSprite"})
      .needs_ref(RL_MEMBER_(man))
      .needs_ref(RL_MEMBER_(fire))
      .needs_ref(RL_MEMBER_(bar1))
      .needs_list(RL_MEMBER_(controls), std::size(kControls));
  needs_clock_and_pause(t);
  needs_level_controller(t);
}
RUSHLINE_REGISTER(damager)

// ---- DamageHandler ----

DamageHandler::Shared& DamageHandler::shared() const {
  // The value lives in the world's run state, not in the handler, so a hit on one handler
  // overwrites what another one wrote. on_damage() stores its own result and reads it straight
  // back, which keeps `health` its own.
  return world().run_state<Shared>();
}

void DamageHandler::on_damage(float damage) {
  // The cap matters for negative damage, which heals: with a maximum of 100, health 90 and damage
  // -20 give 100, not 110.
  health = std::min(health - damage, max_health);
  set_healt(health);
  health = get_healt();
  // Strictly below zero, so a handler left with exactly 0 carries on to the shared bar. Below zero
  // the ending is passed to the player's `shiphealth`, and the return keeps this hit off
  // `playerhealth`.
  if (health < 0) {
    call_script(platform::require(player, *this, "player"), "shiphealth", "gameover");
    return;
  }
  GameManager& gm = GameManager::Instance(world());
  // The shared bar drops by a fixed step whatever `damage` was, and only for the object of this
  // name on levels 7 and 10. At level 10, 15 hits take 15 x 0.0667 = 1.0005, just enough to empty
  // a bar that stood at 1.
  if (object().name() == "Model_Trucks_Flatbed") {
    if (gm.i_CurrentLevel == 7) gm.playerhealth -= 0.05f;
    if (gm.i_CurrentLevel == 10) gm.playerhealth -= 0.0667f;
    clip_bar(fillingbar, gm.playerhealth, *this, "fillingbar");
  }
  if (gm.playerhealth <= 0) gameover();
}

void DamageHandler::gameover() {
  GameManager& gm = GameManager::Instance(world());
  if (blocking(gm)) return;
  gm.popcheck = 1;
  gm.gameover = true;
  platform::activate(playerbar, false, *this, "playerbar");
  set_clock_and_pause_visible(world(), false);
  // `gm.i` decides which set of controls has to go. Scaling to zero leaves the listed controls
  // active but without size, whereas the other set is deactivated.
  if (gm.i == 1) {
    platform::set_scale(controls, kControls, 0, *this, "controls");
    platform::activate(topbtn, false, *this, "topbtn");
  } else {
    platform::activate(toopcontrols, false, *this, "toopcontrols");
    platform::activate(shipbtn, false, *this, "shipbtn");
  }
  show_game_over(world());
}

void DamageHandler::reflect(platform::TypeBuilder<DamageHandler>& t) {
  reflect_receiver(t);
  t.RL_FIELD(p)
      .RL_FIELD(playerbar)
      .RL_FIELD(toopcontrols)
      .RL_FIELD(topbtn)
      .RL_FIELD(shipbtn)
      .RL_FIELD(fillingbar)
      .RL_FIELD(player)
      .RL_FIELD(controls)
      .property("healt", &DamageHandler::get_healt, &DamageHandler::set_healt)
      .RL_OP(gameover);
  t.needs_ref(RL_MEMBER_(playerbar))
      .needs_ref(RL_MEMBER_(fillingbar), {.component = "ClippedSprite"})
      .needs_ref(RL_MEMBER_(player), {.component = "shiphealth"})
      .needs_list(RL_MEMBER_(controls), std::size(kControls));
  needs_clock_and_pause(t);
  needs_level_controller(t);
}
RUSHLINE_REGISTER(DamageHandler)

// ---- shiphealth ----

void shiphealth::update() {
  // `check` makes this a one-time ending. It is set before gameover() is called, so a call that
  // returns early because of blocking() is not repeated on the next frame.
  if (check) return;
  auto handler = platform::require_component<DamageHandler>(
      platform::require(truck, *this, "truck"), "DamageHandler");
  if (handler && handler->p <= 0) {
    check = true;
    gameover();
  }
}

void shiphealth::gameover() {
  GameManager& gm = GameManager::Instance(world());
  if (blocking(gm)) return;
  gm.popcheck = 1;
  gm.gameover = true;
  platform::activate(playerbar, false, *this, "playerbar");
  set_clock_and_pause_visible(world(), false);
  if (gm.i == 1)
    platform::set_scale(controls, kControls, 0, *this, "controls");
  else
    platform::activate(toop, false, *this, "toop");
  show_game_over(world());
}

// An empty bar is not lowered again. From 1 the fill goes to 0.6, then 0.2, and the third hit uses
// up the rest; LevelComplete reads this same bar after each hit to decide whether the ship sinks.
void shiphealth::damagehealth() {
  if (auto fill = fill_image(bar, *this, "bar"); fill && fill->fill_amount() > 0)
    fill->set_fill_amount(fill->fill_amount() - 0.4f);
}

void shiphealth::damagehealth1() {
  damagehealth();
}

void shiphealth::ok() {
  platform::set_active(platform::require(fires, 0, *this, "fires"), true);
}

void shiphealth::ok1() {
  platform::set_active(platform::require(fires, 1, *this, "fires"), true);
}

// LevelComplete sends this by name when the first ship's bar is empty, and second() for the other
// ship. The delay of 0.75 leaves the hull in view for a moment before sunk() takes it away.
void shiphealth::ist() {
  invoke(&shiphealth::wait, 0.75f);
}

void shiphealth::second() {
  invoke(&shiphealth::wait1, 0.75f);
}

// `index` selects the `arr` entry to destroy as well as the label passed with `ship`, so the two
// must agree: 0 goes with `one`, 1 with `two`. The win test stands outside the level test and runs
// on each call.
void shiphealth::sunk(const platform::ObjRef& ship, int index, bool show_fire) {
  const int level = GameManager::Instance(world()).i_CurrentLevel;
  if (level == 7 || level == 10) {
    platform::activate(ship, false, *this, index == 0 ? "one" : "two");
    if (show_fire) ok();
    if (Object* gone = platform::require(arr, index, *this, "arr")) world().destroy(*gone);
  }
  win_when_both_sunk();
}

void shiphealth::win_when_both_sunk() {
  GameManager& gm = GameManager::Instance(world());
  // LevelComplete raises `enemy` before it sends "ist" or "second", so by the time the delayed
  // call gets here the ship just sunk is already in the count.
  if (gm.enemy != 2) return;
  platform::activate(enemybar, false, *this, "enemybar");
  gm.gamewin = true;
  // Onto the countdown, as every bonus: seconds added to the clock's seconds alone are gone the
  // next frame.
  gm.timer += 5;
  Object* controller = find("GamePlay");
  call_script(controller, "controlshide", "shipcontrols");
  call_script(controller, "controlshide", "wait");
}

void shiphealth::wait() {
  sunk(one, 0, true);
}

void shiphealth::wait1() {
  sunk(two, 1, false);
}

void shiphealth::reflect(platform::TypeBuilder<shiphealth>& t) {
  t.RL_FIELD(bar)
      .RL_FIELD(truck)
      .RL_FIELD(playerbar)
      .RL_FIELD(toop)
      .RL_FIELD(enemybar)
      .RL_FIELD(controls)
      .RL_FIELD(one)
      .RL_FIELD(two)
      .RL_FIELD(arr)
      .RL_FIELD(fires)
      .RL_STATE(check)
      .RL_OP(gameover)
      .RL_OP(damagehealth)
      .RL_OP(damagehealth1)
      .RL_OP(ok)
      .RL_OP(ok1)
      .RL_OP(ist)
      .RL_OP(second)
      .RL_OP(wait)
      .RL_OP(wait1);
  t.needs_ref(RL_MEMBER_(bar), {.component = "Image"})
      .needs_ref(RL_MEMBER_(truck), {.component = "DamageHandler"})
      .needs_list(RL_MEMBER_(fires), 2);
  needs_level_controller(t);
}
RUSHLINE_REGISTER(shiphealth)

// ---- enemyhealth ----

namespace {

using Enemy = enemyhealth::Enemy;

// Columns follow Enemy: level, k, slot, car, fast, slow, low. Slots run from 0 to 23 in row order
// and each car is slot - 1, as the level 1 enemy has a fill but no `cars` entry. For example, {5,
// 1, 6, 5, 0.333, 0.25, 0.25} is the second enemy of level 5, with fill 6 and car 5: slow hits
// take a fill of 1 to 0.75, 0.5, 0.25 and 0. The low mark is strict, so 0.25 does not light its
// fire, but 0 does.
constexpr Enemy kEnemies[] = {
    {1, 0, 0, -1, 0.333f, 0.25f, 0.3f},     {2, 0, 1, 0, 0.333f, 0.25f, 0.3f},
    {2, 1, 2, 1, 0.333f, 0.25f, 0.3f},      {4, 0, 3, 2, 0.33f, 0.25f, 0.25f},
    {4, 1, 4, 3, 0.333f, 0.25f, 0.25f},     {5, 0, 5, 4, 0.333f, 0.25f, 0.25f},
    {5, 1, 6, 5, 0.333f, 0.25f, 0.25f},     {5, 2, 7, 6, 0.333f, 0.25f, 0.3f},
    {7, 0, 8, 7, 0.333f, 0.25f, 0.25f},     {7, 1, 9, 8, 0.333f, 0.25f, 0.25f},
    {7, 2, 10, 9, 0.333f, 0.25f, 0.3f},     {8, 0, 11, 10, 0.333f, 0.25f, 0.25f},
    {8, 1, 12, 11, 0.333f, 0.25f, 0.25f},   {8, 2, 13, 12, 0.333f, 0.25f, 0.3f},
    {8, 3, 14, 13, 0.333f, 0.25f, 0.3f},    {10, 0, 15, 14, 0.333f, 0.333f, 0.25f},
    {10, 1, 16, 15, 0.333f, 0.333f, 0.25f}, {10, 2, 17, 16, 0.333f, 0.333f, 0.3f},
    {10, 3, 18, 17, 0.333f, 0.333f, 0.3f},  {12, 0, 19, 18, 0.5f, 0.333f, 0.25f},
    {12, 1, 20, 19, 0.5f, 0.333f, 0.25f},   {12, 2, 21, 20, 0.5f, 0.333f, 0.3f},
    {12, 3, 22, 21, 0.25f, 0.333f, 0.3f},   {12, 4, 23, 22, 0.5f, 0.333f, 0.3f},
};
// This array and the three after it run in parallel, indexed by Enemy::k: 1 means "enemy2", `ok1`,
// `check1` and wait1(). Reordering or extending one means doing the same to the others and to the
// loops that count to 5.
constexpr const char* kEnemyTags[] = {"enemy1", "enemy2", "enemy3", "enemy4", "enemy5"};
constexpr bool enemyhealth::*kLow[] = {&enemyhealth::ok, &enemyhealth::ok1, &enemyhealth::ok2,
                                       &enemyhealth::ok3, &enemyhealth::ok4};
constexpr bool enemyhealth::*kCounted[] = {&enemyhealth::check, &enemyhealth::check1,
                                           &enemyhealth::check2, &enemyhealth::check3,
                                           &enemyhealth::check4};
constexpr void (enemyhealth::*kRemove[])() = {&enemyhealth::wait, &enemyhealth::wait1,
                                              &enemyhealth::wait2, &enemyhealth::wait3,
                                              &enemyhealth::wait4};
constexpr float kFast = 40;
// List lengths that reflect() asks for. They must cover the highest slot, 23, and the highest car,
// 22, so a new table row raises them too.
constexpr std::size_t kSlots = 24;
constexpr std::size_t kCars = 23;

// Destroyed enemies that open the way to the finish on each level.
bool all_destroyed(int enemy, int level) {
  // The count has to match exactly, and a level outside the ranges, such as 11, gives false. Level
  // 1 lies in the first range, but its hits do not raise the count; on_trigger_enter() calls the
  // finish for it directly.
  return (enemy == 2 && level <= 4) || (enemy == 3 && level >= 5 && level <= 7) ||
         (enemy == 4 && level >= 8 && level <= 10) || (enemy == 5 && level == 12);
}

}  // namespace

// Null means the level has no such enemy, and callers then do nothing for it. The pointer refers
// to the static table, so it stays valid and nobody owns it.
const Enemy* enemyhealth::enemy_for(int level, int k) {
  for (const Enemy& e : kEnemies)
    if (e.level == level && e.k == k) return &e;
  return nullptr;
}

float enemyhealth::player_speed() {
  carspeed =
      car_speed(controller_.require(platform::require(player, *this, "player"), "CarController"));
  return carspeed;
}

void enemyhealth::update() {
  player_speed();
  const int level = GameManager::Instance(world()).i_CurrentLevel;
  for (int k = 0; k < 5; ++k) {
    // on_trigger_enter() only raises the low flag; the fire is switched on here and the flag
    // dropped, so the list is not touched again until another hit raises it.
    if (!(this->*kLow[k])) continue;
    const Enemy* e = enemy_for(level, k);
    if (!e) continue;
    platform::set_active(platform::require(fire, e->slot, *this, "fire"), true);
    this->*kLow[k] = false;
  }
}

void enemyhealth::on_trigger_enter(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  const int level = gm.i_CurrentLevel;
  const std::string& tag = other.object().tag();
  for (int k = 0; k < 5; ++k) {
    const Enemy* e = tag == kEnemyTags[k] ? enemy_for(level, k) : nullptr;
    if (!e) continue;
    // Exactly 40 is still slow. The speed is read anew here so that the hit uses the value at
    // impact, not the last frame's.
    const float hit = player_speed() > kFast ? e->fast : e->slow;
    auto fill = platform::require_component<platform::Image>(
        platform::require(barfilling, e->slot, *this, "barfilling"), "Image");
    if (!fill) break;
    fill->set_fill_amount(fill->fill_amount() - hit);
    // Level 1 leaves the loop before the shared path below, which would use its car index of -1.
    // It has one enemy, so an empty fill calls the finish without counting.
    if (level == 1) {
      if (fill->fill_amount() < 0.3f) ok = true;
      if (fill->fill_amount() <= 0)
        call_script(platform::require(winpoint, *this, "winpoint"), "moveup", "Down");
      break;
    }
    // An emptied enemy stays in place for a delay of 3 and can be rammed again meanwhile; the
    // counted flag keeps it from adding to `enemy` twice. Being kinematic, it is no longer pushed
    // about by forces until remove_car() hides it.
    if (fill->fill_amount() <= 0 && !(this->*kCounted[k])) {
      platform::set_kinematic(platform::require(cars, e->car, *this, "cars"), true);
      this->*kCounted[k] = true;
      gm.enemy += 1;
      invoke(kRemove[k], 3);
    }
    if (fill->fill_amount() < e->low) this->*kLow[k] = true;
    break;
  }
  if (all_destroyed(gm.enemy, level))
    call_script(platform::require(winpoint, *this, "winpoint"), "moveup", "Down");
}

// Looks the row up afresh when the delayed call runs, so only k has to be carried by the choice of
// wait method. The test on `car` keeps -1 from being used as an index.
void enemyhealth::remove_car(int k) {
  const Enemy* e = enemy_for(GameManager::Instance(world()).i_CurrentLevel, k);
  if (e && e->car >= 0) platform::set_active(platform::require(cars, e->car, *this, "cars"), false);
}

void enemyhealth::wait() {
  remove_car(0);
}
void enemyhealth::wait1() {
  remove_car(1);
}
void enemyhealth::wait2() {
  remove_car(2);
}
void enemyhealth::wait3() {
  remove_car(3);
}
void enemyhealth::wait4() {
  remove_car(4);
}

void enemyhealth::reflect(platform::TypeBuilder<enemyhealth>& t) {
  t.RL_FIELD(barfilling)
      .RL_FIELD(player)
      .RL_FIELD(winpoint)
      .RL_STATE(carspeed)
      .RL_STATE(ok)
      .RL_STATE(ok1)
      .RL_STATE(ok2)
      .RL_STATE(ok3)
      .RL_STATE(ok4)
      .RL_STATE(check)
      .RL_STATE(check1)
      .RL_STATE(check2)
      .RL_STATE(check3)
      .RL_STATE(check4)
      .RL_FIELD(fire)
      .RL_FIELD(cars)
      .RL_OP(wait)
      .RL_OP(wait1)
      .RL_OP(wait2)
      .RL_OP(wait3)
      .RL_OP(wait4);
  // The enemies' triggers, by the levels that have each of them.
  for (const Enemy& e : kEnemies) t.compares_tag(kEnemyTags[e.k], {.from_level = e.level});
  t.needs_list(RL_MEMBER_(barfilling), kSlots)
      .needs_list(RL_MEMBER_(fire), kSlots)
      .needs_list(RL_MEMBER_(cars), kCars)
      .needs_ref(RL_MEMBER_(player), {.component = "CarController"})
      .needs_ref(RL_MEMBER_(winpoint), {.component = "moveup"});
}
RUSHLINE_REGISTER(enemyhealth)

}  // namespace game
