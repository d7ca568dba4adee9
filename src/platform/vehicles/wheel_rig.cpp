#include "platform/vehicles/wheel_rig.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace platform::detail {

namespace {

btVector3 to_bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 from_bt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

// Wheel rays see every solid thing but the vehicle's own body and trigger volumes. Once a step
// the broadphase is asked what lies within the wheels' reach (one query for the vehicle rather
// than a walk of the whole tree per wheel), and each wheel's ray is met against those alone.
// Boxes of their own (a level's ground, walls) are met exactly, ray against slab: Bullet's
// general ray test against a convex shape strays on boxes hundreds of metres across.
class OwnRaycaster : public btVehicleRaycaster {
 public:
  OwnRaycaster(btDiscreteDynamicsWorld& world, const btRigidBody& self)
      : world_(world), self_(self) {}

  // What lies within `reach` of the body's origin, where this step's wheel rays all stay.
  void gather(float reach) {
    nearby_.clear();
    Gatherer g(*this);
    const btVector3 at = self_.getWorldTransform().getOrigin(), r(reach, reach, reach);
    world_.getBroadphase()->aabbTest(at - r, at + r, g);
  }

  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    Callback cb(from, to);
    const btTransform from_pose(btQuaternion::getIdentity(), from);
    const btTransform to_pose(btQuaternion::getIdentity(), to);
    for (const btCollisionObject* o : nearby_) {
      if (o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        cb.slab(*o);
        continue;
      }
      if (cb.m_closestHitFraction == 0) continue;
      const btBroadphaseProxy* p = o->getBroadphaseHandle();
      btScalar param = 1;
      btVector3 normal;
      if (!btRayAabb(from, to, p->m_aabbMin, p->m_aabbMax, param, normal)) continue;
      btCollisionWorld::rayTestSingle(from_pose, to_pose, const_cast<btCollisionObject*>(o),
                                      o->getCollisionShape(), o->getWorldTransform(), cb);
    }
    const bool box_first = cb.box && (!cb.hasHit() || cb.box_fraction < cb.m_closestHitFraction);
    if (!box_first && !cb.hasHit()) return nullptr;
    const float f = box_first ? cb.box_fraction : cb.m_closestHitFraction;
    result.m_hitPointInWorld = from.lerp(to, f);
    result.m_hitNormalInWorld = box_first ? cb.box_normal : cb.m_hitNormalWorld.normalized();
    result.m_distFraction = f;
    // The vehicle only asks whether something was hit; it rests on a fixed body of its own.
    return const_cast<btCollisionObject*>(box_first ? cb.box : cb.m_collisionObject);
  }

 private:
  // Keeps what a wheel ray may meet: solid, not the vehicle itself, and let through by the
  // collision filters as a ray's own are.
  // A ray's own collision filter, as Bullet's ray callbacks have it.
  static constexpr int kRayGroup = btBroadphaseProxy::DefaultFilter;
  static constexpr int kRayMask = btBroadphaseProxy::AllFilter;
  struct Gatherer : btBroadphaseAabbCallback {
    explicit Gatherer(OwnRaycaster& r) : owner(r) {}
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o != &owner.self_ &&
          !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
          (proxy->m_collisionFilterGroup & kRayMask) && (kRayGroup & proxy->m_collisionFilterMask))
        owner.nearby_.push_back(o);
      return true;
    }
    OwnRaycaster& owner;
  };

  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* box = nullptr;
    float box_fraction = 1;
    btVector3 box_normal{0, 1, 0};

    Callback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}

    // Ray against the box in its own frame: the nearest entry through its faces.
    void slab(const btCollisionObject& o) {
      const auto& shape = static_cast<const btBoxShape&>(*o.getCollisionShape());
      const btVector3 half = shape.getHalfExtentsWithMargin();
      const btTransform inv = o.getWorldTransform().inverse();
      const btVector3 a = inv * m_rayFromWorld, b = inv * m_rayToWorld, d = b - a;
      // Fractions of the ray between which it is inside all the slabs so far. With half height 1
      // and a ray from y = 3 down to y = -1, the y faces are met at 0.5 and 1, so enter becomes
      // 0.5 on axis 1.
      float enter = 0, leave = 1;
      int axis = -1;
      for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them, and dividing by d would blow up: it
        // either runs between them all the way or misses the box.
        if (std::fabs(d[i]) < 1e-9f) {
          if (a[i] < -half[i] || a[i] > half[i]) return;
          continue;
        }
        float t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
          enter = t0;
          axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return;
      }
      if (axis < 0 || enter >= box_fraction) return;  // starts inside, or not the nearest
      btVector3 n(0, 0, 0);
      // The normal faces against the ray: one going down (negative d) enters by the top face and
      // gets +1.
      n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
      box = &o;
      box_fraction = enter;
      // Only the rotation is applied, as a normal is a direction and has no position.
      box_normal = o.getWorldTransform().getBasis() * n;
    }
  };
  btDiscreteDynamicsWorld& world_;
  const btRigidBody& self_;
  std::vector<const btCollisionObject*> nearby_;
};

}  // namespace

