#include "platform/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "platform/log.h"
#include "platform/screen.h"

namespace platform {

namespace {

// Points within this distance count as touching (Bullet keeps points a little apart too).
constexpr float kContactOffset = 0.01f;
// A ray without a limit still needs an end point.
constexpr float kLongestRay = 1e6f;
constexpr float kSmallestExtent = 1e-4f;
constexpr float kSmallestMass = 1e-4f;
// Bullet's own sleep thresholds (0.8 m/s) would put slow bodies to sleep mid-motion.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
// What a Bullet object's user index says its user pointer is.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

btVector3 to_bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 from_bt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion to_bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
Quat from_bt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
btTransform pose(Vec3 p, Quat q) {
  return btTransform(to_bt(q), to_bt(p));
}
Vec3 abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float max_component(Vec3 v) {
  return std::max({v.x, v.y, v.z});
}
float min_component(Vec3 v) {
  return std::min({v.x, v.y, v.z});
}
bool is_zero(Vec3 v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}
bool same_pose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Static and kinematic things never collide with each other, only with bodies and triggers.
constexpr int kMovingOnly = btBroadphaseProxy::AllFilter ^
                            (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);

// Per-step damping factor that makes Bullet's v *= (1 - d)^dt match v *= 1 / (1 + drag * dt).
float damping_for(float drag, float step) {
  if (drag <= 0 || step <= 0) return 0;
  return 1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step);
}

btVector3 freeze_factor(bool x, bool y, bool z) {
  return {x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f};
}

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

// ---- Bookkeeping of the physics world ----

namespace detail {

// The settings a body last gave Bullet, so that only changes reach it.
struct BodySettings {
  Vec3 gravity;
  float drag = -1, angular_drag = -1, step = 0;
  std::uint8_t frozen = 0;  // bits: position x y z, rotation x y z
  bool operator==(const BodySettings&) const = default;
};

struct BodySlot {
  RigidBody* body = nullptr;
  std::uint64_t id = 0;
  std::uint32_t index = 0;                    // in Impl::bodies
  std::unique_ptr<btCompoundShape> compound;  // unless its one collider is its shape
  std::unique_ptr<btRigidBody> bt;
  std::vector<ColliderSlot*> children;  // its solid colliders, by id (compound child order)
  std::vector<ColliderSlot*> riders;    // its triggers, which follow it on objects of their own
  ColliderSlot* only = nullptr;         // its one solid collider, when it has exactly one
  bool dirty = true;                    // shape or mass to be rebuilt
  bool moved = true;                    // its transform changed since the last sync
  bool in_world = false;
  bool applied_kinematic = false;
  float applied_mass = -1;
  BodySettings applied;
  Vec3 written_position;  // the pose physics last gave the transform
  Quat written_rotation;
  bool written = false;
  Vec3 pre_step_velocity;
};

struct ColliderSlot {
  Collider* collider = nullptr;
  std::uint64_t id = 0;
  std::uint32_t index = 0;  // in Impl::colliders
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> triangles;  // data of a triangle-mesh shape
  ShapeParams params;
  Vec3 scale;
  bool built = false;
  BodySlot* attached = nullptr;  // the live body it moves with
  bool in_compound = false;
  bool placed = false;
  bool placed_trigger = false;
  std::unique_ptr<btCollisionObject> own;  // static, kinematic-static or trigger object
  bool moved = false;                      // a static collider that has moved: kinematic-static
  int child_index = -1;
  bool dirty = false;                // queued to be synced: joined, moved or changed
  std::vector<std::uint32_t> pairs;  // the contact pairs it is in
  // The contact hooks its side has (ContactHook bits), as of a world component version.
  std::uint8_t hooks = 0;
  std::uint64_t hooks_version = ~std::uint64_t{0};
};

}  // namespace detail

using detail::BodySettings;
using detail::BodySlot;
using detail::ColliderSlot;
using detail::ShapeParams;

namespace {

// Contact pairs by key, in one flat table: open addressing with linear probing; erasing shifts
// the following entries back, so no tombstones build up.
class PairMap {
 public:
  static constexpr std::uint32_t kNone = ~0u;

  // The value slot of `key`, added (holding kNone) when missing.
  std::uint32_t& operator[](std::uint64_t key) {
    if ((used_ + 1) * 4 > entries_.size() * 3) grow();
    std::size_t i = home(key);
    while (entries_[i].value != kNone && entries_[i].key != key) i = (i + 1) & mask_;
    if (entries_[i].value == kNone) {
      entries_[i].key = key;
      ++used_;
    }
    return entries_[i].value;
  }

