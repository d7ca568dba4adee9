/*
 * Implements the object tree: objects own their components and children, transforms hold local
 * poses, and ObjRef points at objects without owning them. World positions, rotations and Euler
 * angles are worked out by walking up the parents and kept until forget_world() drops them. Child
 * lists leave holes on removal, so the other slots stay put until the list is compacted. Changes
 * of name, activity and parent are passed on to the world, which keeps its own indexes, and send()
 * calls operations by name through the registered types.
 */
#include "platform/object.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <span>

#include "platform/behaviour.h"
#include "platform/log.h"
#include "platform/world.h"

namespace platform {

// ---- Behaviour ----

void Behaviour::update() {}
void Behaviour::fixed_update() {}

// ---- Component ----

World& Component::world() const {
  return object_->world();
}

// Each call hands out the next number, from 0; the atomic counter keeps them distinct across
// threads.
std::size_t Component::next_kind_slot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

// typeid sees the most derived class only once construction has finished. The flag records that
// the lookup ran, since an unregistered class leaves type_ null.
void Component::resolve_type() const {
  type_ = Registry::instance().find(typeid(*this));
  type_known_ = true;
}

std::string Component::type_name() const {
  const TypeInfo* t = type();
  return t ? t->name : std::string(typeid(*this).name());
}

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // A component not yet attached has no object, and so no world to tell.
  if (object_) object_->world().refresh_live(*this);
}

// ---- Transform ----

void Transform::set_local_rotation(Quat q) {
  local_rotation_ = q.normalized();
  // The remembered angles described the previous rotation.
  euler_hint_.reset();
  changed();
}

Vec3 Transform::local_euler_angles() const {
  if (!euler_hint_) euler_hint_ = local_rotation_.euler_angles();
  return *euler_hint_;
}

// Keeps the angles as they were given, only wrapped, because the quaternion may read back as
// another triple: (100, 0, 0) would return as (80, 180, 180).
void Transform::set_local_euler_angles(Vec3 d) {
  local_rotation_ = Quat::euler(d);
  euler_hint_ = Vec3{wrap_degrees(d.x), wrap_degrees(d.y), wrap_degrees(d.z)};
  changed();
}

// Multiplies scales axis by axis up the parents, 2 under 3 giving 6. Rotations in between are
// ignored, so the result is approximate when a turned child sits under an uneven scale.
Vec3 Transform::lossy_scale() const {
  Vec3 s = local_scale_;
  for (Object* p = owner_.parent(); p; p = p->parent()) s = scale(s, p->transform().local_scale_);
  return s;
}

Vec3 Transform::transform_point(Vec3 local) const {
  Vec3 p = local;
  for (const Object* o = &owner_; o; o = o->parent()) {
    const Transform& t = o->transform();
    // Scale, then rotate, then move; the result is in the parent's space, ready for the next level
    // up.
    p = t.local_position_ + t.local_rotation_ * scale(t.local_scale_, p);
  }
  return p;
}

// Recurses to the root first, then undoes each level in reverse: move, rotate, scale. An axis
// scaled to 0 can't be inverted and gives 0 instead of infinity.
Vec3 Transform::inverse_transform_point(Vec3 world) const {
  const Vec3 local =
      owner_.parent() ? owner_.parent()->transform().inverse_transform_point(world) : world;
  const Vec3 r = local_rotation_.inverse() * (local - local_position_);
  auto safe_div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safe_div(r.x, local_scale_.x), safe_div(r.y, local_scale_.y),
          safe_div(r.z, local_scale_.z)};
}

// Marks this transform and its ancestors as having kept values at or below them. The walk stops at
// the first marked one because everything above it is already marked; forget_world() relies on
// that rule to find all kept values.
void Transform::remember(Known value) const {
  known_ |= value;
  for (const Object* o = &owner_; o && !o->transform_.kept_below_; o = o->parent_)
    o->transform_.kept_below_ = true;
}

