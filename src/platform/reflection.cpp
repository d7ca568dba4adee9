/*
 * Looks up registered component types and their members, and checks operation arguments before a
 * call. Registration stores a type's record in the one registry first and fills in its fields and
 * operations through the returned reference; later lookups return pointers into that same record.
 * A failed lookup gives null rather than an error, so callers must test the result.
 */
#include "platform/reflection.h"

#include <algorithm>

#include "platform/world.h"

namespace platform {

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
  auto it = ops.find(n);
  return it == ops.end() ? nullptr : &it->second;
}

const OpInfo* TypeInfo::op(const MemberKey& member) const {
  for (const auto& [name, o] : ops)
    if (o.member == member) return &o;
  return nullptr;
}

// A property has an empty key, which equals no key, so it is found by name only.
const FieldInfo* TypeInfo::field(const MemberKey& member) const {
  for (const auto& f : fields)
    if (f.member == member) return &f;
  return nullptr;
}

// With from_level 3 and to_level 0, last becomes 3 and only level 3 matches; level 0 passes every
// need.
bool Need::on_level(int level) const {
  if (options.from_level == 0 || level == 0) return true;
  const int last = options.to_level ? options.to_level : options.from_level;
  return level >= options.from_level && level <= last;
}

const char* arg_kind_name(ArgKind k) {
  switch (k) {
    case ArgKind::none:
      return "no";
    case ArgKind::integer:
      return "an int";
    case ArgKind::real:
      return "a float";
    case ArgKind::text:
      return "a string";
  }
  return "no";
}

std::string OpInfo::argument_problem(const Value& argument) const {
  bool fits = false;
  switch (arg) {
    case ArgKind::none:
      fits = argument.empty();
      break;
    case ArgKind::integer:
      fits = argument.is<int>();
      break;
    // An int also suits a float operation, which reads it through number(); the reverse is
    // refused.
    case ArgKind::real:
      fits = argument.is<int>() || argument.is<float>();
      break;
    case ArgKind::text:
      fits = argument.is<std::string>();
      break;
  }
  if (fits) return {};
  return arg == ArgKind::none ? "takes no argument"
                              : std::string("needs ") + arg_kind_name(arg) + " argument";
}

void start_routine_of(Component& owner, Routine routine) {
  owner.world().start_routine(owner, std::move(routine));
}

// Built on first call, so registrations running during static initialization find it ready in
// whatever order they run.
Registry& Registry::instance() {
  static Registry r;
  return r;
}

TypeInfo& Registry::add(TypeInfo info) {
  // The record lives on the heap, so the reference and the by_type_ pointer stay valid when either
  // map rehashes.
  auto stored = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo& ref = *stored;
  by_type_[ref.type] = &ref;
  by_name_[ref.name] = std::move(stored);
  return ref;
}

const TypeInfo* Registry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : by_name_) out.push_back(info.get());
  // The map's order is unspecified; sorting by name makes the listing repeatable.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::none:
      return "none";
    case Kind::boolean:
      return "bool";
    case Kind::integer:
      return "int";
    case Kind::real:
      return "float";
    case Kind::text:
      return "string";
    case Kind::vector:
      return "vector";
    case Kind::color:
      return "color";
    case Kind::object:
      return "object";
    case Kind::list:
      return "list";
  }
  return "none";
}

}  // namespace platform
