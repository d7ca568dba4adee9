#pragma once
// The physics world's private parts, shared by the files that make up Physics (physics*.cpp):
// the slots that mirror bodies and colliders in Bullet, the table of contact pairs, and the
// Impl that runs them. Nothing outside those files includes this header.
//
//   physics.cpp            the service: the step's phases, actions, profiling
//   physics_slots.cpp      bodies and colliders joining and leaving the world
//   physics_shapes.cpp     the collider components and the Bullet shapes built from them
//   physics_placement.cpp  where a collider sits: a body's compound or an object of its own
//   physics_sync.cpp       each step's sync of transforms, settings and forces; write back
//   physics_contacts.cpp   this step's touching pairs, read from Bullet's manifolds
//   physics_events.cpp     enter / stay / exit derived from the pairs and delivered
//   physics_raycast.cpp    ray casts
//   physics_body.cpp       the rigid body component

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/physics.h"

namespace platform {

// Points within this distance count as touching (Bullet keeps points a little apart too).
inline constexpr float kContactOffset = 0.01f;
// A ray without a limit still needs an end point.
inline constexpr float kLongestRay = 1e6f;
inline constexpr float kSmallestExtent = 1e-4f;
inline constexpr float kSmallestMass = 1e-4f;
// Bullet's own sleep thresholds (0.8 m/s) would put slow bodies to sleep mid-motion.
inline constexpr float kSleepLinear = 0.05f;
inline constexpr float kSleepAngular = 0.05f;
// What a Bullet object's user index says its user pointer is.
inline constexpr int kColliderObject = 1;
inline constexpr int kBodyObject = 2;

// Static and kinematic things never collide with each other, only with bodies and triggers.
inline constexpr int kMovingOnly =
    btBroadphaseProxy::AllFilter ^
    (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);

inline btVector3 to_bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 from_bt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat from_bt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform pose(Vec3 p, Quat q) {
  return btTransform(to_bt(q), to_bt(p));
}
inline Vec3 abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
inline float max_component(Vec3 v) {
  return std::max({v.x, v.y, v.z});
}
inline float min_component(Vec3 v) {
  return std::min({v.x, v.y, v.z});
}
inline bool is_zero(Vec3 v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}
inline bool same_pose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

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

// Room in a collider's pair list, made as its slot is: enough for the busiest static ground of a
// level (levels 8 and 12 pass sixteen pairs), so contacts never grow a list in play.
inline constexpr std::size_t kPairsPerCollider = 32;
inline constexpr std::size_t kCollidersPerBody = 4;  // room made in a body's lists of colliders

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
  std::vector<std::uint32_t> pairs;  // the contact pairs it is in (room for kPairsPerCollider)
  // The contact hooks its side has (ContactHook bits), as of a world component version.
  std::uint8_t hooks = 0;
  std::uint64_t hooks_version = ~std::uint64_t{0};
};

}  // namespace detail

using detail::BodySettings;
using detail::BodySlot;
using detail::ColliderSlot;
using detail::ShapeParams;

namespace detail {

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

  // Room for `count` keys without growing.
  void reserve(std::size_t count) {
    std::size_t size = 64;
    while (count * 4 > size * 3) size *= 2;
    if (size > entries_.size()) rehash(size);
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
  void grow() { rehash(std::max<std::size_t>(64, entries_.size() * 2)); }
  void rehash(std::size_t size) {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(size, Entry{});
    mask_ = entries_.size() - 1;
    used_ = 0;
    for (const Entry& e : old)
      if (e.value != kNone) (*this)[e.key] = e.value;
  }
  std::vector<Entry> entries_;
  std::size_t used_ = 0;
  std::size_t mask_ = 0;
};

}  // namespace detail

