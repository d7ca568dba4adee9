#include "platform/refs.h"

namespace platform {

Object* require(const ObjRef& ref, const Component& owner, std::string_view what,
                std::source_location site) {
  if (Object* o = ref.get()) return o;
  const std::string subject = owner.object().path() + "." + std::string(what);
  owner.world().warn_once(subject, subject + " is not set or is gone; step skipped", site);
  return nullptr;
}

Object* require(const std::vector<ObjRef>& list, int index, const Component& owner,
                std::string_view what, std::source_location site) {
  if (index >= 0 && static_cast<std::size_t>(index) < list.size())
    if (Object* o = list[static_cast<std::size_t>(index)].get()) return o;
  const std::string subject =
      owner.object().path() + "." + std::string(what) + "[" + std::to_string(index) + "]";
  owner.world().warn_once(subject, subject + " is not set or is gone; step skipped", site);
  return nullptr;
}

}  // namespace platform
