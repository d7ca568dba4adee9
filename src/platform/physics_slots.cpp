// Bodies and colliders joining and leaving the physics world: their slots, reused as they
// free.
#include <utility>

#include "platform/physics_impl.h"

namespace platform {

// Each registered body or collider has a heap slot owned by a table, and its component holds a
// plain pointer to it. Table indexes are reused, so an index kept for later is paired with the
// component's id, and a mismatch means the slot has changed hands. Joining only fills the slot and
// queues work; the sync builds shapes and enters them in the world. Leaving detaches everything
// that points at the slot before it is emptied and perhaps kept as a spare.
ColliderSlot* Physics::Impl::live_collider(std::uint32_t slot, std::uint64_t id) const {
  ColliderSlot* c = slot < colliders.size() ? colliders[slot].get() : nullptr;
  return c && c->id == id ? c : nullptr;
}

// The list is refilled only on the first call after a body has joined or left, which also
// invalidates iteration over the reference returned earlier.
const std::vector<BodySlot*>& Physics::Impl::bodies_in_world() {
  if (std::exchange(bodies_changed, false)) {
    live_bodies.clear();
    for (const auto& b : bodies)
      if (b) live_bodies.push_back(b.get());
  }
  return live_bodies;
}

void Physics::Impl::add_body(RigidBody& rb) {
  auto slot = take_spare_body();
  slot->body = &rb;
  slot->id = rb.id();
  // An empty compound gives the body a shape until rebuild sets the real one and adds the body to
  // the world.
  slot->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, kSmallestMass), nullptr,
                                                slot->compound.get());
  slot->bt = std::make_unique<btRigidBody>(info);
  btRigidBody& bt = *slot->bt;
  bt.setUserPointer(slot.get());
  bt.setUserIndex(kBodyObject);
  // Without this flag Bullet would overwrite the body's own gravity with the world's each time
  // rebuild adds it again.
  bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  bt.setSleepingThresholds(kSleepLinear, kSleepAngular);
  bt.setWorldTransform(body_pose(*slot));
  bt.setInterpolationWorldTransform(body_pose(*slot));
  // remove_body stores the velocities here, so a body that leaves and rejoins carries on at its
  // former speed.
  bt.setLinearVelocity(to_bt(rb.motion_.value.velocity));
  bt.setAngularVelocity(to_bt(rb.motion_.value.angular_velocity));
  rb.slot_.value = slot.get();
  joined = true;
  ++body_total;
  take_slot(bodies, free_bodies, std::move(slot));
  bodies_changed = true;
  rb.object().count_physics(+1);
  // The colliders on and below it may now belong to it.
  each_part(rb.object(), [&](Component& c) {
    if (c.is<Collider>())
      if (ColliderSlot* s = static_cast<Collider&>(c).slot_.value) mark_dirty(*s);
  });
}

void Physics::Impl::remove_body(RigidBody& rb) {
  BodySlot* b = rb.slot_.value;
  // Velocities are saved while the Bullet body still exists.
  rb.motion_.value.velocity = from_bt(b->bt->getLinearVelocity());
  rb.motion_.value.angular_velocity = from_bt(b->bt->getAngularVelocity());
  if (b->in_world) dynamics.removeRigidBody(b->bt.get());
  // Its colliders fall back to static (or to another body) at the next step.
  for (auto* list : {&b->children, &b->riders})
    for (ColliderSlot* c : *list) {
      // Detached by hand, since unplace would erase from the list being walked and rebuild a body
      // that is leaving. Clearing placed lets even a newcomers-only sync place the collider again.
      if (c->own) {
        dynamics.removeCollisionObject(c->own.get());
        c->own.reset();
      }
      c->attached = nullptr;
      c->in_compound = false;
      c->child_index = -1;
      c->placed = false;
      mark_dirty(*c);
    }
  rb.slot_.value = nullptr;
  rb.object().count_physics(-1);
  --body_total;
  free_bodies.push_back(b->index);
  bodies_changed = true;
  // This comes last, as b is read up to here; the emptied table entry is what bodies_in_world
  // skips.
  give_spare(std::move(bodies[b->index]));
}

