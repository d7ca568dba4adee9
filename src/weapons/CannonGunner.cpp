#include "weapons/CannonGunner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicles/car_ai_driver.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "weapons/ShootFromMouse.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// The enemy vessels are what the cannon ball damages.
bool enemy_vessel(const Object& o) {
  return o.tag() == "Projectile" || o.tag() == "Projectile1";
}

float wrapped(float degrees) {
  return std::remainder(degrees, 360.0f);
}

float flat_distance(Vec3 a, Vec3 b) {
  return std::hypot(b.x - a.x, b.z - a.z);
}

void click(const platform::ObjRef& ref) {
  if (Object* o = ref.get())
    if (auto* button = o->get<platform::Button>()) button->click();
}

bool shown(const platform::ObjRef& ref) {
  return ref && ref->active_in_hierarchy();
}

}  // namespace

namespace {

// The lower arc from `from` onto `at`: the way there, its distance over the water, the
// elevation (radians, up positive) and the seconds of flight.
struct Arc {
  Vec3 d;
  float x = 0, elevation = 0, flight = 0;
};

std::optional<Arc> lower_arc(Vec3 from, Vec3 at, float speed, float gravity) {
  const Vec3 d = at - from;
  const float x = std::hypot(d.x, d.z);
  if (x < 1e-3f || speed <= 0 || gravity <= 0) return std::nullopt;
  const float v2 = speed * speed;
  const float disc = v2 * v2 - gravity * (gravity * x * x + 2 * d.y * v2);
  if (disc < 0) return std::nullopt;
  const float elevation = std::atan((v2 - std::sqrt(disc)) / (gravity * x));
  return Arc{d, x, elevation, x / (speed * std::cos(elevation))};
}

}  // namespace

std::optional<CannonGunner::Aim> CannonGunner::solve(Vec3 from, Vec3 at, float speed,
                                                     float gravity) {
  const std::optional<Arc> arc = lower_arc(from, at, speed, gravity);
  if (!arc) return std::nullopt;
  return Aim{std::atan2(arc->d.x, arc->d.z) * platform::kRadToDeg,
             -arc->elevation * platform::kRadToDeg, arc->flight, arc->x, arc->d.y};
}

CannonGunner::Miss CannonGunner::miss(const Aim& aim, float yaw, float pitch, float speed,
                                      float gravity) {
  const float side =
      aim.distance * std::sin(std::fabs(wrapped(aim.yaw - yaw)) * platform::kDegToRad);
  const float elevation = -wrapped(pitch) * platform::kDegToRad;
  const float up = speed * std::sin(elevation);
  const float disc = up * up - 2 * gravity * aim.rise;
  if (disc < 0 || gravity <= 0) return {side, aim.distance};  // never climbs to the mark
  const float flight = (up + std::sqrt(disc)) / gravity;
  return {side, std::fabs(speed * std::cos(elevation) * flight - aim.distance)};
}

// ---- what is out there ----

ShootFromMouse* CannonGunner::gun() const {
  return gun_.get(cannon.get());
}

// A won fight needs no more shots, and a vessel with no cannon fights none.
bool CannonGunner::can_fight() const {
  return gun() && !GameManager::Instance(world()).gamewin;
}

// A sunk vessel loses its hull collider, or leaves the scene.
bool CannonGunner::afloat(const Object& vessel) const {
  if (!vessel.active_in_hierarchy()) return false;
  const auto* hull = vessel.get<platform::Collider>();
  return hull && hull->enabled();
}

float CannonGunner::shot_speed() const {
  const ShootFromMouse* g = gun();
  return g ? g->launch_speed() : 0;
}

float CannonGunner::gravity() const {
  return -world().service<platform::Physics>().gravity().y;
}

// The solution for where the vessel will be when the shot comes down, fired `ahead` seconds
// from now: her place moved on by her own way until then and over the flight.
std::optional<CannonGunner::Aim> CannonGunner::aim_at(const Object& vessel, Vec3 from,
                                                      float ahead) const {
  const float speed = shot_speed();
  const float gravity = this->gravity();
  const auto* body = vessel.get<platform::RigidBody>();
  const Vec3 way = body && !body->kinematic() ? body->velocity() : Vec3{};
  const Vec3 place = vessel.transform().position();
  // Two passes on the flight alone, then the whole solution for where that puts her.
  std::optional<Arc> arc = lower_arc(from, place + way * ahead, speed, gravity);
  if (arc) arc = lower_arc(from, place + way * (ahead + arc->flight), speed, gravity);
  if (!arc) return std::nullopt;
  return solve(from, place + way * (ahead + arc->flight), speed, gravity);
}

