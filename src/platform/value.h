#pragma once
// Values that cross the line between data (scene files, session scripts, the inspector) and code:
// field values, operation arguments and the results of reading a field by name.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/math.h"

namespace platform {

// Hash for string-keyed maps that are looked up by string_view without building a string.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Object;

// A reference to a scene object that does not keep it alive: empty once the object is destroyed.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(std::nullptr_t) {}
  explicit ObjRef(std::weak_ptr<Object> w);
  ObjRef(Object* object);
  ObjRef(Object& object);

  Object* get() const;
  Object* operator->() const { return get(); }
  Object& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // It named an object that is gone (an empty reference never did).
  bool gone() const { return object_ != nullptr && get() == nullptr; }
  bool operator==(const ObjRef& o) const { return get() == o.get(); }
  bool operator==(const Object* o) const { return get() == o; }

 private:
  // The weak pointer only says whether the object still lives (one atomic read, no lock); the
  // raw pointer is what is handed out.
  std::weak_ptr<Object> ref_;
  Object* object_ = nullptr;
};

struct Value;
using ValueList = std::vector<Value>;

struct Value {
  using Storage =
      std::variant<std::monostate, bool, int, float, std::string, Vec3, Color, ObjRef, ValueList>;
  Storage v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(int i) : v(i) {}
  Value(float f) : v(f) {}
  Value(double d) : v(static_cast<float>(d)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(Vec3 x) : v(x) {}
  Value(Color c) : v(c) {}
  Value(ObjRef r) : v(std::move(r)) {}
  Value(ValueList l) : v(std::move(l)) {}

  bool empty() const { return std::holds_alternative<std::monostate>(v); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v);
  }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&v);
  }
  // Numeric view of bool, int and float values; `fallback` for anything else.
  float number(float fallback = 0) const;
};

// Kinds of a reflected field, as scene files and the inspector see them.
enum class Kind { none, boolean, integer, real, text, vector, color, object, list };

const char* kind_name(Kind k);

// Maps a C++ field type onto a Value and back. `from` returns false for a value of the wrong kind.
template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static constexpr Kind kind = Kind::boolean;
  static Value to(bool b) { return b; }
  static bool from(const Value& v, bool& out) {
    if (auto b = v.as<bool>()) return out = *b, true;
    if (auto i = v.as<int>()) return out = *i != 0, true;
    return false;
  }
};
template <>
struct Codec<int> {
  static constexpr Kind kind = Kind::integer;
  static Value to(int i) { return i; }
  static bool from(const Value& v, int& out) {
    if (auto i = v.as<int>()) return out = *i, true;
    if (auto b = v.as<bool>()) return out = *b ? 1 : 0, true;
    return false;
  }
};
template <>
struct Codec<float> {
  static constexpr Kind kind = Kind::real;
  static Value to(float f) { return f; }
  static bool from(const Value& v, float& out) {
    if (auto f = v.as<float>()) return out = *f, true;
    if (auto i = v.as<int>()) return out = static_cast<float>(*i), true;
    return false;
  }
};
// A type that takes only values of its own kind.
template <class T, Kind K>
struct ExactCodec {
  static constexpr Kind kind = K;
  static Value to(const T& x) { return x; }
  static bool from(const Value& v, T& out) {
    if (auto x = v.as<T>()) return out = *x, true;
    return false;
  }
};
template <>
struct Codec<std::string> : ExactCodec<std::string, Kind::text> {};
template <>
struct Codec<Vec3> : ExactCodec<Vec3, Kind::vector> {};
template <>
struct Codec<Color> : ExactCodec<Color, Kind::color> {};
template <>
struct Codec<ObjRef> {
  static constexpr Kind kind = Kind::object;
  static Value to(const ObjRef& r) { return r; }
  static bool from(const Value& v, ObjRef& out) {
    if (auto r = v.as<ObjRef>()) return out = *r, true;
    if (v.empty()) return out = ObjRef{}, true;
    return false;
  }
};
// A value that may be absent: absent reads as an empty value, and an empty value makes it absent.
template <class T>
struct Codec<std::optional<T>> {
  static constexpr Kind kind = Codec<T>::kind;
  static Value to(const std::optional<T>& x) { return x ? Codec<T>::to(*x) : Value{}; }
  static bool from(const Value& v, std::optional<T>& out) {
    if (v.empty()) return out.reset(), true;
    T x{};
    if (!Codec<T>::from(v, x)) return false;
    out = std::move(x);
    return true;
  }
};
template <class T>
struct Codec<std::vector<T>> {
  static constexpr Kind kind = Kind::list;
  static constexpr Kind element = Codec<T>::kind;
  static Value to(const std::vector<T>& list) {
    ValueList out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(Codec<T>::to(e));
    return out;
  }
  static bool from(const Value& v, std::vector<T>& out) {
    auto l = v.as<ValueList>();
    if (!l) return false;
    std::vector<T> result(l->size());
    for (std::size_t i = 0; i < l->size(); ++i)
      if (!Codec<T>::from((*l)[i], result[i])) return false;
    out.assign(result.begin(), result.end());  // into the room the list already has
    return true;
  }
};

}  // namespace platform
