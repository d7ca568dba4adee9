/*
 * Runs the physics service's outer layer: it sets up the Impl that owns the Bullet world, drives
 * each step and forwards joins, leaves and moves to it. Components reach it through add, remove
 * and refresh, and the world through object_moved and physics_step. A step brings transforms into
 * Bullet, runs the registered actions, simulates, writes poses back and only then delivers contact
 * events. A component's slot pointer is the shared mark of being in the physics world, and tells
 * these functions whether there is anything to do.
 */
#include "platform/physics.h"

#include <chrono>

#include "platform/physics_impl.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

// Reads p.gravity_ while Physics is still being constructed, which works because gravity_ is
// declared ahead of impl_ and so is already initialised.
Physics::Impl::Impl(Physics& p, World& w) : owner(p), world(w) {
  dynamics.setGravity(to_bt(p.gravity_));
  // Room for the contacts of a busy level (the game's reach some 40 pairs at once), so that
  // contacts coming and going in play never grow a list.
  for (auto* list : {&free_pairs, &order, &fresh, &next_order}) list->reserve(kPairsAhead);
  pool.reserve(kPairsAhead);
  to_sleep.reserve(kPairsAhead);
  events.reserve(kPairsAhead);
  pair_index.reserve(kPairsAhead);
  touches.reserve(kPointsAhead);
  contacts.reserve(kPointsAhead);
  // Colliders queued to sync (a busy frame moves as many as it has pairs), and the receivers
  // and collisions of deliveries nested a few deep (a hook whose move delivers again).
  for (auto* list : {&dirty, &syncing}) list->reserve(kPairsAhead);
  spare_bodies.reserve(kSparesKept);
  spare_colliders.reserve(kSparesKept);
  for (std::size_t i = 0; i < kSparesAhead; ++i) {
    spare_bodies.push_back(new_body_slot());
    spare_colliders.push_back(new_collider_slot());
  }
  for (int depth = 0; depth < kDeliveryDepthAhead; ++depth) {
    receiver_lists.emplace_back().reserve(kReceiversAhead);
    collisions.emplace_back().contacts.reserve(kPointsPerPair);
  }
  dynamics.getPairCache()->setOverlapFilterCallback(&nested_bodies);
}

// ---- Physics ----

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(*this, world)) {
  world.set_move_listener(this);
}

// The listener is cleared in the destructor body, before impl_ is destroyed, so the world is not
// left calling object_moved on a dead service.
Physics::~Physics() {
  impl_->world.set_move_listener(nullptr);
}

void Physics::object_moved(Object& object) {
  impl_->moved(object);
}

void Physics::physics_step(float step) {
  Impl& im = *impl_;
  auto timed = [&](double& total, auto&& phase) {
    // The total's address identifies the phase: with phases off, every total but profile_.simulate
    // runs untimed.
    if (!profiling_ || (!profiling_phases_ && &total != &profile_.simulate)) return phase();
    const auto t0 = Clock::now();
    phase();
    total += seconds_since(t0);
  };
  timed(profile_.sync, [&] {
    im.sync_structure();
    im.sync_poses();
    im.apply_settings_and_forces(step);
  });
  timed(profile_.actions, [&] {
    // before_simulate must not add or remove actions, since that would change the vector being
    // iterated.
    for (PhysicsAction* action : actions_) action->before_simulate(step);
  });
  // Zero substeps makes Bullet advance by exactly `step`, with no accumulated remainder or
  // interpolation.
  timed(profile_.simulate, [&] { im.dynamics.stepSimulation(step, 0, step); });
  timed(profile_.write_back, [&] {
    im.write_back();
    im.put_placed_to_sleep();
  });
  // Comes after the write-back, so hooks that hear a contact read transforms already moved by this
  // step.
  timed(profile_.contacts, [&] {
    im.collect_touches();
    im.derive_events();
    im.deliver_events();
  });
  if (profiling_) ++profile_.steps;
}

void Physics::set_profiling(bool on, bool phases) {
  profiling_ = on;
  profiling_phases_ = phases;
  profile_ = {};
}

void Physics::sync_transforms() {
  impl_->sync_structure();
  impl_->sync_poses();
  // Refreshes the broadphase boxes, which otherwise wait for the next simulation.
  impl_->dynamics.updateAabbs();
}

btDiscreteDynamicsWorld& Physics::bullet_world() {
  return impl_->dynamics;
}

btRigidBody* Physics::bullet_body(const RigidBody& body) {
  return body.slot_.value ? body.slot_.value->bt.get() : nullptr;
}

void Physics::add_action(PhysicsAction& action) {
  if (std::find(actions_.begin(), actions_.end(), &action) != actions_.end()) return;
  // Equal orders keep their joining order: adding a 3 to 1, 3, 5 gives 1, 3, 3, 5 with the new one
  // third. The place is chosen only here, so `order` must be set beforehand.
  actions_.insert(std::upper_bound(actions_.begin(), actions_.end(), &action,
                                   [](const PhysicsAction* a, const PhysicsAction* b) {
                                     return a->order < b->order;
                                   }),
                  &action);
}

void Physics::remove_action(PhysicsAction& action) {
  std::erase(actions_, &action);
}

std::size_t Physics::body_count() const {
  return impl_->body_total;
}
std::size_t Physics::collider_count() const {
  return impl_->collider_total;
}

void Physics::add(RigidBody& body) {
  if (!body.slot_.value) impl_->add_body(body);
}
void Physics::remove(RigidBody& body) {
  if (body.slot_.value) impl_->remove_body(body);
}
void Physics::refresh(Collider& collider) {
  impl_->changed(collider);
}
void Physics::add(Collider& collider) {
  if (!collider.slot_.value) impl_->add_collider(collider);
}
void Physics::remove(Collider& collider) {
  if (collider.slot_.value) impl_->remove_collider(collider);
}

void PhysicsAction::join_physics(World& world, std::uint64_t at) {
  order = at;
  world.service<Physics>().add_action(*this);
  joined_.value = true;
}

bool PhysicsAction::leave_physics(World& world) {
  if (!joined_.value) return false;
  joined_.value = false;
  // Uses find_service because the physics service may already be gone; the action still counts as
  // having left.
  if (auto* physics = world.find_service<Physics>()) physics->remove_action(*this);
  return true;
}

}  // namespace platform
