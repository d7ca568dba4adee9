#pragma once
// The registry of component types: name, factory, fields and named operations.
//
// Each type registers itself once, beside its class, with
//
//   void MyScript::reflect(platform::TypeBuilder<MyScript>& t) {
//     t.RL_FIELD(speed).RL_STATE(check).RL_OP(wait);
//   }
//   RUSHLINE_REGISTER(MyScript)
//
// RL_FIELD, RL_STATE and RL_OP take the member's own name as the registered name; the long forms
// (`field("name", &MyScript::member)`) remain for names that differ from the member's.
//
// The same table serves scene files (setting fields), buttons and scene events, tween
// completions and delayed calls (operations by name), session scripts and the inspector.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/routine.h"
#include "platform/value.h"

namespace platform {

class Component;
class World;
class Behaviour;
class Collider;
struct Collision;

// The contact hooks of a behaviour, as bits.
enum ContactHook : std::uint8_t {
  kTriggerEnter = 1,
  kTriggerStay = 2,
  kTriggerExit = 4,
  kCollisionEnter = 8,
  kCollisionStay = 16,
  kCollisionExit = 32,
};

// Identifies a member (function or field, of any type) so that code can name an operation or a
// field by its member (`invoke(&GameWin::wait, 5)`) and find the name it was registered under.
class MemberKey {
 public:
  MemberKey() = default;
  template <class M>
  requires std::is_member_pointer_v<M>
  static MemberKey of(M member) {
    static_assert(sizeof(M) <= sizeof(bytes_));
    MemberKey k;
    k.type_ = &typeid(M);
    std::memcpy(k.bytes_.data(), &member, sizeof(M));
    return k;
  }
  bool operator==(const MemberKey& o) const {
    return type_ && o.type_ && *type_ == *o.type_ && bytes_ == o.bytes_;
  }

 private:
  const std::type_info* type_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> bytes_{};
};

struct FieldInfo {
  std::string name;
  Kind kind = Kind::none;
  Kind element = Kind::none;  // for lists
  bool scene = true;          // set from the scene (false: a state field of the script)
  std::function<Value(const Component&)> get;
  std::function<bool(Component&, const Value&)> set;
  MemberKey member;  // the data member behind it (none for a property)
  // A text field naming an operation: it is sent to the object of the reference field
  // `receiver` (the component's own object when that is unset), with the text field `argument`
  // (if any) as its argument. Scene files are checked against the receiver's operations.
  std::string receiver;
  std::string argument;
  bool names_operation = false;

  // An object reference, or a list of them.
  bool is_reference() const {
    return kind == Kind::object || (kind == Kind::list && element == Kind::object);
  }
};

enum class ArgKind { none, integer, real, text };

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::none;
  bool routine = false;  // returns a timed routine, started as a routine of its behaviour
  MemberKey member;
  std::function<void(Component&, const Value&)> call;

  // Empty when `argument` suits the operation (no argument is an empty value), else what it
  // needs ("needs an int argument").
  std::string argument_problem(const Value& argument) const;
};

const char* arg_kind_name(ArgKind k);

// What a script needs of the scene it runs in: the scene contract that `rushline validate`
// checks, declared in the script's registration.
struct NeedOptions {
  const char* tag = nullptr;        // the object carries this tag
  const char* component = nullptr;  // the object carries a component of this class
  int from_level = 0;               // only on these levels (0: on every level)
  int to_level = 0;                 // (0: just from_level)
  bool at_start = false;            // looked up as the scene starts, before the level switch
};

struct Need {
  enum class What {
    name,           // found by name: exactly one active object of that name
    compared_name,  // compared with an object's name: some active object of that name
    compared_tag,   // compared with an object's tag: some active object with that tag
    list,           // a list field with `length` elements, each set
    reference,      // a reference field that is set
  };
  What what = What::name;
  std::string name;  // object name, tag, or field name
  std::size_t length = 0;
  NeedOptions options;
  std::string tag, component;  // kept from the options

  bool on_level(int level) const;
};