bool CannonGunner::in_reach(const Aim& aim, float elevation) {
  return std::fabs(aim.yaw) <= kTraverse - kReachMargin && aim.pitch <= 0 &&
         -aim.pitch <= elevation;
}

// The vessel already aimed at while the pads can still reach her; else the farthest one within
// reach (closer in while the route lasts), so that no nearer hull stands between a later shot
// and its mark.
Object* CannonGunner::target_in_reach() const {
  Object* from = deck.get();
  if (!from) return nullptr;
  const Vec3 at = from->transform().position();
  const bool closing_in = !arrived && !route.empty();
  const float elevation = closing_in ? kCloseIn : kElevation - kReachMargin;
  Object* best = nullptr;
  float best_distance = -1;
  for (const platform::ObjRef& ref : targets) {
    Object* vessel = ref.get();
    if (!vessel || !afloat(*vessel)) continue;
    const std::optional<Aim> aim = aim_at(*vessel, at, 0);
    if (!aim) continue;
    if (vessel == target.get() && in_reach(*aim, kElevation)) return vessel;
    if (!in_reach(*aim, elevation)) continue;
    const float distance = flat_distance(at, vessel->transform().position());
    if (distance > best_distance) best = vessel, best_distance = distance;
  }
  return best;
}

bool CannonGunner::any_afloat() const {
  return std::any_of(targets.begin(), targets.end(),
                     [&](const platform::ObjRef& v) { return v && afloat(*v); });
}

Object* CannonGunner::level_root() const {
  return world().find_path("/Level" +
                           std::to_string(GameManager::Instance(world()).i_CurrentLevel));
}

void CannonGunner::collect_targets() {
  targets.clear();
  if (!gun()) return;
  std::vector<Object*> open{level_root()};
  while (!open.empty()) {
    Object* o = open.back();
    open.pop_back();
    if (!o) continue;
    if (enemy_vessel(*o)) targets.emplace_back(o);
    for (std::size_t i = 0; i < o->child_count(); ++i) open.push_back(o->child(i));
  }
}

// ---- the cannon ----

void CannonGunner::fight(Object& vessel) {
  stop_sailing();
  target = platform::ObjRef(&vessel);
  if (!shown(fire)) {  // the cannon is not manned yet
    hold_pad(nullptr);
    click(cannonButton);
    return;
  }
  Object* muzzle = gun()->spawnProjectilePosition.get();
  const Object* weapon = gun()->weapon.get();
  if (!muzzle || !weapon) return;
  // The cannon is sent where she will be once the pads have turned it there.
  const Vec3 from = muzzle->transform().position();
  const Vec3 turn = weapon->transform().local_euler_angles();
  std::optional<Aim> aim = aim_at(vessel, from, 0);
  if (aim) aim = aim_at(vessel, from, turning_time(*aim, turn));
  if (!aim) {
    hold_pad(nullptr);
    return;
  }
  const Miss off = miss(*aim, turn.y, turn.x, shot_speed(), gravity());
  Object* pad = pad_towards(*aim, off, turn);
  hold_pad(pad);
  if (!pad) shoot(*aim, off);
}

float CannonGunner::turning_time(const Aim& aim, Vec3 turn) {
  return (std::fabs(wrapped(aim.yaw - turn.y)) + std::fabs(wrapped(aim.pitch - turn.x))) /
         kPadSpeed;
}

Object* CannonGunner::pad_towards(const Aim& aim, const Miss& off, Vec3 turn) const {
  const float yaw_error = wrapped(aim.yaw - turn.y);
  const float pitch_error = wrapped(aim.pitch - turn.x);
  Object* held = held_.get();
  if ((held == left.get() && yaw_error > 0) || (held == right.get() && yaw_error < 0) ||
      (held == up.get() && pitch_error < 0) || (held == down.get() && pitch_error > 0))
    return held;
  if (off.range > tolerance / 2) return pitch_error < 0 ? up.get() : down.get();
  if (off.side > tolerance / 2) return yaw_error > 0 ? left.get() : right.get();
  return nullptr;
}