void Physics::Impl::add_collider(Collider& c) {
  auto slot = take_spare_collider();
  slot->collider = &c;
  slot->id = c.id();
  c.slot_.value = slot.get();
  joined = true;
  ++collider_total;
  // The dirty queue holds indexes, so the slot can be queued only after take_slot has given it
  // one.
  mark_dirty(*colliders[take_slot(colliders, free_colliders, std::move(slot))]);
  c.object().count_physics(+1);
}

void Physics::Impl::remove_collider(Collider& c) {
  ColliderSlot& leaving = *c.slot_.value;
  // Copied first, because ending contacts can run handlers that release this very slot.
  const std::uint32_t index = leaving.index;
  const std::uint64_t id = leaving.id;
  end_contacts(leaving);
  // An exit handler may have destroyed it meanwhile (and so removed it already).
  ColliderSlot* slot = live_collider(index, id);
  if (!slot) return;
  // The body's compound is rebuilt without this collider while its shape is still alive.
  unplace(*slot);
  c.slot_.value = nullptr;
  c.object().count_physics(-1);
  --collider_total;
  // The index may still wait in the dirty queue. sync_colliders passes over an empty entry, and if
  // a newcomer has queued the same index again, the second visit finds its flag already cleared.
  free_colliders.push_back(index);
  give_spare(std::move(colliders[index]));
}

void Physics::Impl::changed(Collider& c) {
  if (c.slot_.value) mark_dirty(*c.slot_.value);
}

std::unique_ptr<ColliderSlot> Physics::Impl::new_collider_slot() {
  auto slot = std::make_unique<ColliderSlot>();
  slot->pairs.reserve(detail::kPairsPerCollider);
  return slot;
}

std::unique_ptr<BodySlot> Physics::Impl::new_body_slot() {
  auto slot = std::make_unique<BodySlot>();
  slot->children.reserve(detail::kCollidersPerBody);
  slot->riders.reserve(detail::kCollidersPerBody);
  return slot;
}

std::unique_ptr<BodySlot> Physics::Impl::take_spare_body() {
  if (spare_bodies.empty()) return new_body_slot();
  auto slot = std::move(spare_bodies.back());
  spare_bodies.pop_back();
  return slot;
}

std::unique_ptr<ColliderSlot> Physics::Impl::take_spare_collider() {
  if (spare_colliders.empty()) return new_collider_slot();
  auto slot = std::move(spare_colliders.back());
  spare_colliders.pop_back();
  return slot;
}

// Bullet's objects go at once, in the order the slot's own destruction would take them.
void Physics::Impl::give_spare(std::unique_ptr<BodySlot> slot) {
  // The Bullet body points at the compound, so it goes first.
  slot->bt.reset();
  slot->compound.reset();
  if (spare_bodies.size() >= kSparesKept) return;
  // The lists are moved out around the reset so that their reserved memory survives for the next
  // body.
  auto children = std::move(slot->children);
  auto riders = std::move(slot->riders);
  children.clear();
  riders.clear();
  *slot = BodySlot{};
  slot->children = std::move(children);
  slot->riders = std::move(riders);
  spare_bodies.push_back(std::move(slot));
}

void Physics::Impl::give_spare(std::unique_ptr<ColliderSlot> slot) {
  slot->own.reset();
  slot->triangles.reset();
  slot->shape.reset();
  if (spare_colliders.size() >= kSparesKept) return;
  // The pair list keeps its capacity in the same way, while every other field returns to its
  // default.
  auto pairs = std::move(slot->pairs);
  pairs.clear();
  *slot = ColliderSlot{};
  slot->pairs = std::move(pairs);
  spare_colliders.push_back(std::move(slot));
}

}  // namespace platform
