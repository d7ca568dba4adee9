#pragma once
// A component of a scene object, looked up once and then kept for the scripts that read it
// every frame. The kept pointer is trusted only while it is asked about the same object (by id,
// so a new object at a freed address is never mistaken for the old one) and no component has
// been added to or removed from any object since (World::component_version): a component can
// only disappear by a removal, which changes that version, or with its object, which the caller
// no longer hands in (its ObjRef is empty).

#include <cstdint>
#include <source_location>
#include <string_view>

#include "platform/refs.h"
#include "platform/world.h"

namespace platform {

template <class T>
class ComponentCache {
 public:
  ComponentCache() = default;
  // A behaviour's copy finds its own components again.
  ComponentCache(const ComponentCache&) {}
  ComponentCache& operator=(const ComponentCache&) {
    forget();
    return *this;
  }

  // The object's first T, or null; null for a null object.
  T* get(const Object* object) {
    if (!object) return nullptr;
    const std::uint64_t version = object->world().component_version();
    if (object->id() != object_ || version != version_) {
      found_ = object->get<T>();
      object_ = object->id();
      version_ = version;
    }
    return found_;
  }
  // The same, with require_component's warning (and only its cost) when the object has none.
  T* require(Object* object, std::string_view what,
             std::source_location site = std::source_location::current()) {
    T* found = get(object);
    if (!found && object) require_component<T>(object, what, site);
    return found;
  }
  void forget() {
    object_ = 0;
    found_ = nullptr;
  }

 private:
  std::uint64_t object_ = 0;  // object ids start at 1
  std::uint64_t version_ = 0;
  T* found_ = nullptr;
};

}  // namespace platform