using detail::PairMap;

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
  // Static colliders and triggers placed this step, put to sleep once it has run.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> to_sleep;
  std::vector<std::unique_ptr<BodySlot>> bodies;
  // The bodies in the world, in slot order: what each step walks (a level's load leaves most
  // slots free once the other levels' bodies have left). Made afresh, in one pass over the slots,
  // at the first step after bodies came or went.
  std::vector<BodySlot*> live_bodies;
  bool bodies_changed = false;
  const std::vector<BodySlot*>& bodies_in_world();
  std::vector<std::uint32_t> free_colliders, free_bodies;
  // Slots that left, emptied of Bullet's objects but keeping their lists' room, for the next
  // body or collider to join: kSparesAhead of each are made as the physics world starts, so a
  // copy joining in play (a shell fired) allocates nothing; at most kSparesKept are kept.
  static constexpr std::size_t kSparesAhead = 32, kSparesKept = 256;
  std::vector<std::unique_ptr<BodySlot>> spare_bodies;
  std::vector<std::unique_ptr<ColliderSlot>> spare_colliders;
  std::unique_ptr<BodySlot> take_spare_body();
  std::unique_ptr<ColliderSlot> take_spare_collider();
  static std::unique_ptr<ColliderSlot> new_collider_slot();
  static std::unique_ptr<BodySlot> new_body_slot();
  void give_spare(std::unique_ptr<BodySlot> slot);
  void give_spare(std::unique_ptr<ColliderSlot> slot);
  std::size_t collider_total = 0, body_total = 0;
  std::vector<std::uint32_t> dirty, syncing;  // collider slots queued to be synced
  bool quiet = false;                         // physics itself is writing a transform back

  // A body never touches the bodies and colliders on the objects below it (a vehicle's sensors
  // on bodies of their own would otherwise push it and be heard by it at every step).
  struct NestedBodies : btOverlapFilterCallback {
    static const Object* holder(const btBroadphaseProxy* proxy);
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  } nested_bodies;

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  static constexpr std::size_t kPairsAhead = 256;
  static constexpr std::size_t kPointsAhead = 1024;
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
  static constexpr std::size_t kReceiversAhead = 16;
  static constexpr std::size_t kPointsPerPair = 16;
  static constexpr int kDeliveryDepthAhead = 4;  // levels made as the physics world starts
  std::deque<std::vector<std::uint64_t>> receiver_lists;
  std::deque<Collision> collisions;
  std::size_t depth = 0;
  bool joined = false;  // a body or collider joined since the last sync

  Impl(Physics& p, World& w);
  void put_placed_to_sleep();

  // ---- slots (physics_slots.cpp) ----
  ColliderSlot* live_collider(std::uint32_t slot, std::uint64_t id) const;
  void add_body(RigidBody& rb);
  void remove_body(RigidBody& rb);
  void add_collider(Collider& c);
  void remove_collider(Collider& c);
  void changed(Collider& c);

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

  // ---- shapes (physics_shapes.cpp) ----
  void build_shape(ColliderSlot& c, const ShapeParams& params, Vec3 scale);
  static Vec3 clamp_extent(Vec3 v);
  static std::unique_ptr<btCollisionShape> capsule(const ShapeParams& params, Vec3 s);
  static void build_mesh(ColliderSlot& c, const ShapeParams& params, Vec3 scale);

  // ---- placement (physics_placement.cpp) ----
  static BodySlot* live_body_of(const Collider& c);
  static btTransform collider_pose(const ColliderSlot& c);
  static btTransform body_pose(const BodySlot& b);
  static btTransform child_pose(const BodySlot& b, const ColliderSlot& c);
  static bool is_direct(const BodySlot& b);
  void mark_dirty(ColliderSlot& c);
  // Visits the physics parts on `o` and below it, skipping branches that have none.
  template <class F>
  static void each_part(Object& o, F&& f) {
    if (o.physics_parts() == 0) return;
    for (const auto& c : o.components())
      if (c->is<Collider>() || c->is<RigidBody>()) f(*c);
    for (std::size_t i = 0; i < o.child_count(); ++i) each_part(*o.child(i), f);
  }

  void moved(Object& o);
  void sync_collider(ColliderSlot& c);
  void follow(ColliderSlot& c);
  void create_own(ColliderSlot& c);
  void unplace(ColliderSlot& c);
  void rebuild(BodySlot& b);
  static void apply_mass(BodySlot& b);

  // ---- per-step sync (physics_sync.cpp) ----
  void sync_colliders(bool newcomers_only);
  void sync_structure(bool newcomers_only = false);
  void sync_poses();
  void sync_body_pose(BodySlot& b);
  static void remember_written(BodySlot& b, Vec3 position, Quat rotation);
  void place_own(ColliderSlot& c);
  void apply_settings_and_forces(float step);
  static bool has_pending(const RigidBody& rb);
  static void apply_pending(RigidBody& rb, btRigidBody& bt);
  static void clear_pending(RigidBody& rb);
  void write_back();
  void moved_by_physics(Object& o, BodySlot& body);
  void moved_below(Object& o, BodySlot& body);

  // ---- contact pairs (physics_contacts.cpp) ----
  ColliderSlot* resolve(const btCollisionObject* o, int child);
  static bool names_one(const btCollisionObject* o);
  std::uint32_t new_pair(ColliderSlot& lo, ColliderSlot& hi, bool trigger);
  std::uint32_t pair_of(btPersistentManifold& m, ColliderSlot& lo, ColliderSlot& hi, bool trigger);
  void collect_touches();
  void unlink(std::uint32_t index);

  // ---- contact events (physics_events.cpp) ----
  static constexpr std::uint8_t side_bit(int side) { return side ? 2 : 1; }
  void derive_events();
  void deliver_events();
  void refresh_hooks(Pair& p);
  bool side_listens(Pair& p, int side, std::uint8_t hook);
  void deliver_touch(EventType type, std::uint32_t index);
  void deliver_exit(Event& e);
  void deliver_exit_to(Pair p, int side);
  static std::uint8_t hook_bit(EventType type, bool trigger);
  static void add_receivers(const Object& o, std::uint8_t hook, std::vector<std::uint64_t>& out);
  static std::uint8_t hooks_of(const Component& c);
  std::uint8_t side_hooks(ColliderSlot& c);
  static Vec3 velocity_of(const ColliderSlot& c);
  void deliver_side(EventType type, const Pair& p, ColliderSlot& self, ColliderSlot& other);
  void fill_collision(Collision& out, EventType type, const Pair& p, const ColliderSlot& self,
                      const ColliderSlot& other);
  static void call_hook(Behaviour& b, EventType type, bool trigger, Collider& other,
                        const Collision& collision);
  void end_contacts(ColliderSlot& leaving);
  void exit_sides(const Pair& p, std::uint8_t sides);

  // ---- queries (physics_raycast.cpp) ----
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                    TriggerHits triggers);
};

}  // namespace platform
