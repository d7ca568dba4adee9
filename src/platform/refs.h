#pragma once
// Acting on scene references that may be missing. A step whose object is not there is skipped
// with one clear warning (per call site and subject), never a crash.

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"

namespace platform {

// The referenced object, or null with a warning naming the owner's object and the field.
Object* require(const ObjRef& ref, const Component& owner, std::string_view what,
                std::source_location site = std::source_location::current());
// Element `index` of a list field, or null (missing, destroyed or out of range) with a warning.
Object* require(const std::vector<ObjRef>& list, int index, const Component& owner,
                std::string_view what, std::source_location site = std::source_location::current());

// A component of the object, or null with a warning; a null object yields null silently (its
// own lookup has already warned).
template <class T>
T* require_component(Object* object, std::string_view what,
                     std::source_location site = std::source_location::current()) {
  if (!object) return nullptr;
  if (T* c = object->get<T>()) return c;
  object->world().warn_once(object->path() + "#" + std::string(what),
                    object->path() + " has no " + std::string(what) + "; step skipped", site);
  return nullptr;
}

// Null-safe activation of an object.
inline void set_active(Object* object, bool active) {
  if (object) object->set_active(active);
}

}  // namespace platform
