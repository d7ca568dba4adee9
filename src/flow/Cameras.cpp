/*
 * Moves, turns or switches cameras in response to frames, trigger contacts or a call. lookat,
 * camermove and camermovementt share one helper and differ in how they get its step: from the
 * current frame time, or fixed in start(). camerheight sets the vehicle camera's height and the
 * rig's position together, and cameractive flips between two objects.
 */
#include "flow/Cameras.h"

#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {
// Moves the object along its own right axis by `step`, then turns it towards `target`.
void slide_and_face(Object& self, float step, const platform::ObjRef& target,
                    const platform::Component& owner, std::string_view what) {
  // Moving first means the turn is worked out from the new place. As the slide runs across the
  // line of sight, repeated steps circle the target while drifting outwards: facing it from 10
  // units away, a step of 1 leaves sqrt(101), about 10.05.
  self.transform().translate(Vec3::right() * step, platform::Space::self);
  if (Object* t = platform::require(target, owner, what))
    self.transform().look_at(t->transform().position());
}
}  // namespace

void cameractive::camer() {
  // `check` false shows `cam` and hides `cam1`; it flips afterwards, so the next call does the
  // reverse.
  platform::activate(cam, !check, *this, "cam");
  platform::activate(cam1, check, *this, "cam1");
  check = !check;
}

void cameractive::reflect(platform::TypeBuilder<cameractive>& t) {
  t.RL_FIELD(cam).RL_FIELD(cam1).RL_STATE(check).RL_OP(camer);
  t.needs_ref(RL_MEMBER_(cam)).needs_ref(RL_MEMBER_(cam1));
}
RUSHLINE_REGISTER(cameractive)

void camerheight::set_view(float height, Vec3 rig_position) {
  if (auto* follow = platform::require_component<platform::CarCamera>(
          platform::require(cam, *this, "cam"), "CarCamera"))
    follow->height = height;
  if (Object* rig = platform::require(cam1, *this, "cam1"))
    rig->transform().set_local_position(rig_position);
}

void camerheight::on_trigger_stay(platform::Collider& other) {
  if (other.object().tag() == kZoneTag) set_view(3, {0, 3.5f, -8});
}

void camerheight::on_trigger_exit(platform::Collider&) {
  // No tag is tested here, so whichever collider leaves restores the higher view; a "camer"
  // collider still inside lowers it again at the next stay call.
  set_view(5, {0, 5.75f, -8});
}

void camerheight::reflect(platform::TypeBuilder<camerheight>& t) {
  t.RL_FIELD(cam).RL_FIELD(cam1);
  t.compares_tag(kZoneTag)
      .needs_ref(RL_MEMBER_(cam), {.component = "CarCamera"})
      .needs_ref(RL_MEMBER_(cam1));
}
RUSHLINE_REGISTER(camerheight)

void lookat::update() {
  slide_and_face(object(), speed * world().time().delta(), target, *this, "target");
}

void lookat::reflect(platform::TypeBuilder<lookat>& t) {
  t.RL_FIELD(target).RL_FIELD(speed);
  t.needs_ref(RL_MEMBER_(target));
}
RUSHLINE_REGISTER(lookat)

void camermove::start() {
  // From here on `speed` is a distance per frame: 5 with a frame time of 0.02 becomes 0.1. Running
  // start() again would scale it a second time.
  speed *= world().time().delta();
}

void camermove::update() {
  slide_and_face(object(), speed, traget, *this, "traget");
}

void camermove::reflect(platform::TypeBuilder<camermove>& t) {
  t.RL_FIELD(speed).RL_FIELD(traget);
  t.needs_ref(RL_MEMBER_(traget));
}
RUSHLINE_REGISTER(camermove)

void camermovementt::start() {
  speed = kSpeed * world().time().delta();
}

void camermovementt::update() {
  slide_and_face(object(), speed, target, *this, "target");
}

void camermovementt::reflect(platform::TypeBuilder<camermovementt>& t) {
  t.RL_FIELD(target).RL_STATE(speed);
  t.needs_ref(RL_MEMBER_(target));
}
RUSHLINE_REGISTER(camermovementt)

void poistion::update() {
  if (Object* p = platform::require(player, *this, "player")) xeuler = p->transform().rotation().x;
}

void poistion::reflect(platform::TypeBuilder<poistion>& t) {
  t.RL_FIELD(player).RL_STATE(posx).RL_STATE(posy).RL_STATE(posz).RL_STATE(xeuler).RL_STATE(yeuler);
  t.needs_ref(RL_MEMBER_(player));
}
RUSHLINE_REGISTER(poistion)

void CamsHandler::reflect(platform::TypeBuilder<CamsHandler>&) {}
RUSHLINE_REGISTER(CamsHandler)

}  // namespace game
