#include "platform/physics.h"

#include "platform/screen.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

#include "platform/log.h"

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

btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform pose(Vec3 p, Quat q) { return btTransform(to_bt(q), to_bt(p)); }
Vec3 abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float max_component(Vec3 v) { return std::max({v.x, v.y, v.z}); }
float min_component(Vec3 v) { return std::min({v.x, v.y, v.z}); }
bool is_zero(Vec3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }
bool same_pose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Static and kinematic things never collide with each other, only with bodies and triggers.
constexpr int kMovingOnly =
    btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter | btBroadphaseProxy::KinematicFilter);

// Per-step damping factor that makes Bullet's v *= (1 - d)^dt match v *= 1 / (1 + drag * dt).
float damping_for(float drag, float step) {
  if (drag <= 0 || step <= 0) return 0;
  return 1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step);
}

btVector3 freeze_factor(bool x, bool y, bool z) { return {x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f}; }

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

// ---- Bookkeeping of the physics world ----

namespace detail {

struct BodySlot {
  RigidBody* body = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> bt;
  std::vector<ColliderSlot*> children;  // its solid colliders, by id (compound child order)
  bool dirty = true;                    // compound or mass to be rebuilt
  bool in_world = false;
  bool applied_kinematic = false;
  float applied_mass = -1;
  Vec3 written_position;  // the pose physics last gave the transform
  Quat written_rotation;
  bool written = false;
  Vec3 pre_step_velocity;
};

struct ColliderSlot {
  Collider* collider = nullptr;
  std::uint64_t id = 0;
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
};

}  // namespace detail

using detail::BodySlot;
using detail::ColliderSlot;
using detail::ShapeParams;

struct Physics::Impl {
  enum class EventType { enter, stay, exit };

  struct Touch {
    std::uint64_t a, b;
    bool trigger;
    std::uint32_t seq;
    ContactPoint contact;  // normal toward a
  };
  struct Pair {
    std::uint64_t a = 0, b = 0;  // collider ids, a < b
    bool trigger = false;
    std::uint8_t told = 0;  // sides that heard enter (1: a, 2: b)
    bool dead = false;  // ended by a collider leaving
    std::uint32_t first = 0, count = 0;
    bool before(const Pair& o) const {
      if (a != o.a) return a < o.a;
      if (b != o.b) return b < o.b;
      return trigger < o.trigger;
    }
  };
  struct Event {
    EventType type;
    Pair pair;              // for exits: the pair that ended
    std::size_t index = 0;     // for enter and stay: the pair in `pairs`
    std::uint8_t pending = 0;  // for exits: sides still to hear it
  };

  Physics& owner;
  World& world;
  // Declared before Bullet's world so that they outlive it.
  std::vector<std::unique_ptr<ColliderSlot>> colliders;  // by id
  std::vector<std::unique_ptr<BodySlot>> bodies;         // by id

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  std::vector<Touch> touches;
  std::vector<ContactPoint> contacts;  // of this step's pairs, normals toward a
  std::vector<Pair> pairs;             // touching as of the last step
  std::vector<Pair> next;
  std::vector<Event> events;
  std::size_t cursor = 0;
  bool delivering = false;
  // One scratch buffer per nesting level (a handler may end contacts and so deliver more).
  std::deque<std::vector<std::uint64_t>> receiver_lists;
  std::deque<Collision> collisions;
  std::size_t depth = 0;
  bool joined = false;  // a body or collider joined since the last sync

  Impl(Physics& p, World& w) : owner(p), world(w) { dynamics.setGravity(to_bt(p.gravity_)); }

