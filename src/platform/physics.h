#pragma once
// 3D physics: rigid bodies, colliders, contact events and ray casts, backed by Bullet (kept out of
// this header so game code never sees it).
//
// Bodies. The solid colliders on a rigid body's object and on its descendants (down to the next
// rigid body) form one compound body. A collider with no rigid body on its object or an ancestor
// is static; once its transform moves it is kinematic-static (it pushes bodies, physics never
// moves it). Trigger colliders are sensors placed at their own transform.
// A body never touches the bodies and colliders on the objects below it (nor they it): a vehicle's
// own sensors and plates on bodies of their own neither push it nor are heard by it.
//
// A body with one collider at its own origin takes that collider's shape; more colliders, or one
// off its origin, form a compound.
//
// Each physics step (Physics::physics_step, after the behaviours' physics-step hooks):
//   1. sync: what joined, moved or changed since the last step follows its components and
//      transforms (a changed transform marks the colliders and bodies on and below it; static
//      and sleeping things that nothing moved cost nothing); kinematic bodies and static
//      colliders follow their transform, a dynamic body moved by its transform is teleported;
//      forces added since the last step are applied;
//   2. simulate: Bullet advances exactly one fixed step;
//   3. write back: dynamic bodies move their transforms;
//   4. contacts: the touching pairs of this step are compared with those of the last one, giving
//      trigger and collision enter / stay / exit, delivered in order of collider ids to the
//      enabled behaviours of both objects (and of the object carrying the rigid body when the
//      collider sits on a child). A pair with a trigger gives trigger events only.
// Disabling or removing a collider, or deactivating or destroying its object, ends its contacts
// at once: the sides still alive hear exit.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/object.h"
#include "platform/world.h"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace platform {

class Mesh;
class Physics;

namespace detail {
struct ColliderSlot;
struct BodySlot;

// A value that a copy of its component starts afresh (and so does a component assigned another's
// values): a copy is not yet in the physics world, and starts at rest with no force pending.
template <class T>
struct Uncopied {
  T value{};
  Uncopied() = default;
  Uncopied(const Uncopied&) {}
  Uncopied& operator=(const Uncopied&) requires std::is_assignable_v<T&, T> {
    value = T{};
    return *this;
  }
};

// What a collider asks of the physics world; a change rebuilds its shape.
struct ShapeParams {
  enum class Kind { box, sphere, capsule, mesh };
  Kind kind = Kind::box;
  Vec3 center;
  Vec3 size;
  float radius = 0;
  float height = 0;
  int direction = 1;
  const Mesh* mesh = nullptr;
  std::size_t vertex_count = 0;
  std::size_t index_count = 0;
  bool convex = false;
  bool operator==(const ShapeParams&) const = default;
};
}  // namespace detail

// How add_force and add_torque read their amount.
enum class ForceMode {
  force,            // newtons, over the next step (mass matters)
  impulse,          // newton-seconds, at once (mass matters)
  velocity_change,  // metres per second, at once (mass ignored)
  acceleration,     // metres per second squared, over the next step (mass ignored)
};

// A body moved by physics (dynamic) or by its transform (kinematic).
class RigidBody : public Component {
 public:
  float mass = 1;
  float drag = 0;  // linear: velocity loses drag x velocity per second
  float angular_drag = 0.05f;
  bool use_gravity = true;
  // Constraints: a frozen axis is never moved (position) or turned about (rotation) by physics.
  bool freeze_position_x = false;
  bool freeze_position_y = false;
  bool freeze_position_z = false;
  bool freeze_rotation_x = false;
  bool freeze_rotation_y = false;
  bool freeze_rotation_z = false;

  // Kinematic: physics stops moving it; it follows its transform and pushes dynamic bodies.
  bool kinematic() const { return kinematic_; }
  void set_kinematic(bool on);
  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  // Radians per second about the world axes.
  Vec3 angular_velocity() const;
  void set_angular_velocity(Vec3 w);

  void add_force(Vec3 force, ForceMode mode = ForceMode::force);
  // A force in the body's own axes.
  void add_relative_force(Vec3 force, ForceMode mode = ForceMode::force);
  void add_torque(Vec3 torque, ForceMode mode = ForceMode::force);
  void add_relative_torque(Vec3 torque, ForceMode mode = ForceMode::force);
  // A force applied at a world point: it pushes and, off the centre, turns.
  void add_force_at_position(Vec3 force, Vec3 point, ForceMode mode = ForceMode::force);
  void clear_constraints();

  void sleep();
  void wake_up();
  bool is_sleeping() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;
  static void reflect(TypeBuilder<RigidBody>& t);

 private:
  friend class Physics;
  friend class Collider;
  bool kinematic_ = false;
  struct Motion {
    Vec3 velocity;  // kept here while the body is out of the physics world
    Vec3 angular_velocity;
    // Added since the last step.
    Vec3 force, impulse, velocity_change;
    Vec3 torque, angular_impulse, angular_velocity_change;
  };
  detail::Uncopied<Motion> motion_;
  detail::Uncopied<detail::BodySlot*> slot_;
};

