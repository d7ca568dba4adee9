/*
 * Looks up scene references and components, then applies one small change to what was found. A
 * failed lookup warns and yields null, and the helpers that change something treat null as nothing
 * to do. Component steps take an object that may itself be null, so a result of the reference
 * lookups can be passed straight in.
 */
#include "platform/refs.h"

#include "platform/physics.h"
#include "platform/ui.h"

namespace platform {

Object* require(const ObjRef& ref, const Component& owner, std::string_view what,
                std::source_location site) {
  if (Object* o = ref.get()) return o;
  // Asked before the message is put together, so a repeated miss builds no strings.
  if (owner.world().first_warning(site, owner.id(), what))
    log::warning(owner.object().path() + "." + std::string(what) +
                 " is not set or is gone; step skipped");
  return nullptr;
}

Object* require(const std::vector<ObjRef>& list, int index, const Component& owner,
                std::string_view what, std::source_location site) {
  // With three entries, 0 to 2 reach the lookup; -1 and 3 fall through to the warning, as does an
  // entry whose object is gone.
  if (index >= 0 && static_cast<std::size_t>(index) < list.size())
    if (Object* o = list[static_cast<std::size_t>(index)].get()) return o;
  if (owner.world().first_warning(site, owner.id(), what, index))
    log::warning(owner.object().path() + "." + std::string(what) + "[" + std::to_string(index) +
                 "] is not set or is gone; step skipped");
  return nullptr;
}

Component* require_component(Object* object, std::string_view type_name,
                             std::source_location site) {
  if (!object) return nullptr;
  if (Component* c = object->get(type_name)) return c;
  // The key joins path and class, so one call site warns separately for each object.
  object->world().warn_once(object->path() + "#" + std::string(type_name),
                            object->path() + " has no " + std::string(type_name) + "; step skipped",
                            site);
  return nullptr;
}

void activate(const ObjRef& ref, bool on, const Component& owner, std::string_view what,
              std::source_location site) {
  // The caller's site is passed on; the default argument would name this line and merge all
  // callers into one.
  if (Object* o = require(ref, owner, what, site)) o->set_active(on);
}

void set_scale(const ObjRef& ref, float scale, const Component& owner, std::string_view what,
               std::source_location site) {
  if (Object* o = require(ref, owner, what, site))
    o->transform().set_local_scale({scale, scale, scale});
}

void set_scale(const std::vector<ObjRef>& list, std::span<const int> entries, float scale,
               const Component& owner, std::string_view what, std::source_location site) {
  // Each entry stands alone: for entries 0 and 5 of a two-element list, 0 is scaled and 5 only
  // warns.
  for (int entry : entries)
    if (Object* o = require(list, entry, owner, what, site))
      o->transform().set_local_scale({scale, scale, scale});
}

void set_kinematic(Object* object, bool frozen, std::source_location site) {
  // The template argument picks the component; the string only words the warning.
  if (auto* body = require_component<RigidBody>(object, "RigidBody", site))
    body->set_kinematic(frozen);
}

void set_renderer_enabled(Object* object, bool on, std::source_location site) {
  if (auto* renderer = require_component<Renderer>(object, "Renderer", site))
    renderer->set_enabled(on);
}

void set_button_enabled(Object* object, bool on, std::source_location site) {
  if (auto* button = require_component<Button>(object, "Button", site)) button->set_enabled(on);
}

}  // namespace platform