  void erase(std::uint64_t key) {
    if (entries_.empty()) return;
    std::size_t i = home(key);
    while (entries_[i].value != kNone && entries_[i].key != key) i = (i + 1) & mask_;
    if (entries_[i].value == kNone) return;
    for (std::size_t j = (i + 1) & mask_; entries_[j].value != kNone; j = (j + 1) & mask_) {
      // Entry j may fill the hole unless its home lies after the hole, up to j.
      if (((j - home(entries_[j].key)) & mask_) >= ((j - i) & mask_)) {
        entries_[i] = entries_[j];
        i = j;
      }
    }
    entries_[i].value = kNone;
    --used_;
  }

 private:
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t value = kNone;
  };
  // A full 64-bit mix (one to one), so that keys alike in their bits still spread.
  std::size_t home(std::uint64_t k) const {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k) & mask_;
  }
  void grow() {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(std::max<std::size_t>(64, old.size() * 2), Entry{});
    mask_ = entries_.size() - 1;
    used_ = 0;
    for (const Entry& e : old)
      if (e.value != kNone) (*this)[e.key] = e.value;
  }
  std::vector<Entry> entries_;
  std::size_t used_ = 0;
  std::size_t mask_ = 0;
};

}  // namespace

struct Physics::Impl {
  enum class EventType { enter, stay, exit };

  struct Pair {
    std::uint64_t a = 0, b = 0;            // collider ids, a < b
    std::uint32_t slot_a = 0, slot_b = 0;  // their slots
    bool trigger = false;
    std::uint8_t told = 0;               // sides that heard enter (1: a, 2: b)
    bool dead = false;                   // ended by a collider leaving
    std::uint32_t seen = 0;              // the step it last touched
    std::uint32_t first = 0, count = 0;  // its contacts of that step
    std::uint32_t filled = 0, filled_at = 0;
    std::uint32_t born = 0;          // tells a reused slot from the pair it held before
    std::uint8_t hooks[2] = {0, 0};  // the contact hooks each side has, as of `hooks_version`
    std::uint64_t hooks_version = ~std::uint64_t{0};
    bool before(const Pair& o) const {
      if (a != o.a) return a < o.a;
      if (b != o.b) return b < o.b;
      return trigger < o.trigger;
    }
    std::uint64_t key() const {
      return (std::uint64_t{slot_a} << 33) | (std::uint64_t{slot_b} << 1) | (trigger ? 1 : 0);
    }
  };
  struct Touch {
    std::uint32_t pair;
    ContactPoint contact;  // normal toward a
  };
  struct Event {
    EventType type;
    Pair pair;                 // for exits: the pair that ended
    std::uint32_t index = 0;   // for enter and stay: the pair in `pool`
    std::uint8_t pending = 0;  // for exits: sides still to hear it
  };

  Physics& owner;
  World& world;
  // Declared before Bullet's world so that they outlive it. Slots are reused; null when free.
  std::vector<std::unique_ptr<ColliderSlot>> colliders;
  std::vector<std::unique_ptr<BodySlot>> bodies;
  std::vector<std::uint32_t> free_colliders, free_bodies;
  std::size_t collider_total = 0, body_total = 0;
  std::vector<std::uint32_t> dirty, syncing;  // collider slots queued to be synced
  bool quiet = false;                         // physics itself is writing a transform back

