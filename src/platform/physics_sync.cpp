// Each step's sync: what joined, moved or changed follows its components and transforms;
// settings and pending forces reach Bullet; after the step, dynamic bodies move their
// transforms.
#include "platform/physics_impl.h"

namespace platform {

namespace {

// Per-step damping factor that makes Bullet's v *= (1 - d)^dt match v *= 1 / (1 + drag * dt).
float damping_for(float drag, float step) {
  if (drag <= 0 || step <= 0) return 0;
  return 1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step);
}

btVector3 freeze_factor(bool x, bool y, bool z) {
  return {x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f};
}

}  // namespace

// Colliders queued since the last sync, in id order; with `newcomers_only` (ray casts between
// steps) those already placed keep their place and stay queued.
void Physics::Impl::sync_colliders(bool newcomers_only) {
  if (dirty.empty()) return;
  syncing.swap(dirty);
  auto id_of = [this](std::uint32_t i) { return colliders[i] ? colliders[i]->id : 0; };
  std::sort(syncing.begin(), syncing.end(),
            [&](std::uint32_t x, std::uint32_t y) { return id_of(x) < id_of(y); });
  for (std::uint32_t i : syncing) {
    ColliderSlot* c = colliders[i].get();
    if (!c || !c->dirty) continue;
    if (newcomers_only && c->placed) {
      dirty.push_back(i);
      continue;
    }
    c->dirty = false;
    sync_collider(*c);
  }
  syncing.clear();
}

void Physics::Impl::sync_structure(bool newcomers_only) {
  joined = false;
  for (BodySlot* b : bodies_in_world())
    if ((b->body->kinematic_ != b->applied_kinematic || b->body->mass != b->applied_mass))
      b->dirty = true;
  sync_colliders(newcomers_only);
  for (BodySlot* b : bodies_in_world())
    if (b->dirty) rebuild(*b);
}

void Physics::Impl::sync_poses() {
  for (BodySlot* b : bodies_in_world())
    if (b->moved) sync_body_pose(*b);
}

void Physics::Impl::sync_body_pose(BodySlot& b) {
  b.moved = false;
  const Transform& t = b.body->object().transform();
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  btRigidBody& bt = *b.bt;
  if (b.body->kinematic_) {
    bt.setWorldTransform(pose(p, q));
  } else if (!b.written || !(p == b.written_position) || !(q == b.written_rotation)) {
    // Moved by its transform since physics last moved it: a teleport.
    bt.setWorldTransform(pose(p, q));
    bt.setInterpolationWorldTransform(pose(p, q));
    bt.activate(true);
    remember_written(b, p, q);
  }
}

void Physics::Impl::remember_written(BodySlot& b, Vec3 position, Quat rotation) {
  b.written = true;
  b.written_position = position;
  b.written_rotation = rotation;
}

