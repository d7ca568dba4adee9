// Contact events: the pairs of this step against those of the last give enter, stay and exit,
// delivered to the behaviours of both sides.
#include "platform/physics_impl.h"

namespace platform {

void Physics::Impl::derive_events() {
  events.clear();
  auto by_key = [this](std::uint32_t x, std::uint32_t y) { return pool[x].before(pool[y]); };
  std::sort(fresh.begin(), fresh.end(), by_key);
  next_order.clear();
  std::size_t i = 0, j = 0;
  while (i < order.size() || j < fresh.size()) {
    if (j == fresh.size() || (i < order.size() && by_key(order[i], fresh[j]))) {
      const std::uint32_t k = order[i++];
      Pair& p = pool[k];
      if (p.dead) {
        free_pairs.push_back(k);
      } else if (p.seen == stamp) {
        events.push_back({EventType::stay, {}, k, 0});
        next_order.push_back(k);
      } else {
        events.push_back({EventType::exit, p, 0, p.told});
        unlink(k);
        // Bullet may keep the manifold of a parted pair until its broadphase pair is swept,
        // still naming this slot: a free slot must never pass as that pair when they touch
        // again, or the new touch would go unheard.
        p.dead = true;
        free_pairs.push_back(k);
      }
    } else {
      const std::uint32_t k = fresh[j++];
      events.push_back({EventType::enter, {}, k, 0});
      next_order.push_back(k);
    }
  }
  order.swap(next_order);
}

void Physics::Impl::deliver_events() {
  delivering = true;
  for (cursor = 0; cursor < events.size(); ++cursor) {
    Event& e = events[cursor];
    if (e.type == EventType::exit)
      deliver_exit(e);
    else
      deliver_touch(e.type, e.index);
  }
  delivering = false;
}

// The hooks anyone on each side of the pair has, looked up again after components came or went.
void Physics::Impl::refresh_hooks(Pair& p) {
  if (p.hooks_version == world.component_version()) return;
  ColliderSlot* a = live_collider(p.slot_a, p.a);
  ColliderSlot* b = live_collider(p.slot_b, p.b);
  p.hooks[0] = a ? side_hooks(*a) : 0;
  p.hooks[1] = b ? side_hooks(*b) : 0;
  p.hooks_version = world.component_version();
}

// Whether anyone on that side of the pair has the hook.
bool Physics::Impl::side_listens(Pair& p, int side, std::uint8_t hook) {
  refresh_hooks(p);
  return p.hooks[side] & hook;
}

// Enter or stay, side a first; a handler may end the pair before side b hears it.
void Physics::Impl::deliver_touch(EventType type, std::uint32_t index) {
  const std::uint8_t hook = hook_bit(type, pool[index].trigger);
  Pair& first = pool[index];
  if (first.dead) return;
  refresh_hooks(first);
  if (!((first.hooks[0] | first.hooks[1]) & hook)) {
    // No one listens on either side (most stays cost this test): no handler runs between them.
    if (type == EventType::enter) first.told |= side_bit(0) | side_bit(1);
    return;
  }
  for (int side = 0; side < 2; ++side) {
    Pair& p = pool[index];
    if (p.dead) return;
    if (type == EventType::enter) p.told |= side_bit(side);
    if (!side_listens(p, side, hook)) continue;
    ColliderSlot* self = side ? live_collider(p.slot_b, p.b) : live_collider(p.slot_a, p.a);
    ColliderSlot* other = side ? live_collider(p.slot_a, p.a) : live_collider(p.slot_b, p.b);
    if (!self || !other) return;
    deliver_side(type, p, *self, *other);
  }
}

void Physics::Impl::deliver_exit(Event& e) {
  for (int side = 0; side < 2; ++side) {
    if (!(e.pending & side_bit(side))) continue;
    e.pending &= ~side_bit(side);
    deliver_exit_to(e.pair, side);
  }
}

void Physics::Impl::deliver_exit_to(Pair p, int side) {
  if (!side_listens(p, side, hook_bit(EventType::exit, p.trigger))) return;
  ColliderSlot* self = side ? live_collider(p.slot_b, p.b) : live_collider(p.slot_a, p.a);
  ColliderSlot* other = side ? live_collider(p.slot_a, p.a) : live_collider(p.slot_b, p.b);
  if (self && other) deliver_side(EventType::exit, p, *self, *other);
}

std::uint8_t Physics::Impl::hook_bit(EventType type, bool trigger) {
  static constexpr std::uint8_t bits[2][3] = {{kCollisionEnter, kCollisionStay, kCollisionExit},
                                              {kTriggerEnter, kTriggerStay, kTriggerExit}};
  return bits[trigger ? 1 : 0][static_cast<int>(type)];
}

// The behaviours of `o` that have the hook of their own (the others would do nothing).
void Physics::Impl::add_receivers(const Object& o, std::uint8_t hook,
                                  std::vector<std::uint64_t>& out) {
  for (const auto& c : o.components())
    if (hooks_of(*c) & hook) out.push_back(c->id());
}

std::uint8_t Physics::Impl::hooks_of(const Component& c) {
  if (!c.is_behaviour()) return 0;
  const TypeInfo* t = c.type();
  return t ? t->contact_hooks : 0xff;
}

// The contact hooks anyone on `c`'s side has, remembered until components come or go.
std::uint8_t Physics::Impl::side_hooks(ColliderSlot& c) {
  if (c.hooks_version == world.component_version()) return c.hooks;
  std::uint8_t hooks = 0;
  const Object& own = c.collider->object();
  for (const auto& comp : own.components()) hooks |= hooks_of(*comp);
  if (c.attached && &c.attached->body->object() != &own)
    for (const auto& comp : c.attached->body->object().components()) hooks |= hooks_of(*comp);
  c.hooks = hooks;
  c.hooks_version = world.component_version();
  return hooks;
}

Vec3 Physics::Impl::velocity_of(const ColliderSlot& c) {
  return c.attached ? c.attached->pre_step_velocity : Vec3{};
}

// Tells the enabled behaviours on `self`'s side that they touch (or stopped touching) `other`.
void Physics::Impl::deliver_side(EventType type, const Pair& p, ColliderSlot& self,
                                 ColliderSlot& other) {
  const std::uint8_t hook = hook_bit(type, p.trigger);
  if (receiver_lists.size() <= depth) receiver_lists.emplace_back().reserve(kReceiversAhead);
  if (collisions.size() <= depth) collisions.emplace_back().contacts.reserve(kPointsPerPair);
  std::vector<std::uint64_t>& receivers = receiver_lists[depth];
  receivers.clear();
  const Object& own = self.collider->object();
  add_receivers(own, hook, receivers);
  if (self.attached && &self.attached->body->object() != &own)
    add_receivers(self.attached->body->object(), hook, receivers);
  if (receivers.empty()) return;
  Collision& collision = collisions[depth];
  ++depth;
  Collider& other_collider = *other.collider;
  const std::uint32_t other_slot = other.index;
  const std::uint64_t other_id = other.id;
  if (!p.trigger) fill_collision(collision, type, p, self, other);
  for (std::uint64_t id : receivers) {
    if (!live_collider(other_slot, other_id)) break;  // a handler removed the other collider
    Component* c = world.component(id);
    if (!c || !c->enabled() || c->object().destroyed() || !c->object().active_in_hierarchy())
      continue;
    call_hook(static_cast<Behaviour&>(*c), type, p.trigger, other_collider, collision);
  }
  --depth;
}

void Physics::Impl::fill_collision(Collision& out, EventType type, const Pair& p,
                                   const ColliderSlot& self, const ColliderSlot& other) {
  out.collider = other.collider;
  out.object = &other.collider->object();
  out.rigid_body = other.attached ? other.attached->body : nullptr;
  out.relative_velocity = velocity_of(other) - velocity_of(self);
  out.contacts.clear();
  if (type == EventType::exit) return;
  const float sign = self.id == p.a ? 1.0f : -1.0f;
  for (std::uint32_t k = p.first; k < p.first + p.count; ++k)
    out.contacts.push_back({contacts[k].point, contacts[k].normal * sign});
}

void Physics::Impl::call_hook(Behaviour& b, EventType type, bool trigger, Collider& other,
                              const Collision& collision) {
  if (trigger) {
    if (type == EventType::enter)
      b.on_trigger_enter(other);
    else if (type == EventType::stay)
      b.on_trigger_stay(other);
    else
      b.on_trigger_exit(other);
  } else {
    if (type == EventType::enter)
      b.on_collision_enter(collision);
    else if (type == EventType::stay)
      b.on_collision_stay(collision);
    else
      b.on_collision_exit(collision);
  }
}

// A collider leaves: its contacts end now, and the sides that heard enter hear exit (while
// the leaving collider is still registered, so both sides can be named).
void Physics::Impl::end_contacts(ColliderSlot& leaving) {
  std::vector<std::uint32_t> mine;
  mine.swap(leaving.pairs);
  for (std::uint32_t k : mine) {
    if (pool[k].dead) continue;
    unlink(k);
    pool[k].dead = true;
    const Pair ended = pool[k];
    exit_sides(ended, ended.told);
  }
  // The list keeps its room for the slot's next collider (a pooled copy joining again).
  if (leaving.pairs.empty()) {
    mine.clear();
    leaving.pairs.swap(mine);
  }
  if (!delivering) return;
  auto involves = [&](const Pair& p) { return p.a == leaving.id || p.b == leaving.id; };
  for (std::size_t k = cursor; k < events.size(); ++k) {
    Event& e = events[k];
    if (e.type != EventType::exit || !e.pending || !involves(e.pair)) continue;
    exit_sides(e.pair, std::exchange(e.pending, 0));
  }
}

void Physics::Impl::exit_sides(const Pair& p, std::uint8_t sides) {
  for (int side = 0; side < 2; ++side)
    if (sides & side_bit(side)) deliver_exit_to(p, side);
}

}  // namespace platform