// A script that activates, of the objects named prefix + 1 ... prefix + count, the one of the
// level being played and deactivates the others ("Level1" ... "Level15").
struct LevelSwitch {
  std::string prefix;
  int count = 0;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> copy;
  // Gives a component of this type another's values, reusing its storage; empty for a type
  // that cannot be assigned.
  std::function<void(Component&, const Component&)> assign;
  std::vector<FieldInfo> fields;
  std::unordered_map<std::string, OpInfo, StringHash, std::equal_to<>> ops;
  // Whether the type has its own per-frame / physics-step hook; the world only calls those.
  bool has_update = true;
  bool has_fixed_update = true;
  // Whether the type answers pointer down / up of its own (an on-screen control).
  bool hears_pointer = false;
  // The contact hooks the type has of its own (ContactHook bits); physics calls only those.
  std::uint8_t contact_hooks = 0xff;
  // Answers of Component::is<T> for this type, by T's kind slot: 1 yes, 0 no, -1 not asked yet.
  // Room for kKindRoom slots is made at registration, so that a question first asked in play
  // allocates nothing.
  static constexpr std::size_t kKindRoom = 256;
  mutable std::vector<std::int8_t> kinds;
  std::vector<Need> needs;
  // The world's services the type uses, made as a scene holding one is built rather than on
  // first use in play (TypeBuilder::uses).
  std::vector<void (*)(World&)> services;
  std::optional<LevelSwitch> level_switch;
  // An int-list field naming the levels on which the script's object is active (see
  // TypeBuilder::varies_by_level); empty when the type has none.
  std::string level_variant;

  const FieldInfo* field(std::string_view n) const;
  const OpInfo* op(std::string_view n) const;
  // The operation registered for that member function, or null.
  const OpInfo* op(const MemberKey& member) const;
  // The field registered for that data member, or null.
  const FieldInfo* field(const MemberKey& member) const;
};

class Registry {
 public:
  static Registry& instance();

  TypeInfo& add(TypeInfo info);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>, StringHash, std::equal_to<>> by_name_;
  std::unordered_map<std::type_index, TypeInfo*> by_type_;
};

// Starts `routine` as a routine of the behaviour `owner` (an operation that returns one).
void start_routine_of(Component& owner, Routine routine);

template <class T>
class TypeBuilder {
 public:
  using type = T;
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A service of the world the type uses (made with the scene, see TypeInfo::services).
  template <class S, class W = World>
  TypeBuilder& uses() {
    info_.services.push_back([](World& world) { static_cast<W&>(world).template service<S>(); });
    return *this;
  }

  // A field set from the scene and only read by code.
  template <class M, class Base>
  TypeBuilder& field(const char* name, M Base::*member) {
    return add_field(name, member, true);
  }
  // A field the script keeps for itself; readable and writable by name all the same.
  template <class M, class Base>
  TypeBuilder& state(const char* name, M Base::*member) {
    return add_field(name, member, false);
  }