// Drops the kept values here and descends only into marked children, since an unmarked branch
// holds none.
void Transform::forget_world() {
  kept_below_ = false;
  known_ = 0;
  const ObjectList& children = owner_.children_;
  for (std::size_t i = 0; i < children.slot_count(); ++i)
    if (Object* child = children.slot(i); child && child->transform_.kept_below_)
      child->transform_.forget_world();
}

Vec3 Transform::position() const {
  Object* p = owner_.parent();
  if (!p) return local_position_;
  // Only objects with a parent keep a world position; a root's local one is already the answer.
  if (!(known_ & kPosition)) {
    world_position_ = p->transform().transform_point(local_position_);
    remember(kPosition);
  }
  return world_position_;
}

void Transform::set_position(Vec3 world) {
  Object* p = owner_.parent();
  set_local_position(p ? p->transform().inverse_transform_point(world) : world);
}

Quat Transform::rotation() const {
  if (!owner_.parent()) return local_rotation_;
  if (!(known_ & kRotation)) {
    Quat q = local_rotation_;
    for (Object* p = owner_.parent(); p; p = p->parent()) q = p->transform().local_rotation_ * q;
    world_rotation_ = q;
    remember(kRotation);
  }
  return world_rotation_;
}

void Transform::set_rotation(Quat q) {
  Object* p = owner_.parent();
  // Solves parent * local = q for the local rotation. inverse() merely negates x, y and z, which
  // is right only for unit rotations.
  set_local_rotation(p ? p->transform().rotation().inverse() * q : q);
}

Vec3 Transform::euler_angles() const {
  if (!owner_.parent()) return local_euler_angles();
  if (!(known_ & kEuler)) {
    world_euler_ = rotation().euler_angles();
    remember(kEuler);
  }
  return world_euler_;
}

// A root remembers the given angles; under a parent they pass through a quaternion and may read
// back as a different, equivalent triple.
void Transform::set_euler_angles(Vec3 d) {
  if (owner_.parent())
    set_rotation(Quat::euler(d));
  else
    set_local_euler_angles(d);
}

void Transform::translate(Vec3 delta, Space space) {
  // The offset is turned into world axes but not scaled, so its length stays in world units.
  if (space == Space::self) delta = rotation() * delta;
  set_position(position() + delta);
}

void Transform::rotate(Vec3 degrees, Space space) {
  rotate_by(Quat::euler(degrees), space);
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  rotate_by(Quat::angle_axis(degrees, axis), space);
}

// Turning in its own frame applies after the current rotation; in the world's, before it.
void Transform::rotate_by(Quat q, Space space) {
  if (space == Space::self)
    set_local_rotation(local_rotation_ * q);
  else
    set_rotation(q * rotation());
}

void Transform::look_at(Vec3 point, Vec3 world_up) {
  const Vec3 dir = point - position();
  // A point at the object's own position gives no direction, so the rotation stays.
  if (dir.magnitude() < 1e-6f) return;
  set_rotation(Quat::look_rotation(dir, world_up));
}

// ---- ObjectList ----

void ObjectList::push_back(std::shared_ptr<Object> object) {
  // Holes left by removals are closed once they are half the slots, so memory stays bounded.
  if (holes_ > 8 && holes_ * 2 > items_.size()) compact();
  // The slot number lets take() find the object without a search, so it must match the object's
  // place in items_.
  object->sibling_index_ = items_.size();
  items_.push_back(std::move(object));
}

// The last slot is popped; any other stays as a null hole, so the siblings' indices remain valid.
std::shared_ptr<Object> ObjectList::take(Object& object) {
  std::shared_ptr<Object> taken = std::move(items_[object.sibling_index_]);
  if (object.sibling_index_ + 1 == items_.size())
    items_.pop_back();
  else
    ++holes_;
  return taken;
}

