// Field values: a JSON value taken as a field's kind, and what each kind expects.
#include <cmath>
#include <limits>

#include "platform/scene_impl.h"

namespace platform {

namespace {

bool read_number(JsonValue v, float& out) {
  double d;
  if (v.get_double().get(d)) return false;
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

// A JSON array of exactly as many numbers as there are components.
bool read_floats(JsonValue v, std::initializer_list<float*> components) {
  JsonArray list;
  if (v.get(list) || list.size() != components.size()) return false;
  auto component = components.begin();
  for (const JsonValue e : list)
    if (!read_number(e, **component++)) return false;
  return true;
}

}  // namespace

namespace scene_detail {

bool read_vector(JsonValue v, Vec3& out) {
  return read_floats(v, {&out.x, &out.y, &out.z});
}

bool convert(JsonValue v, Kind kind, Value& out) {
  switch (kind) {
    case Kind::boolean: {
      bool b;
      if (v.get(b)) return false;
      out = b;
      return true;
    }
    case Kind::integer: {
      // Integers only: 2.0 or 1e3 are refused for an int field.
      std::int64_t wide;
      if (v.get_int64().get(wide) || wide < std::numeric_limits<int>::min() ||
          wide > std::numeric_limits<int>::max())
        return false;
      out = static_cast<int>(wide);
      return true;
    }
    case Kind::real: {
      float f;
      if (!read_number(v, f)) return false;
      out = f;
      return true;
    }
    case Kind::text: {
      std::string_view s;
      if (v.get(s)) return false;
      out = std::string(s);
      return true;
    }
    case Kind::vector: {
      Vec3 x;
      if (!read_vector(v, x)) return false;
      out = x;
      return true;
    }
    case Kind::color: {
      Color c;
      if (!read_floats(v, {&c.r, &c.g, &c.b, &c.a})) return false;
      out = c;
      return true;
    }
    default:
      return false;
  }
}

bool read_value(JsonValue v, const FieldInfo& f, Value& out) {
  if (f.kind != Kind::list) return convert(v, f.kind, out);
  JsonArray list;
  if (v.get(list)) return false;
  ValueList values;
  for (const JsonValue e : list)
    if (!convert(e, f.element, values.emplace_back())) return false;
  out = std::move(values);
  return true;
}

// A path from a root, or null (kept as "").
bool read_ref(JsonValue v, std::vector<std::string>& refs) {
  if (v.is_null()) return refs.emplace_back(), true;
  std::string_view path;
  if (v.get(path) || path.empty() || path.front() != '/') return false;
  refs.emplace_back(path);
  return true;
}

bool read_refs(JsonValue v, Kind kind, std::vector<std::string>& refs) {
  if (kind == Kind::object) return read_ref(v, refs);
  JsonArray list;
  if (v.get(list)) return false;
  for (const JsonValue e : list)
    if (!read_ref(e, refs)) return false;
  return true;
}

// A list entry's value before an override gives it.
Value zero_value(Kind kind) {
  switch (kind) {
    case Kind::boolean:
      return false;
    case Kind::integer:
      return 0;
    case Kind::real:
      return 0.0f;
    case Kind::text:
      return std::string();
    case Kind::vector:
      return Vec3{};
    case Kind::color:
      return Color{};
    default:
      return {};
  }
}

// What one entry of a list field takes.
std::string expected_entry(const FieldInfo& f) {
  return f.is_reference() ? "an object path (\"/Root/Child\") or null" : kind_name(f.element);
}

// What a field takes, for the error that says it got something else.
std::string expected(const FieldInfo& f) {
  if (f.is_reference())
    return std::string(f.kind == Kind::list ? "a list of object paths" : "an object path") +
           " (\"/Root/Child\") or null";
  if (f.kind == Kind::list) return std::string("a list of ") + kind_name(f.element);
  return kind_name(f.kind);
}

}  // namespace scene_detail

}  // namespace platform