  // A body never touches the bodies and colliders on the objects below it (a vehicle's sensors
  // on bodies of their own would otherwise push it and be heard by it at every step).
  struct NestedBodies : btOverlapFilterCallback {
    static const Object* holder(const btBroadphaseProxy* proxy) {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() == kBodyObject)
        return &static_cast<const BodySlot*>(o->getUserPointer())->body->object();
      if (o->getUserIndex() != kColliderObject) return nullptr;
      const auto* c = static_cast<const ColliderSlot*>(o->getUserPointer());
      return c->attached ? &c->attached->body->object() : &c->collider->object();
    }
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
          !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
      const Object* x = holder(a);
      const Object* y = holder(b);
      return !x || !y || !(x->is_descendant_of(*y) || y->is_descendant_of(*x));
    }
  } nested_bodies;

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  std::vector<Pair> pool;
  std::vector<std::uint32_t> free_pairs;
  PairMap pair_index;
  std::vector<std::uint32_t> order;  // pairs touching as of the last step, in key order
  std::vector<std::uint32_t> fresh;  // pairs that began touching this step
  std::vector<std::uint32_t> next_order;
  std::uint32_t stamp = 0;
  std::uint32_t pairs_made = 0;
  std::vector<Touch> touches;
  std::vector<ContactPoint> contacts;  // of this step's pairs, grouped by pair, normals toward a
  std::vector<Event> events;
  std::size_t cursor = 0;
  bool delivering = false;
  // One scratch buffer per nesting level (a handler may end contacts and so deliver more).
  std::deque<std::vector<std::uint64_t>> receiver_lists;
  std::deque<Collision> collisions;
  std::size_t depth = 0;
  bool joined = false;  // a body or collider joined since the last sync

  Impl(Physics& p, World& w) : owner(p), world(w) {
    dynamics.setGravity(to_bt(p.gravity_));
    dynamics.getPairCache()->setOverlapFilterCallback(&nested_bodies);
  }

  ColliderSlot* live_collider(std::uint32_t slot, std::uint64_t id) const {
    ColliderSlot* c = slot < colliders.size() ? colliders[slot].get() : nullptr;
    return c && c->id == id ? c : nullptr;
  }

  template <class Slot>
  static std::uint32_t take_slot(std::vector<std::unique_ptr<Slot>>& list,
                                 std::vector<std::uint32_t>& free, std::unique_ptr<Slot> slot) {
    std::uint32_t index;
    if (free.empty()) {
      index = static_cast<std::uint32_t>(list.size());
      list.push_back(nullptr);
    } else {
      index = free.back();
      free.pop_back();
    }
    slot->index = index;
    list[index] = std::move(slot);
    return index;
  }

  // ---- shapes ----

  void build_shape(ColliderSlot& c, const ShapeParams& params, Vec3 scale) {
    c.shape.reset();
    c.triangles.reset();
    c.params = params;
    c.scale = scale;
    c.built = true;
    const Vec3 s = abs(scale);
    switch (params.kind) {
      case ShapeParams::Kind::box: {
        const Vec3 half = abs(platform::scale(params.size, s)) * 0.5f;
        auto box = std::make_unique<btBoxShape>(to_bt(clamp_extent(half)));
        // The margin lies inside the box; keep it from swallowing a thin one.
        box->setMargin(std::min(0.04f, 0.2f * std::max(kSmallestExtent, min_component(half))));
        c.shape = std::move(box);
        break;
      }
      case ShapeParams::Kind::sphere:
        c.shape = std::make_unique<btSphereShape>(
            std::max(kSmallestExtent, params.radius * max_component(s)));
        break;
      case ShapeParams::Kind::capsule:
        c.shape = capsule(params, s);
        break;
      case ShapeParams::Kind::mesh:
        build_mesh(c, params, scale);
        break;
    }
  }

  static Vec3 clamp_extent(Vec3 v) {
    return {std::max(v.x, kSmallestExtent), std::max(v.y, kSmallestExtent),
            std::max(v.z, kSmallestExtent)};
  }

  static std::unique_ptr<btCollisionShape> capsule(const ShapeParams& params, Vec3 s) {
    const int axis = std::clamp(params.direction, 0, 2);
    float across = 0;
    for (int i = 0; i < 3; ++i)
      if (i != axis) across = std::max(across, s[i]);
    const float radius = std::max(kSmallestExtent, params.radius * across);
    const float straight = std::max(0.0f, params.height * s[axis] - 2 * radius);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, straight);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, straight);
    return std::make_unique<btCapsuleShape>(radius, straight);
  }

  static void build_mesh(ColliderSlot& c, const ShapeParams& params, Vec3 scale) {
    const Object& o = c.collider->object();
    if (!params.mesh || params.mesh->vertices.empty()) {
      o.world().warn_once(
          o.path(), "mesh collider on " + o.path() + " has no mesh; it collides with nothing");
      return;
    }
    const auto& v = params.mesh->vertices;
    if (params.convex) {
      auto hull = std::make_unique<btConvexHullShape>();
      for (const Vec3& p : v) hull->addPoint(to_bt(platform::scale(p, scale)), false);
      hull->recalcLocalAabb();
      c.shape = std::move(hull);
      return;
    }
    auto data = std::make_unique<btTriangleMesh>();
    const auto& t = params.mesh->triangles;
    auto valid = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < v.size(); };
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      if (!valid(t[i]) || !valid(t[i + 1]) || !valid(t[i + 2])) continue;
      data->addTriangle(to_bt(platform::scale(v[t[i]], scale)),
                        to_bt(platform::scale(v[t[i + 1]], scale)),
                        to_bt(platform::scale(v[t[i + 2]], scale)));
    }
    if (data->getNumTriangles() == 0) {
      o.world().warn_once(
          o.path(), "mesh of " + o.path() + " has no valid triangles; it collides with nothing");
      return;
    }
    c.shape = std::make_unique<btBvhTriangleMeshShape>(data.get(), true);
    c.triangles = std::move(data);
  }

  // ---- placement ----

  static BodySlot* live_body_of(const Collider& c) {
    RigidBody* rb = c.attached_rigid_body();
    return rb ? rb->slot_.value : nullptr;
  }

  static btTransform collider_pose(const ColliderSlot& c) {
    const Transform& t = c.collider->object().transform();
    return pose(t.transform_point(c.params.center), t.rotation());
  }

  static btTransform body_pose(const BodySlot& b) {
    const Transform& t = b.body->object().transform();
    return pose(t.position(), t.rotation());
  }

  static btTransform child_pose(const BodySlot& b, const ColliderSlot& c) {
    return body_pose(b).inverseTimes(collider_pose(c));
  }

  // A body's one collider is its shape when it sits at the body's own origin.
  static bool is_direct(const BodySlot& b) {
    if (b.children.size() != 1) return false;
    const ColliderSlot& c = *b.children.front();
    return &c.collider->object() == &b.body->object() && is_zero(c.params.center);
  }

  void mark_dirty(ColliderSlot& c) {
    if (c.dirty) return;
    c.dirty = true;
    dirty.push_back(c.index);
  }

  // Visits the physics parts on `o` and below it, skipping branches that have none.
  template <class F>
  static void each_part(Object& o, F&& f) {
    if (o.physics_parts() == 0) return;
    for (const auto& c : o.components())
      if (c->is<Collider>() || c->is<RigidBody>()) f(*c);
    for (std::size_t i = 0; i < o.child_count(); ++i) each_part(*o.child(i), f);
  }

  // A transform changed: the colliders and bodies on and below it follow at the next sync.
  void moved(Object& o) {
    if (quiet) return;
    each_part(o, [&](Component& c) {
      if (c.is<Collider>()) {
        if (ColliderSlot* s = static_cast<Collider&>(c).slot_.value) mark_dirty(*s);
      } else if (BodySlot* b = static_cast<RigidBody&>(c).slot_.value) {
        b->moved = true;
      }
    });
  }

  void sync_collider(ColliderSlot& c) {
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
  void follow(ColliderSlot& c) {
    if (c.own) {
      place_own(c);
    } else if (c.in_compound && c.attached->compound && c.child_index >= 0) {
      const btTransform local = child_pose(*c.attached, c);
      if (!same_pose(local, c.attached->compound->getChildTransform(c.child_index)))
        c.attached->compound->updateChildTransform(c.child_index, local);
    }
  }

  void create_own(ColliderSlot& c) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c.shape.get());
    o->setUserPointer(&c);
    o->setUserIndex(kColliderObject);
    const bool trigger = c.placed_trigger;
    // Triggers and colliders carried by a body or moved by their transform follow it each step.
    const bool follows = trigger || c.attached || c.moved;
    int flags =
        follows ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    if (follows) o->setActivationState(DISABLE_DEACTIVATION);
    o->setWorldTransform(collider_pose(c));
    const int group = trigger ? btBroadphaseProxy::SensorTrigger : btBroadphaseProxy::StaticFilter;
    const int mask = trigger ? btBroadphaseProxy::AllFilter : kMovingOnly;
    dynamics.addCollisionObject(o.get(), group, mask);
    c.own = std::move(o);
  }

  void unplace(ColliderSlot& c) {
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

  void rebuild(BodySlot& b) {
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
    const int group =
        dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::KinematicFilter;
    const int mask = dynamic ? btBroadphaseProxy::AllFilter : kMovingOnly;
    dynamics.addRigidBody(b.bt.get(), group, mask);
    b.in_world = true;
    b.dirty = false;
  }

  static void apply_mass(BodySlot& b) {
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

  // ---- per-step sync: only what joined, moved or changed ----

  // Colliders queued since the last sync, in id order; with `newcomers_only` (ray casts between
  // steps) those already placed keep their place and stay queued.
  void sync_colliders(bool newcomers_only) {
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

  void sync_structure(bool newcomers_only = false) {
    joined = false;
    for (auto& b : bodies)
      if (b && (b->body->kinematic_ != b->applied_kinematic || b->body->mass != b->applied_mass))
        b->dirty = true;
    sync_colliders(newcomers_only);
    for (auto& b : bodies)
      if (b && b->dirty) rebuild(*b);
  }

  void sync_poses() {
    for (auto& b : bodies)
      if (b && b->moved) sync_body_pose(*b);
  }

  void sync_body_pose(BodySlot& b) {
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

  static void remember_written(BodySlot& b, Vec3 position, Quat rotation) {
    b.written = true;
    b.written_position = position;
    b.written_rotation = rotation;
  }

  void place_own(ColliderSlot& c) {
    const btTransform now = collider_pose(c);
    if (same_pose(now, c.own->getWorldTransform())) return;
    if (!c.moved && !c.attached && !c.placed_trigger) {
      // A static collider moved by its transform: from now on it is kinematic-static.
      c.moved = true;
      c.own->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
      c.own->setActivationState(DISABLE_DEACTIVATION);
    }
    c.own->setWorldTransform(now);
  }

  void apply_settings_and_forces(float step) {
    for (auto& b : bodies) {
      if (!b) continue;
      RigidBody& rb = *b->body;
      btRigidBody& bt = *b->bt;
      BodySettings want;
      want.gravity = rb.use_gravity ? owner.gravity_ : Vec3{};
      want.drag = rb.drag;
      want.angular_drag = rb.angular_drag;
      want.step = step;
      want.frozen = static_cast<std::uint8_t>(
          rb.freeze_position_x | rb.freeze_position_y << 1 | rb.freeze_position_z << 2 |
          rb.freeze_rotation_x << 3 | rb.freeze_rotation_y << 4 | rb.freeze_rotation_z << 5);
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

  static bool has_pending(const RigidBody& rb) {
    const RigidBody::Motion& m = rb.motion_.value;
    return !is_zero(m.force) || !is_zero(m.impulse) || !is_zero(m.velocity_change) ||
           !is_zero(m.torque) || !is_zero(m.angular_impulse) || !is_zero(m.angular_velocity_change);
  }

  static void apply_pending(RigidBody& rb, btRigidBody& bt) {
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

  static void clear_pending(RigidBody& rb) {
    RigidBody::Motion& m = rb.motion_.value;
    m.force = m.impulse = m.velocity_change = Vec3{};
    m.torque = m.angular_impulse = m.angular_velocity_change = Vec3{};
  }

  void write_back() {
    for (auto& b : bodies) {
      if (!b || b->body->kinematic_ || !b->in_world || !b->bt->isActive()) continue;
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
  void moved_by_physics(Object& o, BodySlot& body) {
    for (ColliderSlot* r : body.riders) mark_dirty(*r);
    for (std::size_t i = 0; i < o.child_count(); ++i) {
      Object& child = *o.child(i);
      if (child.physics_parts()) moved_below(child, body);
    }
  }

  void moved_below(Object& o, BodySlot& body) {
    each_part(o, [&](Component& c) {
      if (c.is<Collider>()) {
        ColliderSlot* s = static_cast<Collider&>(c).slot_.value;
        if (s && !(s->in_compound && s->attached == &body)) mark_dirty(*s);
      } else if (BodySlot* b = static_cast<RigidBody&>(c).slot_.value; b && b != &body) {
        b->moved = true;
      }
    });
  }

  // ---- contacts ----

  ColliderSlot* resolve(const btCollisionObject* o, int child) {
    if (o->getUserIndex() == kColliderObject)
      return static_cast<ColliderSlot*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodySlot*>(o->getUserPointer());
    if (b->only) return b->only;
    if (b->children.empty()) return nullptr;
    const bool valid = child >= 0 && static_cast<std::size_t>(child) < b->children.size();
    return b->children[valid ? child : 0];
  }

  std::uint32_t new_pair(ColliderSlot& lo, ColliderSlot& hi, bool trigger) {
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
  std::uint32_t pair_of(btPersistentManifold& m, ColliderSlot& lo, ColliderSlot& hi, bool trigger) {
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
  void collect_touches() {
    ++stamp;
    touches.clear();
    fresh.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      // The pair of the last point, looked up again only when a point names other colliders.
      ColliderSlot* last0 = nullptr;
      ColliderSlot* last1 = nullptr;
      std::uint32_t slot = PairMap::kNone;
      bool trigger = false, flipped = false;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > kContactOffset) continue;
        ColliderSlot* c0 = resolve(m->getBody0(), pt.m_index0);
        ColliderSlot* c1 = resolve(m->getBody1(), pt.m_index1);
        if (c0 != last0 || c1 != last1) {
          last0 = c0;
          last1 = c1;
          slot = PairMap::kNone;
          if (!c0 || !c1 || c0 == c1) continue;
          if (c0->attached && c0->attached == c1->attached) continue;  // parts of one body
          trigger = c0->placed_trigger || c1->placed_trigger;
          flipped = c1->id < c0->id;
          if (flipped) std::swap(c0, c1);
          slot = pair_of(*m, *c0, *c1, trigger);
        }
        if (slot == PairMap::kNone) continue;
        const Vec3 point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        const Vec3 normal = from_bt(pt.m_normalWorldOnB);  // points toward body 0
        Pair& p = pool[slot];
        if (p.seen != stamp) {
          p.seen = stamp;
          p.count = 0;
        }
        if (trigger) continue;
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

  static constexpr std::uint8_t side_bit(int side) { return side ? 2 : 1; }

  // Ends a pair: out of the index and its colliders' lists; its slot is freed as it leaves
  // `order`.
  void unlink(std::uint32_t index) {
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
  void derive_events() {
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

  void deliver_events() {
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

  // Whether anyone on that side of the pair has the hook (so that most stays cost a test).
  bool side_listens(Pair& p, int side, std::uint8_t hook) {
    if (p.hooks_version != world.component_version()) {
      ColliderSlot* a = live_collider(p.slot_a, p.a);
      ColliderSlot* b = live_collider(p.slot_b, p.b);
      p.hooks[0] = a ? side_hooks(*a) : 0;
      p.hooks[1] = b ? side_hooks(*b) : 0;
      p.hooks_version = world.component_version();
    }
    return p.hooks[side] & hook;
  }

  // Enter or stay, side a first; a handler may end the pair before side b hears it.
  void deliver_touch(EventType type, std::uint32_t index) {
    const std::uint8_t hook = hook_bit(type, pool[index].trigger);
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

  void deliver_exit(Event& e) {
    for (int side = 0; side < 2; ++side) {
      if (!(e.pending & side_bit(side))) continue;
      e.pending &= ~side_bit(side);
      deliver_exit_to(e.pair, side);
    }
  }

  void deliver_exit_to(Pair p, int side) {
    if (!side_listens(p, side, hook_bit(EventType::exit, p.trigger))) return;
    ColliderSlot* self = side ? live_collider(p.slot_b, p.b) : live_collider(p.slot_a, p.a);
    ColliderSlot* other = side ? live_collider(p.slot_a, p.a) : live_collider(p.slot_b, p.b);
    if (self && other) deliver_side(EventType::exit, p, *self, *other);
  }

  static std::uint8_t hook_bit(EventType type, bool trigger) {
    static constexpr std::uint8_t bits[2][3] = {{kCollisionEnter, kCollisionStay, kCollisionExit},
                                                {kTriggerEnter, kTriggerStay, kTriggerExit}};
    return bits[trigger ? 1 : 0][static_cast<int>(type)];
  }

  // The behaviours of `o` that have the hook of their own (the others would do nothing).
  static void add_receivers(const Object& o, std::uint8_t hook, std::vector<std::uint64_t>& out) {
    for (const auto& c : o.components())
      if (hooks_of(*c) & hook) out.push_back(c->id());
  }

  static std::uint8_t hooks_of(const Component& c) {
    if (!c.is_behaviour()) return 0;
    const TypeInfo* t = c.type();
    return t ? t->contact_hooks : 0xff;
  }

  // The contact hooks anyone on `c`'s side has, remembered until components come or go.
  std::uint8_t side_hooks(ColliderSlot& c) {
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

  static Vec3 velocity_of(const ColliderSlot& c) {
    return c.attached ? c.attached->pre_step_velocity : Vec3{};
  }

  // Tells the enabled behaviours on `self`'s side that they touch (or stopped touching) `other`.
  void deliver_side(EventType type, const Pair& p, ColliderSlot& self, ColliderSlot& other) {
    const std::uint8_t hook = hook_bit(type, p.trigger);
    if (receiver_lists.size() <= depth) receiver_lists.emplace_back();
    if (collisions.size() <= depth) collisions.emplace_back();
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

  void fill_collision(Collision& out, EventType type, const Pair& p, const ColliderSlot& self,
                      const ColliderSlot& other) {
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

  static void call_hook(Behaviour& b, EventType type, bool trigger, Collider& other,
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
  void end_contacts(ColliderSlot& leaving) {
    const std::vector<std::uint32_t> mine = std::move(leaving.pairs);
    leaving.pairs.clear();
    for (std::uint32_t k : mine) {
      if (pool[k].dead) continue;
      unlink(k);
      pool[k].dead = true;
      const Pair ended = pool[k];
      exit_sides(ended, ended.told);
    }
    if (!delivering) return;
    auto involves = [&](const Pair& p) { return p.a == leaving.id || p.b == leaving.id; };
    for (std::size_t k = cursor; k < events.size(); ++k) {
      Event& e = events[k];
      if (e.type != EventType::exit || !e.pending || !involves(e.pair)) continue;
      exit_sides(e.pair, std::exchange(e.pending, 0));
    }
  }

  void exit_sides(const Pair& p, std::uint8_t sides) {
    for (int side = 0; side < 2; ++side)
      if (sides & side_bit(side)) deliver_exit_to(p, side);
  }

  // ---- bodies and colliders joining and leaving ----

  void add_body(RigidBody& rb) {
    auto slot = std::make_unique<BodySlot>();
    slot->body = &rb;
    slot->id = rb.id();
    slot->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, kSmallestMass), nullptr,
                                                  slot->compound.get());
    slot->bt = std::make_unique<btRigidBody>(info);
    btRigidBody& bt = *slot->bt;
    bt.setUserPointer(slot.get());
    bt.setUserIndex(kBodyObject);
    bt.setFlags(bt.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    bt.setSleepingThresholds(kSleepLinear, kSleepAngular);
    bt.setWorldTransform(body_pose(*slot));
    bt.setInterpolationWorldTransform(body_pose(*slot));
    bt.setLinearVelocity(to_bt(rb.motion_.value.velocity));
    bt.setAngularVelocity(to_bt(rb.motion_.value.angular_velocity));
    rb.slot_.value = slot.get();
    joined = true;
    ++body_total;
    take_slot(bodies, free_bodies, std::move(slot));
    rb.object().count_physics(+1);
    // The colliders on and below it may now belong to it.
    each_part(rb.object(), [&](Component& c) {
      if (c.is<Collider>())
        if (ColliderSlot* s = static_cast<Collider&>(c).slot_.value) mark_dirty(*s);
    });
  }

  void remove_body(RigidBody& rb) {
    BodySlot* b = rb.slot_.value;
    rb.motion_.value.velocity = from_bt(b->bt->getLinearVelocity());
    rb.motion_.value.angular_velocity = from_bt(b->bt->getAngularVelocity());
    if (b->in_world) dynamics.removeRigidBody(b->bt.get());
    // Its colliders fall back to static (or to another body) at the next step.
    for (auto* list : {&b->children, &b->riders})
      for (ColliderSlot* c : *list) {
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
    bodies[b->index].reset();
  }

  void add_collider(Collider& c) {
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &c;
    slot->id = c.id();
    c.slot_.value = slot.get();
    joined = true;
    ++collider_total;
    mark_dirty(*colliders[take_slot(colliders, free_colliders, std::move(slot))]);
    c.object().count_physics(+1);
  }

  void remove_collider(Collider& c) {
    ColliderSlot& leaving = *c.slot_.value;
    const std::uint32_t index = leaving.index;
    const std::uint64_t id = leaving.id;
    end_contacts(leaving);
    // An exit handler may have destroyed it meanwhile (and so removed it already).
    ColliderSlot* slot = live_collider(index, id);
    if (!slot) return;
    unplace(*slot);
    c.slot_.value = nullptr;
    c.object().count_physics(-1);
    --collider_total;
    free_colliders.push_back(index);
    colliders[index].reset();
  }

  void changed(Collider& c) {
    if (c.slot_.value) mark_dirty(*c.slot_.value);
  }

  // ---- queries ----

  struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    bool skip_triggers;
    int child = -1;
    RayCallback(const btVector3& from, const btVector3& to, bool skip)
        : ClosestRayResultCallback(from, to), skip_triggers(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return !(skip_triggers &&
               (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
      // For a compound body the child shape's index comes as the triangle index.
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
  };

  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                    TriggerHits triggers) {
    const float length = direction.magnitude();
    if (length <= 0 || !(max_distance > 0)) return std::nullopt;
    // Newcomers are placed; poses stay those of the last step (sync_transforms refreshes them).
    if (joined) sync_structure(true);
    const float reach = std::min(max_distance, kLongestRay);
    const Vec3 end = origin + direction * (reach / length);
    RayCallback cb(to_bt(origin), to_bt(end), triggers == TriggerHits::ignore);
    dynamics.rayTest(to_bt(origin), to_bt(end), cb);
    if (!cb.hasHit()) return std::nullopt;
    ColliderSlot* c = resolve(cb.m_collisionObject, cb.child);
    if (!c) return std::nullopt;
    RaycastHit hit;
    hit.collider = c->collider;
    hit.object = &c->collider->object();
    hit.rigid_body = c->attached ? c->attached->body : nullptr;
    hit.point = from_bt(cb.m_hitPointWorld);
    hit.normal = from_bt(cb.m_hitNormalWorld.normalized());
    hit.distance = cb.m_closestHitFraction * reach;
    return hit;
  }
};

// ---- Physics ----

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(*this, world)) {
  world.set_move_listener(this);
}

Physics::~Physics() {
  impl_->world.set_move_listener(nullptr);
}

void Physics::object_moved(Object& object) {
  impl_->moved(object);
}

void Physics::physics_step(float step) {
  Impl& im = *impl_;
  auto timed = [&](double& total, auto&& phase) {
    if (!profiling_) return phase();
    const auto t0 = Clock::now();
    phase();
    total += seconds_since(t0);
  };
  timed(profile_.sync, [&] {
    im.sync_structure();
    im.sync_poses();
    im.apply_settings_and_forces(step);
  });
  timed(profile_.simulate, [&] {
    for (PhysicsAction* action : actions_) action->before_simulate(step);
    im.dynamics.stepSimulation(step, 0, step);
  });
  timed(profile_.write_back, [&] { im.write_back(); });
  timed(profile_.contacts, [&] {
    im.collect_touches();
    im.derive_events();
    im.deliver_events();
  });
  if (profiling_) ++profile_.steps;
}

void Physics::set_profiling(bool on) {
  profiling_ = on;
  profile_ = {};
}

std::optional<RaycastHit> Physics::raycast_from_screen(const Camera& camera, float x, float y,
                                                       float max_distance) {
  const Resolution screen = impl_->world.service<Screen>().size();
  const Ray ray = camera.screen_point_to_ray(x, y, static_cast<float>(screen.width),
                                             static_cast<float>(screen.height));
  return raycast(ray.origin, ray.direction, max_distance);
}

std::optional<RaycastHit> Physics::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                           TriggerHits triggers) {
  return impl_->raycast(origin, direction, max_distance, triggers);
}

void Physics::sync_transforms() {
  impl_->sync_structure();
  impl_->sync_poses();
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

// ---- RigidBody ----

void RigidBody::on_enable() {
  world().service<Physics>().add(*this);
}

void RigidBody::on_disable() {
  if (auto* p = world().find_service<Physics>()) p->remove(*this);
}

void RigidBody::on_destroy() {
  on_disable();
}

void RigidBody::set_kinematic(bool on) {
  kinematic_ = on;
}

Vec3 RigidBody::velocity() const {
  return slot_.value ? from_bt(slot_.value->bt->getLinearVelocity()) : motion_.value.velocity;
}

void RigidBody::set_velocity(Vec3 v) {
  motion_.value.velocity = v;
  if (!slot_.value) return;
  slot_.value->bt->setLinearVelocity(to_bt(v));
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
      velocity_change += amount * step;
      break;
  }
}
}  // namespace

void RigidBody::add_force(Vec3 force, ForceMode mode) {
  Motion& m = motion_.value;
  accumulate(force, mode, world().time().fixed_step(), m.force, m.impulse, m.velocity_change);
}

void RigidBody::add_relative_force(Vec3 force, ForceMode mode) {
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
  add_torque(cross(point - object().transform().position(), force), mode);
}

void RigidBody::clear_constraints() {
  freeze_position_x = freeze_position_y = freeze_position_z = false;
  freeze_rotation_x = freeze_rotation_y = freeze_rotation_z = false;
}

void RigidBody::sleep() {
  if (slot_.value && !kinematic_) slot_.value->bt->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wake_up() {
  if (slot_.value) slot_.value->bt->activate(true);
}

bool RigidBody::is_sleeping() const {
  return slot_.value && slot_.value->bt->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::reflect(TypeBuilder<RigidBody>& t) {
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

// ---- Colliders ----

RigidBody* Collider::attached_rigid_body() const {
  for (const Object* o = &object(); o; o = o->parent())
    if (RigidBody* rb = o->get<RigidBody>()) return rb->slot_.value ? rb : nullptr;
  return nullptr;
}

void Collider::set_is_trigger(bool on) {
  if (is_trigger_ == on) return;
  is_trigger_ = on;
  refresh();
}

void Collider::refresh() {
  if (slot_.value) world().service<Physics>().refresh(*this);
}

void Collider::on_enable() {
  world().service<Physics>().add(*this);
}

void Collider::on_disable() {
  if (auto* p = world().find_service<Physics>()) p->remove(*this);
}

void Collider::on_destroy() {
  on_disable();
}

ShapeParams BoxCollider::shape_params() const {
  ShapeParams s;
  s.kind = ShapeParams::Kind::box;
  s.center = center;
  s.size = size;
  return s;
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
  reflect_common(t);
  t.RL_FIELD(size);
}
RUSHLINE_REGISTER(BoxCollider)

ShapeParams SphereCollider::shape_params() const {
  ShapeParams s;
  s.kind = ShapeParams::Kind::sphere;
  s.center = center;
  s.radius = radius;
  return s;
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
  reflect_common(t);
  t.RL_FIELD(radius);
}
RUSHLINE_REGISTER(SphereCollider)

ShapeParams CapsuleCollider::shape_params() const {
  ShapeParams s;
  s.kind = ShapeParams::Kind::capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
  reflect_common(t);
  t.RL_FIELD(radius).RL_FIELD(height).RL_FIELD(direction);
}
RUSHLINE_REGISTER(CapsuleCollider)

ShapeParams MeshCollider::shape_params() const {
  ShapeParams s;
  s.kind = ShapeParams::Kind::mesh;
  s.center = center;
  s.convex = convex;
  if (const Mesh* m = object().get<Mesh>()) {
    s.mesh = m;
    s.vertex_count = m->vertices.size();
    s.index_count = m->triangles.size();
  }
  return s;
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
  reflect_common(t);
  t.RL_FIELD(convex);
}
RUSHLINE_REGISTER(MeshCollider)

void Mesh::reflect(TypeBuilder<Mesh>& t) {
  t.RL_FIELD(vertices).RL_FIELD(triangles);
}
RUSHLINE_REGISTER(Mesh)

void PhysicsAction::join_physics(World& world, std::uint64_t at) {
  order = at;
  world.service<Physics>().add_action(*this);
  joined_.value = true;
}

bool PhysicsAction::leave_physics(World& world) {
  if (!joined_.value) return false;
  joined_.value = false;
  if (auto* physics = world.find_service<Physics>()) physics->remove_action(*this);
  return true;
}

}  // namespace platform