void Physics::Impl::place_own(ColliderSlot& c) {
  const btTransform now = collider_pose(c);
  if (same_pose(now, c.own->getWorldTransform())) return;
  if (!c.moved && !c.attached) {
    // A static collider or trigger moved by its transform: from now on it is kinematic-static,
    // awake.
    c.moved = true;
    c.own->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                             (c.placed_trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.own->setActivationState(DISABLE_DEACTIVATION);
  }
  c.own->setWorldTransform(now);
}

void Physics::Impl::apply_settings_and_forces(float step) {
  for (BodySlot* b : bodies_in_world()) {
    RigidBody& rb = *b->body;
    btRigidBody& bt = *b->bt;
    BodySettings want;
    want.gravity = rb.use_gravity ? owner.gravity_ : Vec3{};
    want.drag = rb.drag;
    want.angular_drag = rb.angular_drag;
    want.step = step;
    want.frozen = static_cast<std::uint8_t>(rb.freeze_position_x | rb.freeze_position_y << 1 |
                                            rb.freeze_position_z << 2 | rb.freeze_rotation_x << 3 |
                                            rb.freeze_rotation_y << 4 | rb.freeze_rotation_z << 5);
    if (!(want == b->applied)) {
      bt.setGravity(to_bt(want.gravity));
      bt.setDamping(damping_for(rb.drag, step), damping_for(rb.angular_drag, step));
      bt.setLinearFactor(
          freeze_factor(rb.freeze_position_x, rb.freeze_position_y, rb.freeze_position_z));
      bt.setAngularFactor(
          freeze_factor(rb.freeze_rotation_x, rb.freeze_rotation_y, rb.freeze_rotation_z));
      b->applied = want;
    }
    if (!rb.kinematic_) {
      if (has_pending(rb)) {
        apply_pending(rb, bt);
        clear_pending(rb);
      }
      // Factors only filter forces; a frozen axis keeps no velocity of its own either.
      if (want.frozen && bt.isActive()) {
        bt.setLinearVelocity(bt.getLinearVelocity() * bt.getLinearFactor());
        bt.setAngularVelocity(bt.getAngularVelocity() * bt.getAngularFactor());
      }
    } else {
      clear_pending(rb);
    }
    b->pre_step_velocity = from_bt(bt.getLinearVelocity());
  }
}

bool Physics::Impl::has_pending(const RigidBody& rb) {
  const RigidBody::Motion& m = rb.motion_.value;
  return !is_zero(m.force) || !is_zero(m.impulse) || !is_zero(m.velocity_change) ||
         !is_zero(m.torque) || !is_zero(m.angular_impulse) || !is_zero(m.angular_velocity_change);
}

void Physics::Impl::apply_pending(RigidBody& rb, btRigidBody& bt) {
  const RigidBody::Motion& m = rb.motion_.value;
  bt.activate(true);
  bt.applyCentralForce(to_bt(m.force));
  bt.applyCentralImpulse(to_bt(m.impulse));
  bt.setLinearVelocity(bt.getLinearVelocity() + to_bt(m.velocity_change) * bt.getLinearFactor());
  bt.applyTorque(to_bt(m.torque));
  bt.applyTorqueImpulse(to_bt(m.angular_impulse));
  bt.setAngularVelocity(bt.getAngularVelocity() +
                        to_bt(m.angular_velocity_change) * bt.getAngularFactor());
}

void Physics::Impl::clear_pending(RigidBody& rb) {
  RigidBody::Motion& m = rb.motion_.value;
  m.force = m.impulse = m.velocity_change = Vec3{};
  m.torque = m.angular_impulse = m.angular_velocity_change = Vec3{};
}

void Physics::Impl::write_back() {
  for (BodySlot* b : bodies_in_world()) {
    if (b->body->kinematic_ || !b->in_world || !b->bt->isActive()) continue;
    Object& o = b->body->object();
    Transform& t = o.transform();
    const btTransform& w = b->bt->getWorldTransform();
    quiet = true;
    t.set_position(from_bt(w.getOrigin()));
    t.set_rotation(from_bt(w.getRotation()));
    quiet = false;
    remember_written(*b, t.position(), t.rotation());
    moved_by_physics(o, *b);
  }
}

// What rides along on objects of its own follows the body; its compound moves with it as it
// is; bodies below it are moved.
void Physics::Impl::moved_by_physics(Object& o, BodySlot& body) {
  for (ColliderSlot* r : body.riders) mark_dirty(*r);
  for (std::size_t i = 0; i < o.child_count(); ++i) {
    Object& child = *o.child(i);
    if (child.physics_parts()) moved_below(child, body);
  }
}

void Physics::Impl::moved_below(Object& o, BodySlot& body) {
  each_part(o, [&](Component& c) {
    if (c.is<Collider>()) {
      ColliderSlot* s = static_cast<Collider&>(c).slot_.value;
      if (s && !(s->in_compound && s->attached == &body)) mark_dirty(*s);
    } else if (BodySlot* b = static_cast<RigidBody&>(c).slot_.value; b && b != &body) {
      b->moved = true;
    }
  });
}

}  // namespace platform