// Counts children, not slots, so holes must be closed first: with slots A, hole, C, index 1 is C.
// This can renumber slots under a walk that uses slot().
Object* ObjectList::at(std::size_t index) const {
  if (holes_) compact();
  return index < items_.size() ? items_[index].get() : nullptr;
}

void ObjectList::compact() const {
  std::erase(items_, nullptr);
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->sibling_index_ = i;
  holes_ = 0;
  // Slot numbers taken before this no longer match, which the new generation shows.
  ++generation_;
}

void ObjectList::clear() {
  items_.clear();
  holes_ = 0;
  ++generation_;
}

// ---- Object ----

Object::Object(World& world, std::string name, std::uint64_t id)
    : world_(world), id_(id), name_(std::move(name)) {}

Object::~Object() = default;

void Object::set_name(std::string name) {
  if (name == name_) return;
  // The old entry must go while name_ still holds the old name, and the new one be added after the
  // change.
  world_.unindex_name(*this);
  name_ = std::move(name);
  world_.index_name(*this);
}

std::string Object::path() const {
  std::string p = parent_ ? parent_->path() : std::string{};
  return p + "/" + name_;
}

void Object::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  world_.refresh_active(*this);
}

void Object::set_parent(Object* parent, bool keep_world) {
  // Moving under itself or a descendant would close a loop that the walks up the parents never
  // leave.
  if (parent == parent_ || parent == this || (parent && parent->is_descendant_of(*this))) return;
  // The world pose has to be read before the parent changes.
  const Vec3 world_position = transform_.position();
  const Quat world_rotation = transform_.rotation();
  // Holds the object alive while it is in no list.
  std::shared_ptr<Object> self = world_.detach(*this);
  const auto parts = static_cast<int>(physics_below_);
  // The old ancestors give up the count while parent_ still points at them; the new ones receive
  // it below.
  if (parent_ && parts) parent_->count_physics(-parts);
  parent_ = parent;
  // Values kept under the old parent are wrong now, and the cleared marks let remember() mark the
  // new ancestors.
  transform_.forget_world();
  if (parent_ && parts) parent_->count_physics(parts);
  if (parent)
    parent->children_.push_back(std::move(self));
  else
    world_.roots_.push_back(std::move(self));
  // Position and rotation are restored but scale is not, so a parent with another scale changes
  // the object's world size.
  if (keep_world) {
    transform_.set_position(world_position);
    transform_.set_rotation(world_rotation);
  }
  // Its parts may now belong to another body even where the world pose stays.
  if (parts) world_moved();
  world_.refresh_active(*this);
}

void Object::count_physics(int delta) {
  // A negative delta wraps as unsigned and the sum wraps back: 5 plus -2 gives 3.
  for (Object* o = this; o; o = o->parent_) o->physics_below_ += static_cast<std::uint32_t>(delta);
}

void Object::world_moved() {
  world_.object_moved(*this);
}

Object* Object::child(std::size_t index) const {
  return children_.at(index);
}

// Follows a path such as "a/b" one level at a time. The first live child with a matching name is
// taken with no backtracking, so a second "a" that holds the "b" is not tried. An empty path gives
// null, not this object.
Object* Object::find_child(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (std::size_t i = 0; i < at->children_.slot_count() && !next; ++i)
      if (const Object* c = at->children_.slot(i); c && !c->destroyed_ && c->name_ == part)
        next = c;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(at == this ? nullptr : at);
}

