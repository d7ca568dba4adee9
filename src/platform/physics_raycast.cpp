// Ray casts: the first collider along a ray, or under a pixel of the screen.
#include "platform/physics_impl.h"
#include "platform/screen.h"

namespace platform {

namespace {

// Bullet's rayTest walks the physics world with this callback, which keeps the closest hit and,
// when asked, lets triggers through. The object struck and the child index noted here are then
// resolved to a collider slot, from which the hit is filled in. A cast from a screen pixel is
// first turned into a world ray by the camera and then takes the same path.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  bool skip_triggers;
  int child = -1;
  RayCallback(const btVector3& from, const btVector3& to, bool skip)
      : ClosestRayResultCallback(from, to), skip_triggers(skip) {}
  // Triggers are refused before their shapes are tested, so one standing in front cannot hide a
  // solid collider behind it.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return !(skip_triggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE));
  }
  // Bullet reports a hit only when it is nearer than the last, so the child stored last belongs to
  // the object the base class ends up with.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    // For a compound body the child shape's index comes as the triangle index.
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
  }
};

}  // namespace

std::optional<RaycastHit> Physics::Impl::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                 TriggerHits triggers) {
  const float length = direction.magnitude();
  // A zero direction would divide by zero below; the negated test also turns away a NaN distance.
  if (length <= 0 || !(max_distance > 0)) return std::nullopt;
  // Newcomers are placed; poses stay those of the last step (sync_transforms refreshes them).
  if (joined) sync_structure(true);
  const float reach = std::min(max_distance, kLongestRay);
  // The direction need not be of unit length: (0, 0, 2) with a reach of 10 is scaled by 5 and ends
  // 10 units away.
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
  // The fraction runs along the capped ray, so 0.25 of a reach of 10 is 2.5.
  hit.distance = cb.m_closestHitFraction * reach;
  return hit;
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

}  // namespace platform