// Base of the collider shapes. `center` is in the object's own (scaled) space.
class Collider : public Component {
 public:
  Vec3 center;

  bool is_trigger() const { return is_trigger_; }
  void set_is_trigger(bool on);
  // Shape fields (center, size, radius...) are read as the collider joins, moves or is written
  // by name; after changing one from code, refresh takes it in at the next step.
  void refresh();
  void fields_changed() override { refresh(); }
  // The rigid body on this object or its nearest ancestor that has one, if it is enabled.
  RigidBody* attached_rigid_body() const;

  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

  virtual detail::ShapeParams shape_params() const = 0;

 protected:
  template <class T>
  static void reflect_common(TypeBuilder<T>& t) {
    t.property("is_trigger", &Collider::is_trigger, &Collider::set_is_trigger).RL_FIELD(center);
  }

 private:
  friend class Physics;
  bool is_trigger_ = false;
  detail::Uncopied<detail::ColliderSlot*> slot_;
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  detail::ShapeParams shape_params() const override;
  static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  detail::ShapeParams shape_params() const override;
  static void reflect(TypeBuilder<SphereCollider>& t);
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;   // end to end, caps included
  int direction = 1;  // axis of the height: 0 x, 1 y, 2 z
  detail::ShapeParams shape_params() const override;
  static void reflect(TypeBuilder<CapsuleCollider>& t);
};

// Built from the object's Mesh. A mesh on a rigid body is always used as its convex hull.
class MeshCollider : public Collider {
 public:
  bool convex = false;
  detail::ShapeParams shape_params() const override;
  static void reflect(TypeBuilder<MeshCollider>& t);
};

// Triangle mesh data of an object: vertices in its own space, three indices per triangle.
class Mesh : public Component {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  static void reflect(TypeBuilder<Mesh>& t);
};

struct RaycastHit {
  Collider* collider = nullptr;
  Object* object = nullptr;
  RigidBody* rigid_body = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

enum class TriggerHits { include, ignore };

// Something an engine kit runs inside every physics step, after the sync and right before Bullet
// simulates (the vehicles: wheel rays, engine, buoyancy). Actions run in order of `order`.
class PhysicsAction {
 public:
  virtual ~PhysicsAction() = default;
  virtual void before_simulate(float step) = 0;
  std::uint64_t order = 0;

  // Joins the world's physics step, running at `at` among its actions.
  void join_physics(World& world, std::uint64_t at);
  // Leaves it; false when it had not joined (nothing to let go).
  bool leave_physics(World& world);

 private:
  detail::Uncopied<bool> joined_;
};

class Physics : public Service {
 public:
  explicit Physics(World& world);
  ~Physics() override;

  Vec3 gravity() const { return gravity_; }
  void set_gravity(Vec3 g) { gravity_ = g; }

  // The first collider along the ray within max_distance, or nothing. Colliders are where the
  // last physics step left them (colliders added since are placed where they are now).
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                    float max_distance = std::numeric_limits<float>::infinity(),
                                    TriggerHits triggers = TriggerHits::include);

  // The first collider under a pixel of the screen, seen through `camera`.
  std::optional<RaycastHit> raycast_from_screen(
      const Camera& camera, float x, float y,
      float max_distance = std::numeric_limits<float>::infinity());

  // Brings the physics world up to the transforms as they are now, ahead of the next step.
  void sync_transforms();

  void physics_step(float step) override;
  void object_moved(Object& object) override;

  // Seconds spent in each phase of the steps since profiling was switched on.
  struct Profile {
    double sync = 0;
    double actions = 0;   // the vehicle kits' actions, ahead of Bullet's step
    double simulate = 0;  // Bullet's own stepSimulation
    double write_back = 0;
    double contacts = 0;  // deriving and delivering contact events
    std::uint64_t steps = 0;
  };
  // With `phases` off only Bullet's step is timed, so that the clock's own cost stays out of
  // the engine's phases when a whole frame is timed around them.
  void set_profiling(bool on, bool phases = true);
  const Profile& profile() const { return profile_; }

  std::size_t body_count() const;
  std::size_t collider_count() const;

  // Bullet itself, for engine kits built on its facilities (the vehicle kits add their actions
  // to the world and act on their bodies); game code never reaches these.
  btDiscreteDynamicsWorld& bullet_world();
  // The body's Bullet body while it is in the physics world, else null.
  static btRigidBody* bullet_body(const RigidBody& body);
  void add_action(PhysicsAction& action);
  void remove_action(PhysicsAction& action);

  // Called by the components as they go live and stop being live.
  void add(RigidBody& body);
  void remove(RigidBody& body);
  void add(Collider& collider);
  void remove(Collider& collider);
  // The collider's shape or trigger flag changed: it is synced afresh at the next step.
  void refresh(Collider& collider);

 private:
  struct Impl;
  Vec3 gravity_{0, -9.81f, 0};
  bool profiling_ = false;
  bool profiling_phases_ = true;
  Profile profile_;
  std::vector<PhysicsAction*> actions_;  // by order
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