struct WheelRig::Impl {
  btRigidBody* body = nullptr;
  std::unique_ptr<OwnRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::array<WheelSpec, kMaxWheels> wheels{};
  int count = 0;
  WheelTuning tuning;
  float reach = 0;  // from the body's origin to the far end of the longest wheel ray

  bool same_layout(const WheelSpec* w, int n, const WheelTuning& t) const {
    if (n != count || !(t == tuning)) return false;
    for (int i = 0; i < n; ++i)
      if (!(w[i].mount == wheels[i].mount) || w[i].front != wheels[i].front) return false;
    return true;
  }
};

WheelRig::WheelRig() : impl_(std::make_unique<Impl>()) {}
WheelRig::~WheelRig() = default;

void WheelRig::fit(btDiscreteDynamicsWorld& world, btRigidBody& body, const WheelSpec* wheels,
                   int count, const WheelTuning& tuning) {
  Impl& im = *impl_;
  count = std::min(count, kMaxWheels);
  if (im.body == &body && im.same_layout(wheels, count, tuning)) return;
  im.body = &body;
  im.count = count;
  im.tuning = tuning;
  im.reach = 0;
  for (int i = 0; i < count; ++i) {
    im.wheels[i] = wheels[i];
    im.reach = std::max(im.reach, wheels[i].mount.magnitude());
  }
  // A little over, so that rounding never leaves the end of a ray outside.
  im.reach += tuning.rest_length + tuning.radius + 0.1f;
  im.raycaster = std::make_unique<OwnRaycaster>(world, body);
  btRaycastVehicle::btVehicleTuning t;
  t.m_suspensionStiffness = tuning.stiffness;
  t.m_suspensionCompression = tuning.compression;
  t.m_suspensionDamping = tuning.relaxation;
  t.m_frictionSlip = tuning.grip;
  t.m_maxSuspensionTravelCm = tuning.rest_length * 100;
  // The spring is never cut short: a hard landing pushes back as hard as it must.
  t.m_maxSuspensionForce = 1e9f;
  im.vehicle = std::make_unique<btRaycastVehicle>(t, &body, im.raycaster.get());
  im.vehicle->setCoordinateSystem(0, 1, 2);
  for (int i = 0; i < count; ++i) {
    btWheelInfo& w =
        im.vehicle->addWheel(to_bt(wheels[i].mount), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                             tuning.rest_length, tuning.radius, t, wheels[i].front);
    w.m_rollInfluence = tuning.roll_influence;
  }
  im.vehicle->resetSuspension();
}

bool WheelRig::fitted_to(const btRigidBody* body) const {
  return body && impl_->body == body;
}

