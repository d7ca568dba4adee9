// The rigid body component: its motion, kept while it is out of the physics world, and the
// forces it gathers for the next step.
#include "platform/physics_impl.h"

namespace platform {

void RigidBody::on_enable() {
  world().service<Physics>().add(*this);
}

// Looks the service up without requiring it, so a body can be disabled when the world has no
// physics service.
void RigidBody::on_disable() {
  if (auto* p = world().find_service<Physics>()) p->remove(*this);
}

// Repeating the removal after an earlier on_disable is harmless: Physics::remove ignores a body
// whose slot is empty.
void RigidBody::on_destroy() {
  on_disable();
}

// Only the flag changes here; this call leaves the Bullet body alone.
void RigidBody::set_kinematic(bool on) {
  kinematic_ = on;
}

// In the physics world Bullet's value is the current one, as simulation changes it without
// updating motion_.
Vec3 RigidBody::velocity() const {
  return slot_.value ? from_bt(slot_.value->bt->getLinearVelocity()) : motion_.value.velocity;
}

void RigidBody::set_velocity(Vec3 v) {
  motion_.value.velocity = v;
  if (!slot_.value) return;
  slot_.value->bt->setLinearVelocity(to_bt(v));
  // Bullet does not move a sleeping body, so a non-zero velocity has to wake it. Setting zero
  // leaves a sleeping body asleep.
  if (!is_zero(v)) slot_.value->bt->activate(true);
}

Vec3 RigidBody::angular_velocity() const {
  return slot_.value ? from_bt(slot_.value->bt->getAngularVelocity())
                     : motion_.value.angular_velocity;
}

void RigidBody::set_angular_velocity(Vec3 w) {
  motion_.value.angular_velocity = w;
  if (!slot_.value) return;
  slot_.value->bt->setAngularVelocity(to_bt(w));
  if (!is_zero(w)) slot_.value->bt->activate(true);
}

namespace {
// Sorts an amount into the accumulator its mode belongs to; acceleration acts over one step.
void accumulate(Vec3 amount, ForceMode mode, float step, Vec3& force, Vec3& impulse,
                Vec3& velocity_change) {
  switch (mode) {
    case ForceMode::force:
      force += amount;
      break;
    case ForceMode::impulse:
      impulse += amount;
      break;
    case ForceMode::velocity_change:
      velocity_change += amount;
      break;
    case ForceMode::acceleration:
      // Turned into a velocity change at once: 10 m/s² with a step of 0.02 s adds 0.2 m/s,
      // whatever the mass.
      velocity_change += amount * step;
      break;
  }
}
}  // namespace

// Amounts add up in motion_ and nothing is handed to Bullet here, so forces can be added whether
// or not the body has a slot.
void RigidBody::add_force(Vec3 force, ForceMode mode) {
  Motion& m = motion_.value;
  accumulate(force, mode, world().time().fixed_step(), m.force, m.impulse, m.velocity_change);
}

void RigidBody::add_relative_force(Vec3 force, ForceMode mode) {
  // The rotation is taken at the time of the call; turning the object later does not redirect a
  // force already added.
  add_force(object().transform().rotation() * force, mode);
}

void RigidBody::add_torque(Vec3 torque, ForceMode mode) {
  Motion& m = motion_.value;
  accumulate(torque, mode, world().time().fixed_step(), m.torque, m.angular_impulse,
             m.angular_velocity_change);
}

void RigidBody::add_relative_torque(Vec3 torque, ForceMode mode) {
  add_torque(object().transform().rotation() * torque, mode);
}

void RigidBody::add_force_at_position(Vec3 force, Vec3 point, ForceMode mode) {
  add_force(force, mode);
  // The lever arm runs from the object's position. A force of (0, 0, 10) applied 2 units along +x
  // gives a torque of (0, -20, 0). Passing the same mode puts push and turn in matching
  // accumulators.
  add_torque(cross(point - object().transform().position(), force), mode);
}

void RigidBody::clear_constraints() {
  freeze_position_x = freeze_position_y = freeze_position_z = false;
  freeze_rotation_x = freeze_rotation_y = freeze_rotation_z = false;
}

void RigidBody::sleep() {
  // Does nothing for a body out of the physics world or a kinematic one, which has to keep
  // following its transform.
  if (slot_.value && !kinematic_) slot_.value->bt->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wake_up() {
  // Forcing matters for kinematic bodies, which Bullet otherwise declines to activate.
  if (slot_.value) slot_.value->bt->activate(true);
}

// A body out of the physics world reports false, not asleep.
bool RigidBody::is_sleeping() const {
  return slot_.value && slot_.value->bt->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
  // Kinematic and the velocities go through their setters, so writing a velocity by name also
  // reaches a live Bullet body and wakes it if non-zero. The others are plain fields.
  t.property("kinematic", &RigidBody::kinematic, &RigidBody::set_kinematic)
      .RL_FIELD(use_gravity)
      .RL_FIELD(mass)
      .RL_FIELD(drag)
      .RL_FIELD(angular_drag)
      .RL_FIELD(freeze_position_x)
      .RL_FIELD(freeze_position_y)
      .RL_FIELD(freeze_position_z)
      .RL_FIELD(freeze_rotation_x)
      .RL_FIELD(freeze_rotation_y)
      .RL_FIELD(freeze_rotation_z)
      .property("velocity", &RigidBody::velocity, &RigidBody::set_velocity)
      .property("angular_velocity", &RigidBody::angular_velocity, &RigidBody::set_angular_velocity)
      .RL_OP(clear_constraints)
      .RL_OP(sleep)
      .RL_OP(wake_up);
}
RUSHLINE_REGISTER(RigidBody)

}  // namespace platform
