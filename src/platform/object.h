#pragma once
// Scene objects, their transforms and their components.

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/reflection.h"
#include "platform/value.h"

namespace platform {

class Object;
class World;

// Something attached to an object: a behaviour (game script) or an engine data component.
// Copying a component copies its values, never its attachment.
class Component {
 public:
  Component() = default;
  Component(const Component& o) : enabled_(o.enabled_) {}
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  World& world() const;
  std::uint64_t id() const { return id_; }
  // The registered type, or null for a type that never registered.
  const TypeInfo* type() const {
    if (!type_known_) resolve_type();
    return type_;
  }
  std::string type_name() const;
  // Whether this component is a T (or derives from it). Answered once per registered type and
  // then remembered with it, so lookups by type cost no dynamic_cast.
  template <class T>
  bool is() const {
    if constexpr (std::is_same_v<T, Component>) {
      return true;
    } else if constexpr (std::is_same_v<T, Behaviour>) {
      return behaviour_;
    } else {
      return kind_of(kind_slot<T>(),
                     [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
  }
  bool is_behaviour() const { return behaviour_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);

  // Lifecycle, called by the world. awake: the object is active for the first time (or the
  // component was added to an active object); on_enable / on_disable: the component starts or
  // stops being both enabled and active in the hierarchy; on_destroy: it is being destroyed.
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  // One of its fields was written by name (scene, session script, inspector).
  virtual void fields_changed() {}

 protected:
  // Takes the other's values as a copy does and keeps its own attachment (object and id): it is
  // then as a fresh copy, not yet awake (a pooled copy made ready for its next use, pool.h).
  Component& operator=(const Component& o) {
    enabled_ = o.enabled_;
    awoken_ = live_ = invoked_ = false;
    return *this;
  }

 private:
  friend class Object;
  friend class World;
  friend class Behaviour;
  // A small number for each type asked about, indexing TypeInfo::kinds.
  static std::size_t next_kind_slot();
  template <class T>
  static std::size_t kind_slot() {
    static const std::size_t slot = next_kind_slot();
    return slot;
  }
  void resolve_type() const;
  bool kind_of(std::size_t slot, bool (*test)(const Component&)) const {
    const TypeInfo* t = type();
    if (!t) return test(*this);
    if (slot < t->kinds.size() && t->kinds[slot] >= 0) return t->kinds[slot] != 0;
    const bool answer = test(*this);
    if (t->kinds.size() <= slot) t->kinds.resize(slot + 1, -1);
    t->kinds[slot] = answer ? 1 : 0;
    return answer;
  }

  Object* object_ = nullptr;
  std::uint64_t id_ = 0;
  mutable const TypeInfo* type_ = nullptr;
  mutable bool type_known_ = false;
  bool behaviour_ = false;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // enabled, awake and active in the hierarchy, as last told through the hooks
  bool invoked_ = false;  // it has scheduled a delayed call (which its destruction drops)
};

enum class Space { self, world };

// The ordered children of an object (or the world's roots). Removing one leaves a hole that the
// next read by position closes, so removal costs O(1) and the order of the rest is kept.
class ObjectList {
 public:
  void push_back(std::shared_ptr<Object> object);
  void reserve(std::size_t slots) { items_.reserve(slots); }
  // Takes `object` (which must be in this list) out.
  std::shared_ptr<Object> take(Object& object);
  std::size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  Object* at(std::size_t index) const;
  // Slots in order, holes (null) included; `generation` changes whenever they move.
  std::size_t slot_count() const { return items_.size(); }
  Object* slot(std::size_t i) const { return items_[i].get(); }
  std::uint64_t generation() const { return generation_; }
  void clear();

 private:
  void compact() const;
  mutable std::vector<std::shared_ptr<Object>> items_;
  mutable std::size_t holes_ = 0;
  mutable std::uint64_t generation_ = 0;
};

// Position, rotation and scale of an object relative to its parent.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}

  Vec3 local_position() const { return local_position_; }
  void set_local_position(Vec3 p);
  Quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(Quat q);
  Vec3 local_scale() const { return local_scale_; }
  void set_local_scale(Vec3 s);
  // Degrees in [0, 360); the angles last set are read back as set (wrapped).
  Vec3 local_euler_angles() const;
  void set_local_euler_angles(Vec3 degrees);

  Vec3 position() const;
  void set_position(Vec3 p);
  Quat rotation() const;
  void set_rotation(Quat q);
  Vec3 euler_angles() const;
  void set_euler_angles(Vec3 degrees);
  // Product of the local scales up the hierarchy.
  Vec3 lossy_scale() const;

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  // Moves by `delta`, in the object's own axes (self) or the world's.
  void translate(Vec3 delta, Space space = Space::self);
  // Turns by Euler angles (degrees), about the object's own axes (self) or the world's.
  void rotate(Vec3 degrees, Space space = Space::self);
  void rotate(Vec3 axis, float degrees, Space space = Space::self);
  // Turns so that forward points at `point` and up is as close to world up as possible.
  void look_at(Vec3 point, Vec3 world_up = Vec3::up());

  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;

 private:
  friend class Object;
  void rotate_by(Quat q, Space space);
  void changed();
  // The world pose is worked out from the parents as before and then kept until this
  // transform or one above it changes, so reading it again costs nothing.
  enum Known : std::uint8_t { kPosition = 1, kRotation = 2, kEuler = 4 };
  void remember(Known value) const;
  void forget_world();

  Object& owner_;
  Vec3 local_position_{};
  Quat local_rotation_{};
  Vec3 local_scale_{1, 1, 1};
  // The local angles as last set, or as last worked out from the rotation.
  mutable std::optional<Vec3> euler_hint_;
  mutable Vec3 world_position_;
  mutable Quat world_rotation_;
  mutable Vec3 world_euler_;
  mutable std::uint8_t known_ = 0;
  // Something on this transform or below it keeps a world value (so every one above does too):
  // a change walks down only where there is something to forget.
  mutable bool kept_below_ = false;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object(World& world, std::string name, std::uint64_t id);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  World& world() const { return world_; }
  std::uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  // Path from the root, as "/Level3/CompleteLevel".
  std::string path() const;

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);
  // True once destroyed (the object lingers only while something still holds it).
  bool destroyed() const { return destroyed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Object* parent() const { return parent_; }
  // Re-parents the object; with keep_world its world position and rotation are kept.
  void set_parent(Object* parent, bool keep_world = true);
  // Counts a physics part joining (+1) or leaving (-1) this object, up through its ancestors.
  void count_physics(int delta);
  std::uint32_t physics_parts() const { return physics_below_; }
  std::size_t child_count() const { return children_.size(); }
  // Room for this many children, so that objects moved under it later allocate nothing.
  void reserve_children(std::size_t count) { children_.reserve(count); }
  Object* child(std::size_t index) const;
  // A direct child by name, or a descendant by a path of names ("Arm/Hand").
  Object* find_child(std::string_view name_or_path) const;
  bool is_descendant_of(const Object& ancestor) const;

  Component& add(std::unique_ptr<Component> component);
  template <class T>
  T& add() {
    return static_cast<T&>(add(std::make_unique<T>()));
  }
  // Destroys the component at the end of the frame.
  void remove(Component& component);
  template <class T>
  T* get() const {
    for (const auto& c : components_)
      if (c->is<T>()) return static_cast<T*>(c.get());
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_all() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (c->is<T>()) out.push_back(static_cast<T*>(c.get()));
    return out;
  }
  // The first component of this type on the object or its descendants (depth first).
  template <class T>
  T* get_in_children() const {
    if (auto t = get<T>()) return t;
    for (std::size_t i = 0; i < children_.slot_count(); ++i)
      if (Object* child = children_.slot(i))
        if (auto t = child->get_in_children<T>()) return t;
    return nullptr;
  }
  // A component by registered type name.
  Component* get(std::string_view type_name) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named operation on every component of this object that has it, and returns how
  // many took it. A name no component has, or an argument that does not suit the operation, is
  // a warning once per call site and name.
  int send(std::string_view operation, const Value& argument = {},
           std::source_location site = std::source_location::current());
  // Whether some component of the object has the named operation.
  bool has_operation(std::string_view operation) const { return this->operation(operation); }
  // The named operation of the first of the object's components that has one, or null.
  const OpInfo* operation(std::string_view name) const;
  // The operation one of the object's components registered for that member, or null.
  const OpInfo* operation(const MemberKey& member) const;
  // The classes of the components that have operations ("GameController, controlshide"), or
  // the object's path when none has: who a missing operation was looked for on.
  std::string operation_owners() const;
  // Why the named operation cannot be sent here without an argument ("no operation X on Y",
  // "operation X needs an int argument"); empty when it can.
  std::string operation_problem(std::string_view name) const;

 private:
  friend class World;
  friend class Transform;
  friend class ObjectList;
  void world_moved();

  World& world_;
  std::uint64_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;
  bool destroyed_ = false;
  bool keep_across_loads_ = false;
  // Physics parts (colliders and bodies in the physics world) on this object and below it: a
  // move is told to the world only where there are some.
  std::uint32_t physics_below_ = 0;
  Transform transform_{*this};
  Object* parent_ = nullptr;
  ObjectList children_;
  std::size_t sibling_index_ = 0;  // slot in the parent's children (or the world's roots)
  std::vector<std::unique_ptr<Component>> components_;
};

inline void Transform::changed() {
  if (kept_below_) forget_world();
  if (owner_.physics_below_) owner_.world_moved();
}
inline void Transform::set_local_position(Vec3 p) {
  local_position_ = p;
  changed();
}
inline void Transform::set_local_scale(Vec3 s) {
  local_scale_ = s;
  changed();
}

}  // namespace platform
