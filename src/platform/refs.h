#pragma once
// Acting on scene references that may be missing. A step whose object is not there is skipped
// with one clear warning (per call site and subject), never a crash.

#include <source_location>
#include <span>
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
                            object->path() + " has no " + std::string(what) + "; step skipped",
                            site);
  return nullptr;
}

// A component by its registered class name (a script of another subsystem), or null with a
// warning; a null object yields null silently.
Component* require_component(Object* object, std::string_view type_name,
                             std::source_location site = std::source_location::current());

// Null-safe activation of an object.
inline void set_active(Object* object, bool active) {
  if (object) object->set_active(active);
}

// The common steps on a scene-set reference; a missing object or component is skipped with a
// warning.
// Activates or deactivates the referenced object.
void activate(const ObjRef& ref, bool on, const Component& owner, std::string_view what,
              std::source_location site = std::source_location::current());
// Sets the local scale of the referenced object to `scale` on every axis.
void set_scale(const ObjRef& ref, float scale, const Component& owner, std::string_view what,
               std::source_location site = std::source_location::current());
// The same for the given entries of a list field.
void set_scale(const std::vector<ObjRef>& list, std::span<const int> entries, float scale,
               const Component& owner, std::string_view what,
               std::source_location site = std::source_location::current());
// Makes the object's rigid body kinematic (frozen) or not (released).
void set_kinematic(Object* object, bool frozen,
                   std::source_location site = std::source_location::current());
void set_renderer_enabled(Object* object, bool on,
                          std::source_location site = std::source_location::current());
// A toolkit button's input.
void set_button_enabled(Object* object, bool on,
                        std::source_location site = std::source_location::current());

}  // namespace platform