  // A value read and written through accessors (so the setter's rules apply).
  template <class M, class Base>
  TypeBuilder& property(const char* name, M (Base::*getter)() const, void (Base::*setter)(M)) {
    FieldInfo f;
    f.name = name;
    f.kind = Codec<M>::kind;
    if constexpr (Codec<M>::kind == Kind::list) f.element = Codec<M>::element;
    f.get = [getter](const Component& c) {
      return Codec<M>::to((static_cast<const T&>(c).*getter)());
    };
    f.set = [setter](Component& c, const Value& v) {
      M m{};
      if (!Codec<M>::from(v, m)) return false;
      (static_cast<T&>(c).*setter)(m);
      return true;
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // Operations: no argument, or one int, float or string. One that returns a Routine starts it
  // as a routine of its behaviour. Other results are dropped.
  template <class R, class Base>
  TypeBuilder& op(const char* name, R (Base::*fn)()) {
    return add_op<R>(name, ArgKind::none, fn, [fn](T& self, const Value&) { return (self.*fn)(); });
  }
  template <class R, class Base>
  TypeBuilder& op(const char* name, R (Base::*fn)(int)) {
    return add_op<R>(name, ArgKind::integer, fn, [fn](T& self, const Value& v) {
      return (self.*fn)(static_cast<int>(v.number()));
    });
  }
  template <class R, class Base>
  TypeBuilder& op(const char* name, R (Base::*fn)(float)) {
    return add_op<R>(name, ArgKind::real, fn,
                     [fn](T& self, const Value& v) { return (self.*fn)(v.number()); });
  }
  template <class R, class Base>
  TypeBuilder& op(const char* name, R (Base::*fn)(std::string)) {
    return add_op<R>(name, ArgKind::text, fn, [fn](T& self, const Value& v) {
      auto s = v.as<std::string>();
      return (self.*fn)(s ? *s : std::string{});
    });
  }
  template <class R, class Base>
  TypeBuilder& op(const char* name, R (Base::*fn)(const std::string&)) {
    return add_op<R>(name, ArgKind::text, fn, [fn](T& self, const Value& v) {
      auto s = v.as<std::string>();
      return (self.*fn)(s ? *s : std::string{});
    });
  }

  // The text field registered last names an operation of the object in the reference field
  // `receiver` ("" for the component's own object), taking the text field `argument` ("" for
  // none); scene files that name an operation the receiver lacks are refused.
  TypeBuilder& names_operation(const char* receiver, const char* argument = "") {
    FieldInfo& f = info_.fields.back();
    f.names_operation = true;
    f.receiver = receiver;
    f.argument = argument;
    return *this;
  }

  // The scene contract (checked by `rushline validate`, never at run time). Names the script
  // finds by name; names and tags it compares with the objects it meets; list fields it
  // indexes up to `length` - 1; references it uses. Register the fields first.
  TypeBuilder& needs_name(std::string name, NeedOptions options = {}) {
    return add_need(Need::What::name, std::move(name), 0, options);
  }
  TypeBuilder& compares_name(std::string name, NeedOptions options = {}) {
    return add_need(Need::What::compared_name, std::move(name), 0, options);
  }
  TypeBuilder& compares_tag(std::string tag, NeedOptions options = {}) {
    return add_need(Need::What::compared_tag, std::move(tag), 0, options);
  }
  template <class M, class Base>
  TypeBuilder& needs_list(M Base::*member, std::size_t length, NeedOptions options = {}) {
    return add_need(Need::What::list, registered(member), length, options);
  }
  template <class M, class Base>
  TypeBuilder& needs_ref(M Base::*member, NeedOptions options = {}) {
    return add_need(Need::What::reference, registered(member), 0, options);
  }
  // The script switches level roots prefix + 1 ... prefix + count (see LevelSwitch).
  TypeBuilder& switches_levels(std::string prefix, int count) {
    info_.level_switch = LevelSwitch{std::move(prefix), count};
    return *this;
  }
  // The script's object is one of several variants of a thing, active only on the levels its
  // int-list field names; a variant with an empty list serves the levels no sibling names.
  template <class M, class Base>
  TypeBuilder& varies_by_level(M Base::*member) {
    info_.level_variant = registered(member);
    return *this;
  }

 private:
  TypeBuilder& add_need(Need::What what, std::string name, std::size_t length,
                        NeedOptions options) {
    Need n;
    n.what = what;
    n.name = std::move(name);
    n.length = length;
    n.options = options;
    if (options.tag) n.tag = options.tag;
    if (options.component) n.component = options.component;
    n.options.tag = n.options.component = nullptr;  // owned by the need from here on
    info_.needs.push_back(std::move(n));
    return *this;
  }

  // The registered name of a field; a need on a field never registered is a fault in the
  // registration itself, found the first time the program runs.
  template <class M, class Base>
  std::string registered(M Base::*member) {
    if (const FieldInfo* f = info_.field(MemberKey::of(member))) return f->name;
    std::fprintf(stderr, "%s: a need names a field that is not registered (register it first)\n",
                 info_.name.c_str());
    std::abort();
  }

  template <class M, class Base>
  TypeBuilder& add_field(const char* name, M Base::*member, bool scene) {
    FieldInfo f;
    f.name = name;
    f.kind = Codec<M>::kind;
    if constexpr (Codec<M>::kind == Kind::list) f.element = Codec<M>::element;
    f.scene = scene;
    f.member = MemberKey::of(member);
    f.get = [member](const Component& c) { return Codec<M>::to(static_cast<const T&>(c).*member); };
    f.set = [member](Component& c, const Value& v) {
      if (!Codec<M>::from(v, static_cast<T&>(c).*member)) return false;
      static_cast<T&>(c).fields_changed();
      return true;
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class R, class M, class F>
  TypeBuilder& add_op(const char* name, ArgKind arg, M member, F fn) {
    OpInfo o;
    o.name = name;
    o.arg = arg;
    o.member = MemberKey::of(member);
    if constexpr (std::is_same_v<R, Routine>) {
      static_assert(std::is_base_of_v<Behaviour, T>, "only a behaviour runs routines");
      o.routine = true;
      o.call = [fn](Component& c, const Value& v) {
        start_routine_of(c, fn(static_cast<T&>(c), v));
      };
    } else {
      o.call = [fn](Component& c, const Value& v) { fn(static_cast<T&>(c), v); };
    }
    info_.ops[o.name] = std::move(o);
    return *this;
  }

  TypeInfo& info_;
};

template <class T>
TypeInfo& register_type(const char* name) {
  TypeInfo info;
  info.name = name;
  info.type = typeid(T);
  info.create = [] { return std::make_unique<T>(); };
  info.copy = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
  info.kinds.reserve(TypeInfo::kKindRoom);
  if constexpr (std::is_copy_assignable_v<T>)
    info.assign = [](Component& to, const Component& from) {
      static_cast<T&>(to) = static_cast<const T&>(from);
    };
  if constexpr (requires {
                  &T::update;
                  &T::fixed_update;
                }) {
    // A hook not overridden is still Behaviour's own (empty) member.
    info.has_update = !std::is_same_v<decltype(&T::update), void (Behaviour::*)()>;
    info.has_fixed_update = !std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)()>;
    info.hears_pointer = !std::is_same_v<decltype(&T::on_pointer_down), void (Behaviour::*)()> ||
                         !std::is_same_v<decltype(&T::on_pointer_up), void (Behaviour::*)()>;
    using OnTrigger = void (Behaviour::*)(Collider&);
    using OnCollision = void (Behaviour::*)(const Collision&);
    auto own = [](bool overridden, ContactHook bit) { return overridden ? bit : 0; };
    info.contact_hooks = static_cast<std::uint8_t>(
        own(!std::is_same_v<decltype(&T::on_trigger_enter), OnTrigger>, kTriggerEnter) |
        own(!std::is_same_v<decltype(&T::on_trigger_stay), OnTrigger>, kTriggerStay) |
        own(!std::is_same_v<decltype(&T::on_trigger_exit), OnTrigger>, kTriggerExit) |
        own(!std::is_same_v<decltype(&T::on_collision_enter), OnCollision>, kCollisionEnter) |
        own(!std::is_same_v<decltype(&T::on_collision_stay), OnCollision>, kCollisionStay) |
        own(!std::is_same_v<decltype(&T::on_collision_exit), OnCollision>, kCollisionExit));
  }
  // Every component can be switched on and off by name ("enabled").
  FieldInfo enabled;
  enabled.name = "enabled";
  enabled.kind = Kind::boolean;
  enabled.get = [](const Component& c) { return Value(static_cast<const T&>(c).enabled()); };
  enabled.set = [](Component& c, const Value& v) {
    bool on;
    if (!Codec<bool>::from(v, on)) return false;
    static_cast<T&>(c).set_enabled(on);
    return true;
  };
  info.fields.push_back(std::move(enabled));
  TypeInfo& stored = Registry::instance().add(std::move(info));
  TypeBuilder<T> builder(stored);
  T::reflect(builder);
  return stored;
}

}  // namespace platform

// Registration under the member's own name; used inside reflect, whose builder is named `t`.
#define RL_MEMBER_(member) &std::remove_cvref_t<decltype(t)>::type::member
#define RL_FIELD(member) field(#member, RL_MEMBER_(member))
#define RL_STATE(member) state(#member, RL_MEMBER_(member))
#define RL_OP(member) op(#member, RL_MEMBER_(member))

#define RUSHLINE_REGISTER_CONCAT_(a, b) a##b
#define RUSHLINE_REGISTER_NAME_(line) RUSHLINE_REGISTER_CONCAT_(rushline_registered_, line)
// Registers a component type under its class name; place it in the class's .cpp file.
#define RUSHLINE_REGISTER(Class)                                                   \
  namespace {                                                                      \
  [[maybe_unused]] const ::platform::TypeInfo& RUSHLINE_REGISTER_NAME_(__LINE__) = \
      ::platform::register_type<Class>(#Class);                                    \
  }
