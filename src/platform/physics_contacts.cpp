// This step's touching pairs, read from Bullet's contact manifolds; and the broadphase filter
// that keeps a body from touching what rides below it.
#include "platform/physics_impl.h"

namespace platform {

const Object* Physics::Impl::NestedBodies::holder(const btBroadphaseProxy* proxy) {
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (o->getUserIndex() == kBodyObject)
    return &static_cast<const BodySlot*>(o->getUserPointer())->body->object();
  if (o->getUserIndex() != kColliderObject) return nullptr;
  const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
  return c->attached ? &c->attached->body->object() : &c->collider->object();
}

bool Physics::Impl::NestedBodies::needBroadphaseCollision(btBroadphaseProxy* a,
                                                          btBroadphaseProxy* b) const {
  if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
      !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
    return false;
  const Object* x = holder(a);
  const Object* y = holder(b);
  return !x || !y || !(x->is_descendant_of(*y) || y->is_descendant_of(*x));
}

ColliderSlot* Physics::Impl::resolve(const btCollisionObject* o, int child) {
  if (o->getUserIndex() == kColliderObject) return static_cast<ColliderSlot*>(o->getUserPointer());
  if (o->getUserIndex() != kBodyObject) return nullptr;
  auto* b = static_cast<BodySlot*>(o->getUserPointer());
  if (b->only) return b->only;
  if (b->children.empty()) return nullptr;
  const bool valid = child >= 0 && static_cast<std::size_t>(child) < b->children.size();
  return b->children[valid ? child : 0];
}

// Whether every point on `o`'s side names the same collider (all but bodies of several).
bool Physics::Impl::names_one(const btCollisionObject* o) {
  if (o->getUserIndex() != kBodyObject) return true;
  const auto* b = static_cast<const BodySlot*>(o->getUserPointer());
  return b->only || b->children.size() <= 1;
}

std::uint32_t Physics::Impl::new_pair(ColliderSlot& lo, ColliderSlot& hi, bool trigger) {
  Pair p;
  p.a = lo.id;
  p.b = hi.id;
  p.slot_a = lo.index;
  p.slot_b = hi.index;
  p.trigger = trigger;
  p.born = ++pairs_made;
  std::uint32_t index;
  if (free_pairs.empty()) {
    index = static_cast<std::uint32_t>(pool.size());
    pool.push_back(p);
  } else {
    index = free_pairs.back();
    free_pairs.pop_back();
    pool[index] = p;
  }
  lo.pairs.push_back(index);
  hi.pairs.push_back(index);
  fresh.push_back(index);
  return index;
}

// The pair of two colliders. A manifold remembers the pair it last named (in the companion
// ids, which Bullet leaves to its user), so a lasting contact costs no table lookup.
std::uint32_t Physics::Impl::pair_of(btPersistentManifold& m, ColliderSlot& lo, ColliderSlot& hi,
                                     bool trigger) {
  const auto cached = static_cast<std::uint32_t>(m.m_companionIdA);
  if (cached < pool.size()) {
    const Pair& p = pool[cached];
    if (!p.dead && p.a == lo.id && p.b == hi.id && p.trigger == trigger &&
        m.m_companionIdB == static_cast<int>(p.born))
      return cached;
  }
  std::uint32_t& found = pair_index[(std::uint64_t{lo.index} << 33) |
                                    (std::uint64_t{hi.index} << 1) | (trigger ? 1 : 0)];
  if (found == PairMap::kNone) found = new_pair(lo, hi, trigger);
  m.m_companionIdA = static_cast<int>(found);
  m.m_companionIdB = static_cast<int>(pool[found].born);
  return found;
}

// This step's touching points, by pair; pairs not seen before are `fresh`.
void Physics::Impl::collect_touches() {
  ++stamp;
  touches.clear();
  fresh.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0) continue;
    // A side that names one collider is resolved once for all its points.
    const btCollisionObject* body0 = m->getBody0();
    const btCollisionObject* body1 = m->getBody1();
    const bool one0 = names_one(body0), one1 = names_one(body1);
    ColliderSlot* const fixed0 = one0 ? resolve(body0, 0) : nullptr;
    ColliderSlot* const fixed1 = one1 ? resolve(body1, 0) : nullptr;
    // Then every point names the same pair, and a pair passed over or a trigger (whose points
    // are never told) has nothing more to learn from the manifold's other points.
    const bool one_pair = one0 && one1;
    // The pair of the last point, looked up again only when a point names other colliders.
    ColliderSlot* last0 = nullptr;
    ColliderSlot* last1 = nullptr;
    std::uint32_t slot = PairMap::kNone;
    bool trigger = false, flipped = false;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kContactOffset) continue;
      ColliderSlot* c0 = one0 ? fixed0 : resolve(body0, pt.m_index0);
      ColliderSlot* c1 = one1 ? fixed1 : resolve(body1, pt.m_index1);
      if (c0 != last0 || c1 != last1) {
        last0 = c0;
        last1 = c1;
        slot = PairMap::kNone;
        // Not the parts of one body.
        if (c0 && c1 && c0 != c1 && !(c0->attached && c0->attached == c1->attached)) {
          trigger = c0->placed_trigger || c1->placed_trigger;
          flipped = c1->id < c0->id;
          if (flipped) std::swap(c0, c1);
          slot = pair_of(*m, *c0, *c1, trigger);
        }
      }
      if (slot == PairMap::kNone) {
        if (one_pair) break;
        continue;
      }
      Pair& p = pool[slot];
      if (p.seen != stamp) {
        p.seen = stamp;
        p.count = 0;
      }
      if (trigger) {
        if (one_pair) break;
        continue;
      }
      const Vec3 point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      const Vec3 normal = from_bt(pt.m_normalWorldOnB);  // points toward body 0
      ++p.count;
      touches.push_back({slot, {point, flipped ? -normal : normal}});
    }
  }
  // Points of one pair side by side, in the order they came.
  contacts.resize(touches.size());
  std::uint32_t offset = 0;
  for (const Touch& t : touches) {
    Pair& p = pool[t.pair];
    if (p.filled_at != stamp) {
      p.filled_at = stamp;
      p.first = offset;
      p.filled = 0;
      offset += p.count;
    }
    contacts[p.first + p.filled++] = t.contact;
  }
}

// Ends a pair: out of the index and its colliders' lists; its slot is freed as it leaves
// `order`.
void Physics::Impl::unlink(std::uint32_t index) {
  Pair& p = pool[index];
  pair_index.erase(p.key());
  for (auto [slot, id] : {std::pair{p.slot_a, p.a}, std::pair{p.slot_b, p.b}})
    if (ColliderSlot* c = live_collider(slot, id)) {
      auto& list = c->pairs;
      auto it = std::find(list.begin(), list.end(), index);
      if (it != list.end()) {
        *it = list.back();
        list.pop_back();
      }
    }
}

// Walks the last step's pairs and this step's new ones together, in key order: touching
// again is stay, new is enter, no longer touching is exit.

}  // namespace platform
