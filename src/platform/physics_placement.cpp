// Where a collider sits in the physics world: in its body's compound, or on an object of its
// own (static, kinematic-static or trigger); and the body rebuilt around its colliders.
#include "platform/physics_impl.h"

namespace platform {

BodySlot* Physics::Impl::live_body_of(const Collider& c) {
  RigidBody* rb = c.attached_rigid_body();
  return rb ? rb->slot_.value : nullptr;
}

btTransform Physics::Impl::collider_pose(const ColliderSlot& c) {
  const Transform& t = c.collider->object().transform();
  return pose(t.transform_point(c.params.center), t.rotation());
}

btTransform Physics::Impl::body_pose(const BodySlot& b) {
  const Transform& t = b.body->object().transform();
  return pose(t.position(), t.rotation());
}

btTransform Physics::Impl::child_pose(const BodySlot& b, const ColliderSlot& c) {
  return body_pose(b).inverseTimes(collider_pose(c));
}

// A body's one collider is its shape when it sits at the body's own origin.
bool Physics::Impl::is_direct(const BodySlot& b) {
  if (b.children.size() != 1) return false;
  const ColliderSlot& c = *b.children.front();
  return &c.collider->object() == &b.body->object() && is_zero(c.params.center);
}

void Physics::Impl::mark_dirty(ColliderSlot& c) {
  if (c.dirty) return;
  c.dirty = true;
  dirty.push_back(c.index);
}

// A transform changed: the colliders and bodies on and below it follow at the next sync.
void Physics::Impl::moved(Object& o) {
  if (quiet) return;
  each_part(o, [&](Component& c) {
    if (c.is<Collider>()) {
      if (ColliderSlot* s = static_cast<Collider&>(c).slot_.value) mark_dirty(*s);
    } else if (BodySlot* b = static_cast<RigidBody&>(c).slot_.value) {
      b->moved = true;
    }
  });
}

void Physics::Impl::sync_collider(ColliderSlot& c) {
  BodySlot* body = live_body_of(*c.collider);
  const bool trigger = c.collider->is_trigger();
  ShapeParams params = c.collider->shape_params();
  // A moving body can only carry a convex mesh.
  if (params.kind == ShapeParams::Kind::mesh && body && !trigger) params.convex = true;
  const Vec3 scale = c.collider->object().transform().lossy_scale();
  const bool shape_changed = !c.built || !(params == c.params) || !(scale == c.scale);
  if (!shape_changed && c.placed && body == c.attached && trigger == c.placed_trigger) {
    follow(c);
    return;
  }
  unplace(c);
  if (shape_changed) build_shape(c, params, scale);
  c.attached = body;
  c.hooks_version = ~std::uint64_t{0};
  c.placed = true;
  c.placed_trigger = trigger;
  if (!c.shape) return;
  if (body && !trigger) {
    auto at = std::lower_bound(body->children.begin(), body->children.end(), c.id,
                               [](const ColliderSlot* s, std::uint64_t i) { return s->id < i; });
    body->children.insert(at, &c);
    body->dirty = true;
    c.in_compound = true;
  } else {
    if (body) body->riders.push_back(&c);
    create_own(c);
  }
}

// Brings a placed collider to its transform: its own object, or its place in the compound.
void Physics::Impl::follow(ColliderSlot& c) {
  if (c.own) {
    place_own(c);
  } else if (c.in_compound && c.attached->compound && c.child_index >= 0) {
    const btTransform local = child_pose(*c.attached, c);
    if (!same_pose(local, c.attached->compound->getChildTransform(c.child_index)))
      c.attached->compound->updateChildTransform(c.child_index, local);
  }
}

void Physics::Impl::create_own(ColliderSlot& c) {
  auto o = std::make_unique<btCollisionObject>();
  o->setCollisionShape(c.shape.get());
  o->setUserPointer(&c);
  o->setUserIndex(kColliderObject);
  const bool trigger = c.placed_trigger;
  // Colliders carried by a body or moved by their transform follow it each step, awake. The
  // others, triggers among them, are awake for the step that places them (so that what they
  // overlap is found) and then sleep: a body resting beside them pays no test each step, and
  // Bullet keeps their contact points until something wakes.
  const bool follows = c.attached || c.moved;
  int flags =
      follows ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  if (follows)
    o->setActivationState(DISABLE_DEACTIVATION);
  else
    to_sleep.push_back({c.index, c.id});
  o->setWorldTransform(collider_pose(c));
  const int group = trigger ? btBroadphaseProxy::SensorTrigger : btBroadphaseProxy::StaticFilter;
  const int mask = trigger ? btBroadphaseProxy::AllFilter : kMovingOnly;
  dynamics.addCollisionObject(o.get(), group, mask);
  c.own = std::move(o);
}

void Physics::Impl::put_placed_to_sleep() {
  for (auto [slot, id] : to_sleep)
    if (ColliderSlot* c = live_collider(slot, id); c && c->own && !c->moved && !c->attached)
      c->own->setActivationState(ISLAND_SLEEPING);
  to_sleep.clear();
}

void Physics::Impl::unplace(ColliderSlot& c) {
  if (c.in_compound && c.attached) {
    std::erase(c.attached->children, &c);
    rebuild(*c.attached);  // now, so that no body keeps a shape about to go
  }
  if (c.own && c.attached) std::erase(c.attached->riders, &c);
  c.in_compound = false;
  c.child_index = -1;
  if (c.own) {
    dynamics.removeCollisionObject(c.own.get());
    c.own.reset();
  }
  c.placed = false;
}

void Physics::Impl::rebuild(BodySlot& b) {
  if (b.in_world) dynamics.removeRigidBody(b.bt.get());
  b.in_world = false;
  b.only = b.children.size() == 1 ? b.children.front() : nullptr;
  // With one collider, contacts and rays name it straight from the Bullet body.
  b.bt->setUserPointer(b.only ? static_cast<void*>(b.only) : &b);
  b.bt->setUserIndex(b.only ? kColliderObject : kBodyObject);
  if (is_direct(b)) {
    b.compound.reset();
    b.children.front()->child_index = 0;
    b.bt->setCollisionShape(b.children.front()->shape.get());
  } else {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      compound->addChildShape(child_pose(b, *b.children[i]), b.children[i]->shape.get());
      b.children[i]->child_index = static_cast<int>(i);
    }
    b.bt->setCollisionShape(compound.get());
    b.compound = std::move(compound);
  }
  apply_mass(b);
  b.applied = {};  // mass props were reset: settings go to Bullet again
  const bool dynamic = !b.body->kinematic_;
  const int group = dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::KinematicFilter;
  const int mask = dynamic ? btBroadphaseProxy::AllFilter : kMovingOnly;
  dynamics.addRigidBody(b.bt.get(), group, mask);
  b.in_world = true;
  b.dirty = false;
}

void Physics::Impl::apply_mass(BodySlot& b) {
  const RigidBody& rb = *b.body;
  btRigidBody& bt = *b.bt;
  if (rb.kinematic_) {
    bt.setCollisionFlags(bt.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    bt.setMassProps(0, btVector3(0, 0, 0));
    bt.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    bt.setCollisionFlags(bt.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    const float m = std::max(rb.mass, kSmallestMass);
    btVector3 inertia(0, 0, 0);
    bt.getCollisionShape()->calculateLocalInertia(m, inertia);
    bt.setMassProps(m, inertia);
    bt.forceActivationState(ACTIVE_TAG);
    bt.activate(true);
  }
  bt.updateInertiaTensor();
  b.applied_kinematic = rb.kinematic_;
  b.applied_mass = rb.mass;
}

}  // namespace platform