bool Object::is_descendant_of(const Object& ancestor) const {
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

Component& Object::add(std::unique_ptr<Component> component) {
  // Stays valid after the move, as only the owning pointer changes hands.
  Component& ref = *component;
  components_.push_back(std::move(component));
  world_.attach(*this, ref);
  return ref;
}

void Object::remove(Component& component) {
  world_.destroy(component);
}

Component* Object::get(std::string_view type_name) const {
  for (const auto& c : components_)
    if (const TypeInfo* t = c->type(); t && t->name == type_name) return c.get();
  return nullptr;
}

int Object::send(std::string_view operation, const Value& argument, std::source_location site) {
  // Operations may add or remove components: walk a snapshot of ids, kept on the stack for
  // the usual handful of components so that a tween completion costs no allocation.
  constexpr std::size_t kInline = 16;
  std::array<std::uint64_t, kInline> inline_ids;
  std::vector<std::uint64_t> many_ids;
  std::span<std::uint64_t> ids;
  if (components_.size() <= kInline) {
    ids = std::span(inline_ids.data(), components_.size());
  } else {
    many_ids.resize(components_.size());
    ids = many_ids;
  }
  for (std::size_t i = 0; i < components_.size(); ++i) ids[i] = components_[i]->id();
  int handled = 0;
  std::string problem;
  for (std::uint64_t id : ids) {
    Component* c = world_.component(id);
    // An operation called earlier in this loop may have removed it.
    if (!c) continue;
    const TypeInfo* t = c->type();
    const OpInfo* op = t ? t->op(operation) : nullptr;
    if (!op) continue;
    if (problem = op->argument_problem(argument); !problem.empty()) {
      problem = t->name + "." + std::string(operation) + " " + problem;
      continue;
    }
    op->call(*c, argument);
    ++handled;
  }
  // Warns only when no component took the call; a refused argument goes unreported if another
  // component handled it.
  if (handled == 0) {
    if (problem.empty())
      problem = "no operation " + std::string(operation) + " on " + operation_owners();
    world().warn_once(operation,
                      path() + ": " + problem + "; call skipped (" + log::where(site) + ")", site);
  }
  return handled;
}

// Returns the first match in component order, whereas send() calls every component that has the
// operation.
const OpInfo* Object::operation(std::string_view name) const {
  for (const auto& c : components_)
    if (const TypeInfo* t = c->type())
      if (const OpInfo* op = t->op(name)) return op;
  return nullptr;
}

const OpInfo* Object::operation(const MemberKey& member) const {
  for (const auto& c : components_)
    if (const TypeInfo* t = c->type())
      if (const OpInfo* op = t->op(member)) return op;
  return nullptr;
}

// Names the types that offer operations, for use in warnings, or the object's path when none do.
std::string Object::operation_owners() const {
  std::string classes;
  for (const auto& c : components_)
    if (const TypeInfo* t = c->type(); t && !t->ops.empty())
      classes += (classes.empty() ? "" : ", ") + t->name;
  return classes.empty() ? path() : classes;
}

// Checks a call made without an argument; an empty result means it would be accepted.
std::string Object::operation_problem(std::string_view name) const {
  const OpInfo* op = operation(name);
  if (!op) return "no operation " + std::string(name) + " on " + operation_owners();
  if (std::string problem = op->argument_problem({}); !problem.empty())
    return "operation " + std::string(name) + " " + problem;
  return {};
}

// ---- ObjRef ----

ObjRef::ObjRef(std::weak_ptr<Object> w) : ref_(std::move(w)), object_(ref_.lock().get()) {}

ObjRef::ObjRef(Object* object) {
  if (object) ref_ = object->weak_from_this();
  // An object not owned by a shared_ptr yields an expired weak pointer, and object_ is then left
  // unset.
  if (!ref_.expired()) object_ = object;
}

ObjRef::ObjRef(Object& object) : ObjRef(&object) {}

Object* ObjRef::get() const {
  // expired() must be tested before object_ is followed, as the raw pointer may dangle. A
  // destroyed object that something still holds reads as null too.
  return object_ && !ref_.expired() && !object_->destroyed() ? object_ : nullptr;
}

// Tries float, int, then bool, with true as 1; any other content gives the fallback.
float Value::number(float fallback) const {
  if (auto f = as<float>()) return *f;
  if (auto i = as<int>()) return static_cast<float>(*i);
  if (auto b = as<bool>()) return *b ? 1.0f : 0.0f;
  return fallback;
}

}  // namespace platform
