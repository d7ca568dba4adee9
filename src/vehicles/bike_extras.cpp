/*
 * At start the bicycle script attaches a rotator to the crank, and every frame it copies the
 * bike's current speed into that rotator. The rotator's type is known here only by its registered
 * name, so both its creation and its `speed` field go through reflection. The tank script merely
 * makes a body non-kinematic.
 */
#include "vehicles/bike_extras.h"

#include "platform/reflection.h"
#include "platform/refs.h"
#include "platform/vehicles/motorbike_controller.h"
#include "platform/world.h"

namespace game {

using platform::Component;
using platform::Object;

// The crank rotator belongs to the motion scripts; it is attached by its registered name.
void bicycle_p_control::start() {
  Object* crank = platform::require(pedal, *this, "pedal");
  const platform::TypeInfo* type = platform::Registry::instance().find(kRotator);
  if (!crank || !type) return;
  rotator_ = crank->add(type->create()).id();
}

void bicycle_p_control::update() {
  auto* bike = object().get<platform::MotorbikeController>();
  // Looked up afresh by id each frame, so no pointer to the component is kept between frames.
  Component* rotator = rotator_ ? world().component(rotator_) : nullptr;
  if (!bike || !rotator) return;
  if (const platform::FieldInfo* speed = rotator->type()->field("speed"))
    speed->set(*rotator, platform::Value(bike->current_speed));
}

void bicycle_p_control::reflect(platform::TypeBuilder<bicycle_p_control>& t) {
  t.RL_FIELD(pedal);
  t.needs_ref(RL_MEMBER_(pedal));
}
RUSHLINE_REGISTER(bicycle_p_control)

void tank::pointerup() {
  release();
}
void tank::pointerenter() {
  release();
}

void tank::release() {
  // Both button operations end here, and nothing in this class makes the body kinematic again.
  platform::set_kinematic(platform::require(tan, *this, "tan"), false);
}

void tank::reflect(platform::TypeBuilder<tank>& t) {
  t.RL_FIELD(tan).RL_OP(pointerup).RL_OP(pointerenter);
  t.needs_ref(RL_MEMBER_(tan), {.component = "RigidBody"});
}
RUSHLINE_REGISTER(tank)

void pedal_straight::reflect(platform::TypeBuilder<pedal_straight>&) {}
RUSHLINE_REGISTER(pedal_straight)

}  // namespace game