  template <class Slot>
  static auto lower(std::vector<std::unique_ptr<Slot>>& list, std::uint64_t id) {
    return std::lower_bound(list.begin(), list.end(), id,
                            [](const auto& s, std::uint64_t i) { return s->id < i; });
  }
  ColliderSlot* find_collider(std::uint64_t id) {
    auto it = lower(colliders, id);
    return it != colliders.end() && (*it)->id == id ? it->get() : nullptr;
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
      o.world().warn_once(o.path(), "mesh collider on " + o.path() + " has no mesh; it collides with nothing");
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
      o.world().warn_once(o.path(), "mesh of " + o.path() + " has no valid triangles; it collides with nothing");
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

  void sync_collider(ColliderSlot& c) {
    BodySlot* body = live_body_of(*c.collider);
    const bool trigger = c.collider->is_trigger();
    ShapeParams params = c.collider->shape_params();
    // A moving body can only carry a convex mesh.
    if (params.kind == ShapeParams::Kind::mesh && body && !trigger) params.convex = true;
    const Vec3 scale = c.collider->object().transform().lossy_scale();
    const bool shape_changed = !c.built || !(params == c.params) || !(scale == c.scale);
    if (!shape_changed && c.placed && body == c.attached && trigger == c.placed_trigger) return;
    unplace(c);
    if (shape_changed) build_shape(c, params, scale);
    c.attached = body;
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
      create_own(c);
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
    int flags = follows ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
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
      rebuild(*c.attached);  // now, so that no compound keeps a shape about to go
    }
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
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
    for (std::size_t i = 0; i < b.children.size(); ++i) {
      compound->addChildShape(child_pose(b, *b.children[i]), b.children[i]->shape.get());
      b.children[i]->child_index = static_cast<int>(i);
    }
    b.bt->setCollisionShape(compound.get());
    b.compound = std::move(compound);
    apply_mass(b);
    const bool dynamic = !b.body->kinematic_;
    const int group = dynamic ? btBroadphaseProxy::DefaultFilter : btBroadphaseProxy::KinematicFilter;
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
      b.compound->calculateLocalInertia(m, inertia);
      bt.setMassProps(m, inertia);
      bt.forceActivationState(ACTIVE_TAG);
      bt.activate(true);
    }
    bt.updateInertiaTensor();
    b.applied_kinematic = rb.kinematic_;
    b.applied_mass = rb.mass;
  }

  // ---- per-step sync ----

  void sync_structure() {
    joined = false;
    for (auto& b : bodies)
      if (b->body->kinematic_ != b->applied_kinematic || b->body->mass != b->applied_mass)
        b->dirty = true;
    for (auto& c : colliders) sync_collider(*c);
    for (auto& b : bodies)
      if (b->dirty) rebuild(*b);
  }

  void sync_poses() {
    for (auto& b : bodies) sync_body_pose(*b);
    for (auto& c : colliders)
      if (c->own) place_own(*c);
  }

  void sync_body_pose(BodySlot& b) {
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
    // Colliders on child objects may move within the body.
    for (ColliderSlot* c : b.children) {
      if (&c->collider->object() == &b.body->object()) continue;
      const btTransform local = child_pose(b, *c);
      if (!same_pose(local, b.compound->getChildTransform(c->child_index)))
        b.compound->updateChildTransform(c->child_index, local);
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
    const btVector3 g = to_bt(owner.gravity_);
    for (auto& b : bodies) {
      RigidBody& rb = *b->body;
      btRigidBody& bt = *b->bt;
      bt.setGravity(rb.use_gravity ? g : btVector3(0, 0, 0));
      bt.setDamping(damping_for(rb.drag, step), damping_for(rb.angular_drag, step));
      bt.setLinearFactor(freeze_factor(rb.freeze_position_x, rb.freeze_position_y, rb.freeze_position_z));
      bt.setAngularFactor(freeze_factor(rb.freeze_rotation_x, rb.freeze_rotation_y, rb.freeze_rotation_z));
      if (!rb.kinematic_) {
        apply_pending(rb, bt);
        // Factors only filter forces; a frozen axis keeps no velocity of its own either.
        bt.setLinearVelocity(bt.getLinearVelocity() * bt.getLinearFactor());
        bt.setAngularVelocity(bt.getAngularVelocity() * bt.getAngularFactor());
      }
      clear_pending(rb);
      b->pre_step_velocity = from_bt(bt.getLinearVelocity());
    }
  }

  static void apply_pending(RigidBody& rb, btRigidBody& bt) {
    const RigidBody::Motion& m = rb.motion_.value;
    const bool any = !is_zero(m.force) || !is_zero(m.impulse) || !is_zero(m.velocity_change) ||
                     !is_zero(m.torque) || !is_zero(m.angular_impulse) ||
                     !is_zero(m.angular_velocity_change);
    if (!any) return;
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
      if (b->body->kinematic_ || !b->in_world || !b->bt->isActive()) continue;
      Transform& t = b->body->object().transform();
      const btTransform& w = b->bt->getWorldTransform();
      t.set_position(from_bt(w.getOrigin()));
      t.set_rotation(from_bt(w.getRotation()));
      remember_written(*b, t.position(), t.rotation());
    }
  }

  // ---- contacts ----

  ColliderSlot* resolve(const btCollisionObject* o, int child) {
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderSlot*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    auto* b = static_cast<BodySlot*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    const bool valid = child >= 0 && static_cast<std::size_t>(child) < b->children.size();
    return b->children[valid ? child : 0];
  }

  void collect_touches() {
    touches.clear();
    std::uint32_t seq = 0;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > kContactOffset) continue;
        ColliderSlot* c0 = resolve(m->getBody0(), pt.m_index0);
        ColliderSlot* c1 = resolve(m->getBody1(), pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (c0->attached && c0->attached == c1->attached) continue;  // parts of one body
        const bool trigger = c0->collider->is_trigger() || c1->collider->is_trigger();
        const Vec3 point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        const Vec3 normal = from_bt(pt.m_normalWorldOnB);  // points toward body 0
        if (c0->id < c1->id)
          touches.push_back({c0->id, c1->id, trigger, seq++, {point, normal}});
        else
          touches.push_back({c1->id, c0->id, trigger, seq++, {point, -normal}});
      }
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
      if (x.a != y.a) return x.a < y.a;
      if (x.b != y.b) return x.b < y.b;
      if (x.trigger != y.trigger) return x.trigger < y.trigger;
      return x.seq < y.seq;
    });
  }

  void group_pairs() {
    next.clear();
    contacts.clear();
    for (std::size_t i = 0; i < touches.size();) {
      Pair p;
      p.a = touches[i].a;
      p.b = touches[i].b;
      p.trigger = touches[i].trigger;
      p.first = static_cast<std::uint32_t>(contacts.size());
      for (; i < touches.size() && touches[i].a == p.a && touches[i].b == p.b &&
             touches[i].trigger == p.trigger;
           ++i)
        if (!p.trigger) contacts.push_back(touches[i].contact);
      p.count = static_cast<std::uint32_t>(contacts.size()) - p.first;
      next.push_back(p);
    }
  }

  static constexpr std::uint8_t side_bit(int side) { return side ? 2 : 1; }

  // Compares the last step's pairs with this step's, in key order.
  void derive_events() {
    events.clear();
    std::size_t i = 0, j = 0;
    while (i < pairs.size() || j < next.size()) {
      if (i < pairs.size() && pairs[i].dead) {
        ++i;
      } else if (j == next.size() || (i < pairs.size() && pairs[i].before(next[j]))) {
        events.push_back({EventType::exit, pairs[i], 0, pairs[i].told});
        ++i;
      } else if (i == pairs.size() || next[j].before(pairs[i])) {
        events.push_back({EventType::enter, {}, j++, 0});
      } else {
        next[j].told = pairs[i++].told;
        events.push_back({EventType::stay, {}, j++, 0});
      }
    }
    pairs.swap(next);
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

  // Enter or stay, side a first; a handler may end the pair before side b hears it.
  void deliver_touch(EventType type, std::size_t index) {
    for (int side = 0; side < 2; ++side) {
      Pair& p = pairs[index];
      if (p.dead) return;
      ColliderSlot* self = find_collider(side ? p.b : p.a);
      ColliderSlot* other = find_collider(side ? p.a : p.b);
      if (!self || !other) return;
      if (type == EventType::enter) p.told |= side_bit(side);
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

  void deliver_exit_to(const Pair& p, int side) {
    ColliderSlot* self = find_collider(side ? p.b : p.a);
    ColliderSlot* other = find_collider(side ? p.a : p.b);
    if (self && other) deliver_side(EventType::exit, p, *self, *other);
  }

  static void add_receivers(const Object& o, std::vector<std::uint64_t>& out) {
    for (const auto& c : o.components())
      if (dynamic_cast<const Behaviour*>(c.get())) out.push_back(c->id());
  }

  static Vec3 velocity_of(const ColliderSlot& c) {
    return c.attached ? c.attached->pre_step_velocity : Vec3{};
  }

  // Tells the enabled behaviours on `self`'s side that they touch (or stopped touching) `other`.
  void deliver_side(EventType type, const Pair& p, ColliderSlot& self, ColliderSlot& other) {
    if (receiver_lists.size() <= depth) receiver_lists.emplace_back();
    if (collisions.size() <= depth) collisions.emplace_back();
    std::vector<std::uint64_t>& receivers = receiver_lists[depth];
    Collision& collision = collisions[depth];
    ++depth;
    receivers.clear();
    const Object& own = self.collider->object();
    add_receivers(own, receivers);
    if (self.attached && &self.attached->body->object() != &own)
      add_receivers(self.attached->body->object(), receivers);
    Collider& other_collider = *other.collider;
    const std::uint64_t other_id = other.id;
    if (!p.trigger) fill_collision(collision, type, p, self, other);
    for (std::uint64_t id : receivers) {
      if (!find_collider(other_id)) break;  // a handler removed the other collider
      auto* b = dynamic_cast<Behaviour*>(world.component(id));
      if (!b || !b->enabled() || b->object().destroyed() || !b->object().active_in_hierarchy())
        continue;
      call_hook(*b, type, p.trigger, other_collider, collision);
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
      if (type == EventType::enter) b.on_trigger_enter(other);
      else if (type == EventType::stay) b.on_trigger_stay(other);
      else b.on_trigger_exit(other);
    } else {
      if (type == EventType::enter) b.on_collision_enter(collision);
      else if (type == EventType::stay) b.on_collision_stay(collision);
      else b.on_collision_exit(collision);
    }
  }

  // A collider leaves: its contacts end now, and the sides that heard enter hear exit (while
  // the leaving collider is still registered, so both sides can be named).
  void end_contacts(const ColliderSlot& leaving) {
    auto involves = [&](const Pair& p) { return p.a == leaving.id || p.b == leaving.id; };
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].dead || !involves(pairs[i])) continue;
      pairs[i].dead = true;
      exit_sides(pairs[i], pairs[i].told);
    }
    if (!delivering) return;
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
    bodies.insert(lower(bodies, slot->id), std::move(slot));
  }

  void remove_body(RigidBody& rb) {
    BodySlot* b = rb.slot_.value;
    rb.motion_.value.velocity = from_bt(b->bt->getLinearVelocity());
    rb.motion_.value.angular_velocity = from_bt(b->bt->getAngularVelocity());
    if (b->in_world) dynamics.removeRigidBody(b->bt.get());
    // Its colliders fall back to static (or to another body) at the next step.
    for (auto& c : colliders)
      if (c->attached == b) {
        if (c->own) {
          dynamics.removeCollisionObject(c->own.get());
          c->own.reset();
        }
        c->attached = nullptr;
        c->in_compound = false;
        c->child_index = -1;
        c->placed = false;
      }
    rb.slot_.value = nullptr;
    bodies.erase(lower(bodies, b->id));
  }

  void add_collider(Collider& c) {
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &c;
    slot->id = c.id();
    c.slot_.value = slot.get();
    joined = true;
    colliders.insert(lower(colliders, slot->id), std::move(slot));
  }

  void remove_collider(Collider& c) {
    const std::uint64_t id = c.id();
    end_contacts(*c.slot_.value);
    // An exit handler may have destroyed it meanwhile (and so removed it already).
    ColliderSlot* slot = find_collider(id);
    if (!slot) return;
    unplace(*slot);
    c.slot_.value = nullptr;
    colliders.erase(lower(colliders, slot->id));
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
      return !(skip_triggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE));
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
    if (joined) sync_structure();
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

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(*this, world)) {}

