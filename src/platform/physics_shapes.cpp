// The collider components and the Bullet shapes built from what they ask.
#include "platform/physics_impl.h"

namespace platform {

// Collider components describe themselves as ShapeParams, and these, with the object's world
// scale, become a Bullet shape owned by the collider's slot. The scale is multiplied into the
// dimensions or vertices, so a change of scale needs a new shape. Parameters and scale are
// recorded even when a mesh yields no shape, and the sync compares against them to decide whether
// to build again. Enabling and disabling a component adds it to and removes it from the physics
// service.
void Physics::Impl::build_shape(ColliderSlot& c, const ShapeParams& params, Vec3 scale) {
  c.shape.reset();
  c.triangles.reset();
  c.params = params;
  c.scale = scale;
  c.built = true;
  const Vec3 s = abs(scale);
  switch (params.kind) {
    case ShapeParams::Kind::box: {
      // Extents are half sizes and must be positive: size (2, 2, 2) under scale (1, -3, 1) gives
      // (1, 3, 1).
      const Vec3 half = abs(platform::scale(params.size, s)) * 0.5f;
      auto box = std::make_unique<btBoxShape>(to_bt(clamp_extent(half)));
      // The margin lies inside the box; keep it from swallowing a thin one.
      box->setMargin(std::min(0.04f, 0.2f * std::max(kSmallestExtent, min_component(half))));
      c.shape = std::move(box);
      break;
    }
    case ShapeParams::Kind::sphere:
      // A sphere cannot stretch, so the largest axis scale counts: radius 0.5 under (1, 2, 3)
      // becomes 1.5.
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

Vec3 Physics::Impl::clamp_extent(Vec3 v) {
  return {std::max(v.x, kSmallestExtent), std::max(v.y, kSmallestExtent),
          std::max(v.z, kSmallestExtent)};
}

// The radius follows the larger scale of the two axes across the capsule, the height the scale
// along it. A direction outside 0 to 2 is clamped to the nearest axis.
std::unique_ptr<btCollisionShape> Physics::Impl::capsule(const ShapeParams& params, Vec3 s) {
  const int axis = std::clamp(params.direction, 0, 2);
  float across = 0;
  for (int i = 0; i < 3; ++i)
    if (i != axis) across = std::max(across, s[i]);
  const float radius = std::max(kSmallestExtent, params.radius * across);
  // Bullet's height leaves out the round caps. Height 2 and radius 0.5, scaled by 2 along the axis
  // only, leave 4 - 1 = 3; a height below the diameter leaves 0, a sphere.
  const float straight = std::max(0.0f, params.height * s[axis] - 2 * radius);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, straight);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, straight);
  return std::make_unique<btCapsuleShape>(radius, straight);
}

// The scale keeps its sign here, so a mirrored object gets a mirrored mesh. On an early return
// after a warning the slot has no shape, and sync_collider then puts nothing in the world.
void Physics::Impl::build_mesh(ColliderSlot& c, const ShapeParams& params, Vec3 scale) {
  const Object& o = c.collider->object();
  if (!params.mesh || params.mesh->vertices.empty()) {
    o.world().warn_once(o.path(),
                        "mesh collider on " + o.path() + " has no mesh; it collides with nothing");
    return;
  }
  const auto& v = params.mesh->vertices;
  if (params.convex) {
    auto hull = std::make_unique<btConvexHullShape>();
    // False puts off the bounding box update, done once after the last point instead of for each
    // one.
    for (const Vec3& p : v) hull->addPoint(to_bt(platform::scale(p, scale)), false);
    hull->recalcLocalAabb();
    c.shape = std::move(hull);
    return;
  }
  auto data = std::make_unique<btTriangleMesh>();
  const auto& t = params.mesh->triangles;
  auto valid = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < v.size(); };
  // Leftover indices that make no full triangle are ignored: 8 indices give 2 triangles.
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
  // The shape keeps a pointer to the triangle data rather than a copy, so the slot must hold the
  // data as long as the shape.
  c.shape = std::make_unique<btBvhTriangleMeshShape>(data.get(), true);
  c.triangles = std::move(data);
}

// ---- Colliders ----

RigidBody* Collider::attached_rigid_body() const {
  // The search starts at the collider's own object and ends at the nearest RigidBody. If that one
  // has no slot the answer is null, and bodies higher up are not considered.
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

// The physics service may be absent at this point, hence the lookup that can come back null.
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
    // The counts go along because the pointer stays the same when the mesh's lists grow or shrink.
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