// A pad is pressed and let go on a change only, like a finger landing or lifting.
void CannonGunner::hold_pad(Object* pad) {
  if (held_.get() == pad) return;
  platform::touch_control(held_.get(), false);
  held_ = pad ? platform::ObjRef(pad) : platform::ObjRef{};
  platform::touch_control(pad, true);
}

// One shot at a time, the next once the last has come down and the cannon is ready again.
void CannonGunner::shoot(const Aim& aim, const Miss& off) {
  const GameManager& gm = GameManager::Instance(world());
  if (off.side > tolerance || off.range > tolerance) return;
  if (reload > 0 || gm.shootcheck || gm.shoot <= 0 || !shown(fire)) return;
  click(fire);
  reload = aim.flight + kWatch;
}

// ---- the vessel ----

platform::CarAIDriver* CannonGunner::driver() const {
  return object().get<platform::CarAIDriver>();
}

void CannonGunner::set_lever(float value) {
  if (Object* o = lever.get())
    if (auto* slider = o->get<platform::Slider>()) slider->value = value;
}

// Lever half ahead and the vessel's own driver on the route, on from the leg it left off.
void CannonGunner::sail() {
  platform::CarAIDriver* d = driver();
  if (arrived || route.empty() || !d || !shown(lever)) return;
  if (sailing) {
    if (d->finished) {
      stop_sailing();
      arrived = true;
    }
    return;
  }
  set_lever(kLeverAhead);
  click(lever);
  d->engage(route);
  d->index = leg;
  sailing = true;
}

// The lever at rest holds the vessel still.
void CannonGunner::stop_sailing() {
  if (!sailing) return;
  sailing = false;
  if (platform::CarAIDriver* d = driver()) {
    leg = d->index;
    d->disengage();
  }
  set_lever(kLeverRest);
}

// Only a next vessel of the level being played takes the route on.
bool CannonGunner::next_vessel_here() const {
  const Object* root = level_root();
  return nextVessel && root && nextVessel->is_descendant_of(*root);
}

void CannonGunner::hand_over() {
  if (platform::Autopilot* next = platform::autopilot_of(*nextVessel)) next->engage(route);
  set_enabled(false);
}

void CannonGunner::update() {
  reload = std::max(0.0f, reload - world().time().delta());
  if (can_fight()) {
    if (Object* vessel = target_in_reach()) {
      fight(*vessel);
      return;
    }
    hold_pad(nullptr);
    // The last shot is watched down from the cannon: a hit that lands with the ship set shown
    // would only hide it.
    if (reload > 0) return;
    target = {};
    if (any_afloat()) {  // further off: sail on toward them
      click(shipButton);
      sail();
      return;
    }
  }
  hold_pad(nullptr);
  if (next_vessel_here()) {
    stop_sailing();
    hand_over();
    return;
  }
  if (shown(shipButton)) click(shipButton);
  sail();
}

// ---- the autopilot ----

void CannonGunner::engage(const std::vector<platform::ObjRef>& waypoints) {
  route = waypoints;
  sailing = arrived = false;
  leg = 0;
  reload = 0;
  target = {};
  collect_targets();
  set_enabled(true);
}

void CannonGunner::disengage() {
  set_enabled(false);
}

void CannonGunner::on_disable() {
  hold_pad(nullptr);
  stop_sailing();
}

void CannonGunner::reflect(platform::TypeBuilder<CannonGunner>& t) {
  t.RL_FIELD(cannon)
      .RL_FIELD(deck)
      .RL_FIELD(up)
      .RL_FIELD(down)
      .RL_FIELD(left)
      .RL_FIELD(right)
      .RL_FIELD(fire)
      .RL_FIELD(cannonButton)
      .RL_FIELD(shipButton)
      .RL_FIELD(lever)
      .RL_FIELD(nextVessel)
      .RL_FIELD(tolerance)
      .RL_STATE(route)
      .RL_STATE(targets)
      .RL_STATE(target)
      .RL_STATE(sailing)
      .RL_STATE(arrived)
      .RL_STATE(leg)
      .RL_STATE(reload)
      .RL_OP(disengage);
}
RUSHLINE_REGISTER(CannonGunner)

}  // namespace game