Physics::~Physics() = default;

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
    im.group_pairs();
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

btDiscreteDynamicsWorld& Physics::bullet_world() { return impl_->dynamics; }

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

void Physics::remove_action(PhysicsAction& action) { std::erase(actions_, &action); }

std::size_t Physics::body_count() const { return impl_->bodies.size(); }
std::size_t Physics::collider_count() const { return impl_->colliders.size(); }

void Physics::add(RigidBody& body) {
  if (!body.slot_.value) impl_->add_body(body);
}
void Physics::remove(RigidBody& body) {
  if (body.slot_.value) impl_->remove_body(body);
}
void Physics::add(Collider& collider) {
  if (!collider.slot_.value) impl_->add_collider(collider);
}
void Physics::remove(Collider& collider) {
  if (collider.slot_.value) impl_->remove_collider(collider);
}

// ---- RigidBody ----

void RigidBody::on_enable() { world().service<Physics>().add(*this); }

void RigidBody::on_disable() {
  if (auto* p = world().find_service<Physics>()) p->remove(*this);
}

void RigidBody::on_destroy() { on_disable(); }

void RigidBody::set_kinematic(bool on) { kinematic_ = on; }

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
  return slot_.value ? from_bt(slot_.value->bt->getAngularVelocity()) : motion_.value.angular_velocity;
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
    case ForceMode::force: force += amount; break;
    case ForceMode::impulse: impulse += amount; break;
    case ForceMode::velocity_change: velocity_change += amount; break;
    case ForceMode::acceleration: velocity_change += amount * step; break;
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

void Collider::on_enable() { world().service<Physics>().add(*this); }

void Collider::on_disable() {
  if (auto* p = world().find_service<Physics>()) p->remove(*this);
}

void Collider::on_destroy() { on_disable(); }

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
  t.RL_FIELD(radius)
      .RL_FIELD(height)
      .RL_FIELD(direction);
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

}  // namespace platform
