/*
 * Trigger volumes start both effects, and delayed calls end them. The slow-motion volume changes
 * only the world's time scale, while the stunt volume sets a flag that `update` carries through
 * the landing, comparing the jet ski's height with one threshold each frame. The tiles open in the
 * delayed `ROTX` and close again only when `update` sees the climb back.
 */
#include "vehicles/jet_ski.h"

#include <string>

#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace game {

namespace {
bool is_jet_ski(const platform::Collider& other) {
  return other.object().tag() == kJetTag;
}
}  // namespace

// ---- slow_motion ----

void slow_motion::on_trigger_enter(platform::Collider& other) {
  if (is_jet_ski(other)) world().time().set_scale(kSlowScale);
}

// Whatever leaves, full speed comes back: the volume has no memory of who slowed the game.
void slow_motion::on_trigger_exit(platform::Collider&) {
  // The delay runs in game time: while the scale is still 0.2, 0.35 s lasts 1.75 s for the player.
  invoke(&slow_motion::RESUME_TIME, kResumeDelay);
}

void slow_motion::RESUME_TIME() {
  world().time().set_scale(1);
}

void slow_motion::reflect(platform::TypeBuilder<slow_motion>& t) {
  t.RL_OP(RESUME_TIME);
  t.compares_tag(std::string(kJetTag));
}
RUSHLINE_REGISTER(slow_motion)

// ---- jet_ski_stunt_1 ----

void jet_ski_stunt_1::start() {
  jetski = find(kJetSki);
}

void jet_ski_stunt_1::on_trigger_enter(platform::Collider& other) {
  // Only the jet ski starts the stunt, whereas the exit handler below does not look at the tag.
  if (!is_jet_ski(other)) return;
  show_camera(true);
  b_coll_on = true;
  invoke(&jet_ski_stunt_1::ROTX, kTiltDelay);
}

void jet_ski_stunt_1::on_trigger_exit(platform::Collider&) {
  invoke(&jet_ski_stunt_1::RESUME_TIME, kResumeDelay);
}

void jet_ski_stunt_1::ROTX() {
  set_tiles_passable(true);
  // The tiles are already passable by now, so a missing jet ski costs only the tilt.
  if (platform::Object* ski = platform::require(jetski, *this, "jetski"))
    world().service<platform::Tweens>().rotate(*ski).x(kTilt).local().time(kTiltTime).start();
}

void jet_ski_stunt_1::RESUME_TIME() {
  world().time().set_scale(1);
}

void jet_ski_stunt_1::cam_fo0() {
  show_camera(false);
}

void jet_ski_stunt_1::update() {
  platform::Object* ski = jetski.get();
  if (!ski) return;
  const float height = ski->transform().position().y;
  // For example, a jet ski entering at 35 stays airborne until it reads 29.9, which moves the
  // marker, and at 30.1 the tiles turn solid. Entering below 30 marks the landing on the next
  // update. The `else` keeps the two steps in separate frames.
  if (b_coll_on) {
    if (height < kLandingHeight) {
      b_coll_on = false;
      mark_landing(*ski);
      b_coll_on2 = true;
    }
  } else if (b_coll_on2 && height > kLandingHeight) {
    b_coll_on2 = false;
    set_tiles_passable(false);
    invoke(&jet_ski_stunt_1::cam_fo0, kCameraOffDelay);
  }
}

void jet_ski_stunt_1::show_camera(bool on) {
  platform::Object* root = find(kCameraRoot);
  if (!root) return;
  platform::Object* camera = root->find_child(kCamera);
  if (!camera) {
    // A missing camera is reported once and the stunt goes on without it, since the callers do not
    // depend on the result.
    world().warn_once(root->path() + "/" + std::string(kCamera),
                      root->path() + " has no child " + std::string(kCamera) + "; step skipped");
    return;
  }
  camera->set_active(on);
}

void jet_ski_stunt_1::set_tiles_passable(bool passable) {
  for (std::string_view name : kTiles)
    if (auto* box = platform::require_component<platform::BoxCollider>(find(name), "BoxCollider"))
      box->set_is_trigger(passable);
}

// The marker keeps its own height and moves under the jet ski.
void jet_ski_stunt_1::mark_landing(const platform::Object& ski) {
  platform::Object* dome = find(kDome);
  if (!dome) return;
  const platform::Vec3 at = ski.transform().position();
  dome->transform().set_position({at.x, dome->transform().position().y, at.z});
}

void jet_ski_stunt_1::reflect(platform::TypeBuilder<jet_ski_stunt_1>& t) {
  t.RL_FIELD(jetski)
      .RL_STATE(b_coll_on)
      .RL_STATE(b_coll_on2)
      .RL_OP(ROTX)
      .RL_OP(RESUME_TIME)
      .RL_OP(cam_fo0);
  t.needs_name(std::string(kJetSki), {.tag = kJetTag.data()})
      .needs_name(std::string(kCameraRoot))
      .needs_name(std::string(kDome))
      .compares_tag(std::string(kJetTag));
  for (std::string_view tile : kTiles)
    t.needs_name(std::string(tile), {.component = "BoxCollider"});
}
RUSHLINE_REGISTER(jet_ski_stunt_1)

}  // namespace game
