// Pools of copies made ahead (see pool.h): filled as the template's scene is built, handed out
// by World::instantiate, taken back by World::destroy_now.
#include "platform/pool.h"

#include <algorithm>

#include "platform/world.h"

namespace platform {

namespace {

// The components a copy of `original` has, in order: those copy_tree copies.
bool copied(const Component& c) {
  return c.type() && !c.is<Pool>();
}

// Whether `copy` still has the tree and components a copy of `original` starts with, each of a
// type that can be assigned its template's values.
bool same_shape(const Object& copy, const Object& original) {
  if (copy.child_count() != original.child_count()) return false;
  const auto& mine = copy.components();
  std::size_t at = 0;
  for (const auto& c : original.components()) {
    if (!copied(*c)) continue;
    if (at == mine.size() || mine[at]->type() != c->type() || !c->type()->assign) return false;
    ++at;
  }
  if (at != mine.size()) return false;
  for (std::size_t i = 0; i < copy.child_count(); ++i)
    if (!same_shape(*copy.child(i), *original.child(i))) return false;
  return true;
}

// The object of the copy's tree that stands where `target` stands in the original's, or null
// when `target` lies outside it.
Object* counterpart(const Object* target, const Object& original, Object& copy) {
  if (target == &original) return &copy;
  for (std::size_t i = 0; i < original.child_count(); ++i)
    if (Object* found = counterpart(target, *original.child(i), *copy.child(i))) return found;
  return nullptr;
}

// A reference field of a component of the copy, assigned its template's value, points into the
// copy's tree where the template's pointed into the original's. (A list of references is built
// anew, the one case that allocates.)
void point_into(const FieldInfo& f, Component& c, const Object& original, Object& copy) {
  const Value v = f.get(c);
  if (const ObjRef* r = v.as<ObjRef>()) {
    if (Object* own = counterpart(r->get(), original, copy)) f.set(c, ObjRef(own));
  } else if (const ValueList* list = v.as<ValueList>()) {
    ValueList mapped = *list;
    for (Value& e : mapped)
      if (const ObjRef* r = e.as<ObjRef>())
        if (Object* own = counterpart(r->get(), original, copy)) e = ObjRef(own);
    f.set(c, mapped);
  }
}

}  // namespace

void Pool::on_destroy() {
  world().forget_pool(*this);
}

void Pool::reflect(TypeBuilder<Pool>& t) {
  t.RL_FIELD(size).state("ready", &Pool::ready_);
}
RUSHLINE_REGISTER(Pool)

void World::fill_pool(Pool& pool) {
  const Object& original = pool.object();
  pool.free_.reserve(static_cast<std::size_t>(std::max(pool.size, 0)));
  for (int i = static_cast<int>(pool.free_.size()); i < pool.size; ++i) {
    Object& copy = make_copy(original, original.transform().position(),
                             original.transform().rotation(), nullptr, false);
    pooled_.emplace(&copy, Pooled{&pool, &copy, true});
    pool.free_.push_back(&copy);
  }
  pool.ready_ = pool.ready();
}

Object* World::take_pooled(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  Pool* pool = original.get<Pool>();
  if (!pool || pool->free_.empty()) return nullptr;
  Object& copy = *pool->free_.back();
  pool->free_.pop_back();
  pool->ready_ = pool->ready();
  pooled_.at(&copy).waiting = false;
  // Placed and activated in one batch, as a fresh copy is made: it wakes as the batch closes.
  Batch batch(*this);
  if (copy.parent() != parent) copy.set_parent(parent, false);
  copy.transform().set_position(position);
  copy.transform().set_rotation(rotation);
  copy.set_active(original.active_self());
  return &copy;
}

// A copy being destroyed goes back to its pool instead, made again as its template is; false
// when it is no pooled copy (or no longer fits its pool, and so is destroyed for real).
bool World::back_to_pool(Object& copy) {
  auto it = pooled_.find(&copy);
  if (it == pooled_.end()) return false;
  Pool& pool = *it->second.pool;
  if (it->second.waiting && !teardown_) return true;  // destroyed twice: it is back already
  const Object& original = pool.object();
  if (teardown_ || !same_shape(copy, original)) {
    std::erase(pool.free_, &copy);
    pool.ready_ = pool.ready();
    pooled_.erase(it);
    return false;
  }
  copy.set_active(false);  // its components are disabled and leave physics, its routines stop
  retire(copy);
  renew(copy, original, copy, original);
  if (copy.parent()) copy.set_parent(nullptr, false);
  std::erase_if(timed_destroys_, [&](const auto& timed) { return timed.second == &copy; });
  std::erase_if(pending_destroys_, [&](const ObjRef& r) { return r == &copy; });
  it->second.waiting = true;
  pool.free_.push_back(&copy);
  pool.ready_ = pool.ready();
  return true;
}

// What destroying `node` and its children would end for their components: the services'
// records of them (motions), the destroy hooks, routines, delayed calls and frame lists.
void World::retire(Object& node) {
  each_service([&](Service& s) { s.object_destroyed(node); });
  for (const auto& c : node.components_) {
    c->on_destroy();
    stop_routines(*c);
    forget_behaviour(*c);
    if (c->invoked_) cancel_invoke(*c);
  }
  for (std::size_t i = 0; i < node.child_count(); ++i) retire(*node.child(i));
}

// `node` of the copy takes the values of `from` of the original, as copy_tree gave them; its
// references into the original's tree point at the copy's.
void World::renew(Object& copy, const Object& original, Object& node, const Object& from) {
  if (node.name_ != from.name_) node.set_name(from.name_);
  node.tag_ = from.tag_;
  node.active_self_ = &node == &copy ? false : from.active_self_;
  Transform& t = node.transform();
  t.set_local_position(from.transform().local_position());
  t.set_local_rotation(from.transform().local_rotation());
  t.set_local_euler_angles(from.transform().local_euler_angles());
  t.set_local_scale(from.transform().local_scale());
  std::size_t at = 0;
  for (const auto& c : from.components_) {
    if (!copied(*c)) continue;
    Component& mine = *node.components_[at++];
    const TypeInfo& type = *c->type();
    type.assign(mine, *c);
    for (const FieldInfo& f : type.fields)
      if (f.is_reference()) point_into(f, mine, original, copy);
  }
  for (std::size_t i = 0; i < node.child_count(); ++i)
    renew(copy, original, *node.child(i), *from.child(i));
}

bool World::waiting_in_pool(const Object& object) const {
  if (pooled_.empty()) return false;
  auto it = pooled_.find(&object);
  return it != pooled_.end() && it->second.waiting;
}

void World::forget_pool(const Pool& pool) {
  std::erase_if(pooled_, [&](const auto& entry) {
    if (entry.second.pool != &pool) return false;
    if (entry.second.waiting && !teardown_) destroy(*entry.second.copy);
    return true;
  });
}

}  // namespace platform