void WheelRig::clear() {
  // The vehicle goes before the ray caster it points to. The null body then makes the next fit
  // build afresh, even for the same body and layout.
  impl_->vehicle.reset();
  impl_->raycaster.reset();
  impl_->body = nullptr;
  impl_->count = 0;
}

void WheelRig::set_steering(int wheel, float radians) {
  if (impl_->vehicle) impl_->vehicle->setSteeringValue(radians, wheel);
}

void WheelRig::set_engine_force(int wheel, float newtons) {
  if (impl_->vehicle) impl_->vehicle->applyEngineForce(newtons, wheel);
}

// 3000 N over a step of 0.02 s is passed on as 60 N s.
void WheelRig::set_brake(int wheel, float newtons, float step) {
  // Bullet's brake is the largest impulse a wheel may take in one step.
  if (impl_->vehicle) impl_->vehicle->setBrake(newtons * step, wheel);
}

void WheelRig::update(float step) {
  if (!impl_->vehicle) return;
  impl_->raycaster->gather(impl_->reach);
  impl_->vehicle->updateVehicle(step);
}

void WheelRig::reset() {
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v) return;
  v->resetSuspension();
  for (int i = 0; i < v->getNumWheels(); ++i) {
    btWheelInfo& w = v->getWheelInfo(i);
    // resetSuspension leaves spin, inputs, contact and load as they were, so they are cleared by
    // hand.
    w.m_rotation = w.m_deltaRotation = 0;
    w.m_engineForce = w.m_brake = w.m_steering = 0;
    w.m_raycastInfo.m_isInContact = false;
    w.m_wheelsSuspensionForce = 0;
  }
}

int WheelRig::wheel_count() const {
  return impl_->vehicle ? impl_->vehicle->getNumWheels() : 0;
}

int WheelRig::grounded_count() const {
  int n = 0;
  for (int i = 0; i < wheel_count(); ++i) n += grounded(i);
  return n;
}

bool WheelRig::grounded(int wheel) const {
  return impl_->vehicle && impl_->vehicle->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

float WheelRig::rotation(int wheel) const {
  return impl_->vehicle ? impl_->vehicle->getWheelInfo(wheel).m_rotation : 0;
}

float WheelRig::load(int wheel) const {
  return impl_->vehicle ? impl_->vehicle->getWheelInfo(wheel).m_wheelsSuspensionForce : 0;
}

Vec3 linear_velocity(const btRigidBody& body) {
  return from_bt(body.getLinearVelocity());
}
Vec3 angular_velocity(const btRigidBody& body) {
  return from_bt(body.getAngularVelocity());
}
Vec3 velocity_at(const btRigidBody& body, Vec3 world_point) {
  return from_bt(body.getVelocityInLocalPoint(to_bt(world_point) - body.getCenterOfMassPosition()));
}
Quat orientation(const btRigidBody& body) {
  const btQuaternion q = body.getWorldTransform().getRotation();
  return {q.x(), q.y(), q.z(), q.w()};
}
Vec3 origin(const btRigidBody& body) {
  return from_bt(body.getWorldTransform().getOrigin());
}
void apply_impulse(btRigidBody& body, Vec3 impulse, Vec3 world_point) {
  body.applyImpulse(to_bt(impulse), to_bt(world_point) - body.getCenterOfMassPosition());
}
void change_velocity(btRigidBody& body, Vec3 linear, Vec3 angular) {
  body.setLinearVelocity(body.getLinearVelocity() + to_bt(linear) * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() + to_bt(angular) * body.getAngularFactor());
}
void set_velocity(btRigidBody& body, Vec3 linear, Vec3 angular) {
  body.setLinearVelocity(to_bt(linear));
  body.setAngularVelocity(to_bt(angular));
}
float mass_of(const btRigidBody& body) {
  const float inv = body.getInvMass();
  return inv > 0 ? 1.0f / inv : 0.0f;
}

}  // namespace platform::detail
