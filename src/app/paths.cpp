/*
 * Turns a dotted path into a Slot, a pair of closures that read and perhaps write one value, and
 * compares and prints such values. resolve tries the fixed names and the records first and hands
 * the rest to resolve_object, which finds the object and leaves the remaining segments to walk and
 * walk_value; these two call each other when a field holds an object reference. Slots keep
 * references to live objects, components and field tables, so a slot must not outlive them.
 * Failures come back as text in the error members.
 */
#include "app/paths.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/script.h"
#include "platform/files.h"
#include "platform/record.h"

namespace app {

using namespace platform;

namespace {

// An absolute distance, not a relative one: 1 and 1.0005 count as equal, and so do 0 and 0.0005.
constexpr float kTolerance = 0.001f;

// "a.b[2].c" -> segment "a", rest "b[2].c".
std::pair<std::string_view, std::string_view> next_segment(std::string_view path) {
  const std::size_t dot = path.find('.');
  // The empty rest tells the callers that the path ends here.
  if (dot == std::string_view::npos) return {path, {}};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

std::string join(const std::string& seen, std::string_view segment) {
  return seen + "." + std::string(segment);
}

Slot read_only(std::function<Value()> get) {
  return {std::move(get), {}};
}

// Both are captured by reference: the component must outlive the slot, and f must be the entry in
// the type's own table, not a local copy.
Slot field_slot(Component& c, const FieldInfo& f) {
  return {[&c, &f] { return f.get(c); }, [&c, &f](const Value& v) { return f.set(c, v); }};
}

// Number (0, 1, 2 or 3) of the component letter of a vector or a colour, or -1.
int component_index(const Value& v, std::string_view letter) {
  static constexpr std::string_view kVector[] = {"x", "y", "z"};
  static constexpr std::string_view kColor[] = {"r", "g", "b", "a"};
  // The letters depend on the kind held: "a" is part 3 of a colour, while "r" on a vector gives
  // -1.
  if (v.is<Vec3>()) {
    for (int i = 0; i < 3; ++i)
      if (letter == kVector[i]) return i;
  }
  if (v.is<Color>()) {
    for (int i = 0; i < 4; ++i)
      if (letter == kColor[i]) return i;
  }
  return -1;
}

// Returns a reference into v itself, so an assignment changes v in place. v must hold a Vec3 or a
// Color, since std::get throws on anything else.
float& component_of(Value& v, int i) {
  if (auto* x = std::get_if<Vec3>(&v.v)) return (*x)[i];
  Color& c = std::get<Color>(v.v);
  float* parts[] = {&c.r, &c.g, &c.b, &c.a};
  return *parts[i];
}

// Writing a part means reading the whole, changing one number and writing the whole back: setting
// position.x hands a full vector to the parent's setter. The parent slot is copied into the
// closures, so a chain of slots owns its links.
Slot component_slot(Slot parent, int index) {
  Slot s;
  s.get = [parent, index] {
    Value v = parent.get();
    return Value(component_of(v, index));
  };
  // A part of a read-only value stays read-only, because no setter is made for it.
  if (parent.set)
    s.set = [parent, index](const Value& x) {
      if (!x.is<int>() && !x.is<float>()) return false;
      Value v = parent.get();
      // The parent is read again at the time of the write and may hold another kind by then, on
      // which component_of would throw.
      if (!v.is<Vec3>() && !v.is<Color>()) return false;
      component_of(v, index) = x.number();
      return parent.set(v);
    };
  return s;
}

// The list counterpart of component_slot: the setter copies the list, replaces one element and
// stores the whole list back. It calls list.set untested, so the list must be writable, as the
// field_slot that walk passes is.
Slot element_slot(Slot list, std::size_t index) {
  Slot s;
  s.get = [list, index] {
    Value v = list.get();
    auto* l = v.as<ValueList>();
    // The list may have shrunk since the path was resolved, so the bound is tested at each read;
    // past the end an empty Value comes back, which prints as absent.
    return l && index < l->size() ? (*l)[index] : Value();
  };
  s.set = [list, index](const Value& x) {
    Value v = list.get();
    auto* l = std::get_if<ValueList>(&v.v);
    if (!l || index >= l->size()) return false;
    (*l)[index] = x;
    return list.set(v);
  };
  return s;
}

// Transform properties, read and written directly.
struct TransformProperty {
  std::string_view name;
  Vec3 (Transform::*get)() const;
  void (Transform::*set)(Vec3);
};

// One row makes a property both readable and settable, since transform_slot calls the accessors
// through these member pointers.
constexpr TransformProperty kTransformProperties[] = {
    {"position", &Transform::position, &Transform::set_position},
    {"localPosition", &Transform::local_position, &Transform::set_local_position},
    {"euler", &Transform::euler_angles, &Transform::set_euler_angles},
    {"localEuler", &Transform::local_euler_angles, &Transform::set_local_euler_angles},
    {"localScale", &Transform::local_scale, &Transform::set_local_scale},
};

// p is kept by reference, so it has to be a row of the static table.
Slot transform_slot(Transform& t, const TransformProperty& p) {
  return {[&t, &p] { return Value((t.*p.get)()); },
          [&t, &p](const Value& v) {
            auto* x = v.as<Vec3>();
            if (x) (t.*p.set)(*x);
            return x != nullptr;
          }};
}

// Activation and transform properties of an object.
std::optional<Slot> object_property(Object& o, std::string_view name) {
  // Both names share this setter and differ only in what they read. The flag "on" starts
  // uninitialised and is used only after the codec has accepted the value.
  auto set_active = [&o](const Value& v) {
    bool on;
    if (!Codec<bool>::from(v, on)) return false;
    o.set_active(on);
    return true;
  };
  if (name == "active") return Slot{[&o] { return Value(o.active_in_hierarchy()); }, set_active};
  if (name == "activeSelf") return Slot{[&o] { return Value(o.active_self()); }, set_active};
  for (const TransformProperty& p : kTransformProperties)
    if (p.name == name) return transform_slot(o.transform(), p);
  // No error yet: walk goes on to the component properties and then to class names.
  return std::nullopt;
}

// Properties that stand for a field of a built-in component.
struct ComponentProperty {
  std::string_view name;
  std::vector<std::string_view> types;  // tried in order
  std::string_view field;
  bool any_component = false;  // failing those types, any component with such a field will do
  bool alpha = false;          // the colour's .a
};

const std::vector<ComponentProperty>& component_properties() {
  // In a row the first true lets any component with the field serve, and the second narrows the
  // colour to its a part, so "alpha" is "color" plus that second flag.
  static const std::vector<ComponentProperty> table = {
      {"kinematic", {"RigidBody"}, "kinematic"},
      {"renderer", {"Renderer"}, "enabled"},
      {"button", {"Button"}, "enabled"},
      {"text", {"Text"}, "text", true},
      {"color", {"Text", "Image", "Renderer"}, "color", true},
      {"alpha", {"Text", "Image", "Renderer"}, "color", true, true},
      {"fill", {"Image"}, "fill"},
      {"slider", {"Slider"}, "value"},
  };
  return table;
}

std::pair<Component*, const FieldInfo*> find_component_field(const Object& o,
                                                             const ComponentProperty& p) {
  // The order of the types decides: on an object with both a Text and an Image, "color" means the
  // Text's. A type that lacks the field is passed over.
  for (std::string_view type : p.types)
    if (Component* c = o.get(type))
      if (const FieldInfo* f = c->type()->field(p.field)) return {c, f};
  if (p.any_component)
    for (const auto& c : o.components())
      if (const TypeInfo* t = c->type())
        if (const FieldInfo* f = t->field(p.field)) return {c.get(), f};
  // Both are null together, so the caller tests the component alone.
  return {nullptr, nullptr};
}

// Walks depth first, parent before children, so the behaviours of one object stand next to each
// other in the result; PathResolver::target relies on that.
void collect_behaviours(Object& o, std::string_view type, std::vector<Behaviour*>& out) {
  // An inactive object hides everything below it.
  if (!o.active_in_hierarchy()) return;
  // The class is matched by its exact registered name, so a derived class is not found under the
  // name of its base.
  for (const auto& c : o.components())
    if (const TypeInfo* t = c->type(); t && t->name == type && c->enabled())
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.push_back(b);
  for (std::size_t i = 0; i < o.child_count(); ++i) collect_behaviours(*o.child(i), type, out);
}

// Counts the object itself and everything below it, active or not.
int count_named(const Object& o, std::string_view name) {
  int n = o.name() == name ? 1 : 0;
  for (std::size_t i = 0; i < o.child_count(); ++i) n += count_named(*o.child(i), name);
  return n;
}

std::string format_float(float f) {
  char buf[32];
  // "%g" drops trailing zeros, so 3.0 prints as 3 and 2.5 as 2.5. The test against 0 turns a
  // negative zero, which would print as -0, into plain zero.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f == 0 ? 0.0f : f));
  return buf;
}

// "[12]" -> 12, "[-1]" -> -1 (told as written, then refused); nothing for anything else.
std::optional<long long> list_index(std::string_view bracketed) {
  // The shortest index is three characters, "[1]". The caller cuts the text at the '[', so only
  // the closing bracket is tested.
  if (bracketed.size() < 3 || !bracketed.ends_with(']')) return std::nullopt;
  const std::string_view digits = bracketed.substr(1, bracketed.size() - 2);
  long long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars stops at the first character it cannot use, so the end is compared too: "[1x]" is
  // refused instead of read as 1. A number too large for long long is refused through ec.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

bool near(float a, float b) {
  return std::fabs(a - b) <= kTolerance;
}

bool order(float a, Compare op, float b) {
  // The tolerance enters every operator, which keeps them consistent: for 1.0005 against 1, eq, le
  // and ge hold while ne, lt and gt do not.
  const bool eq = near(a, b);
  switch (op) {
    case Compare::eq:
      return eq;
    case Compare::ne:
      return !eq;
    case Compare::lt:
      return a < b && !eq;
    case Compare::le:
      return a < b || eq;
    case Compare::gt:
      return a > b && !eq;
    case Compare::ge:
      return a > b || eq;
  }
  return false;
}

// Compares exactly; compare uses it for strings. Two floats take the plain overload above, which
// wins over a template on an equal match.
template <class T>
bool order(const T& a, Compare op, const T& b) {
  switch (op) {
    case Compare::eq:
      return a == b;
    case Compare::ne:
      return a != b;
    case Compare::lt:
      return a < b;
    case Compare::le:
      return a <= b;
    case Compare::gt:
      return a > b;
    case Compare::ge:
      return a >= b;
  }
  return false;
}

// For kinds that have no order: <, <=, > and >= are false whatever the values.
bool equal_only(bool equal, Compare op) {
  return op == Compare::eq ? equal : op == Compare::ne ? !equal : false;
}

bool numeric(const Value& v) {
  return v.is<int>() || v.is<float>() || v.is<bool>();
}

}  // namespace

// The pointers last only until something is destroyed, so code that runs handlers on the result
// keeps component ids instead.
std::vector<Behaviour*> active_behaviours(World& world, std::string_view type) {
  std::vector<Behaviour*> out;
  for (Object* root : world.roots()) collect_behaviours(*root, type, out);
  return out;
}

// The first character picks the lookup: '/' a path from a root, '@' the object of the first active
// behaviour of that class, anything else a plain name. The empty name is turned away first because
// front() needs a character.
Object* PathResolver::object_named(std::string_view name) const {
  if (name.empty()) return nullptr;
  if (name.front() == '/') return world_.find_path(name);
  if (name.front() == '@') {
    auto found = active_behaviours(world_, name.substr(1));
    return found.empty() ? nullptr : &found.front()->object();
  }
  return world_.find_any(name);
}

// When ok() holds, objects has at least one entry, so callers may use front() untested. behaviours
// is filled only for "@Class", and callers tell the two forms apart by that.
Targets PathResolver::target(std::string_view name) const {
  Targets t;
  if (name.starts_with('@')) {
    t.behaviours = active_behaviours(world_, name.substr(1));
    // Comparing with the last object is enough to list each one once, because collect_behaviours
    // keeps the behaviours of an object together.
    for (Behaviour* b : t.behaviours)
      if (t.objects.empty() || t.objects.back() != &b->object()) t.objects.push_back(&b->object());
    if (t.behaviours.empty()) t.error = "no active behaviour of class " + quote(name.substr(1));
    return t;
  }
  if (Object* o = object_named(name))
    t.objects.push_back(o);
  else
    t.error = "no object " + quote(name);
  return t;
}

// Fixed names win over objects: an object called "time" is reached by its path, "/time", since
// that head matches no fixed name. Many of the closures hold "this", so the resolver has to
// outlive the slots it returns.
Resolved PathResolver::resolve(std::string_view path) const {
  if (path == "scene") return {read_only([this] { return Value(scenes_.loaded_index()); }), {}};
  if (path == "frame")
    return {read_only([this] { return Value(static_cast<int>(world_.frame())); }), {}};
  const auto [head, rest] = next_segment(path);
  // An owned copy, as the closures outlive the characters of the path. It holds everything after
  // the first dot, so "store.a.b" has the key "a.b".
  const std::string key(rest);
  if (head == "time") {
    Time& time = world_.time();
    if (rest == "now") return {read_only([&time] { return Value(time.now()); }), {}};
    if (rest == "real") return {read_only([&time] { return Value(time.real()); }), {}};
    if (rest == "scale")
      return {Slot{[&time] { return Value(time.scale()); },
                   [&time](const Value& v) {
                     if (!numeric(v)) return false;
                     time.set_scale(v.number());
                     return true;
                   }},
              {}};
    return {{}, "no time value " + quote(key) + " (now, real or scale)"};
  }
  if (head == "store" && !rest.empty())
    return {Slot{[this, key] { return store_.get(key); },
                 [this, key](const Value& v) {
                   // Bools have their own store call, and an empty value deletes the key, which is
                   // how the unset command works.
                   if (auto b = v.as<bool>()) return store_.set_bool(key, *b);
                   return v.empty() ? store_.delete_key(key) : store_.set(key, v);
                 }},
            {}};
  if (head == "build") {
    // The scene each build index opens: `set build.1 "selection_map"` swaps the selection screen.
    const int index = rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9' ? rest[0] - '0' : -1;
    // index is -1 for anything but a single digit, so this one test answers for bad text and for
    // unused numbers.
    if (!Scenes::file_name(index)) return {{}, "no build index " + quote(key) + " (0, 1 or 2)"};
    return {Slot{[this, index] { return Value(scenes_.build_scene_name(index)); },
                 [this, index](const Value& v) {
                   auto name = v.as<std::string>();
                   return name && scenes_.set_build_scene_name(index, *name);
                 }},
            {}};
  }
  if (head == "world") {
    // What the world holds, to show that nothing is left behind.
    const std::pair<std::string_view, std::size_t (World::*)() const> kSizes[] = {
        {"objects", &World::object_count},
        {"delayed", &World::delayed_count},
        {"routines", &World::routine_count}};
    // The member pointer is copied into the closure, because kSizes is gone when this call
    // returns.
    for (const auto& entry : kSizes)
      if (rest == entry.first)
        return {read_only([this, size = entry.second] {
                  return Value(static_cast<int>((world_.*size)()));
                }),
                {}};
    return {{}, "no world value " + quote(key) + " (objects, delayed or routines)"};
  }
  if (head == "count" && !rest.empty())
    return {read_only([this, key] { return Value(world_.counter(key)); }), {}};
  if (head == "objects" && !rest.empty())
    return {read_only([this, key] {
              // Counted anew at each read, so a slot kept across frames gives the present number.
              int n = 0;
              for (const Object* root : world_.roots()) n += count_named(*root, key);
              return Value(n);
            }),
            {}};
  if (Records::instance().fields(head)) {
    // The record and its field take two segments; walk_value goes on inside the field's value, as
    // with the "x" of RECORD.FIELD.x.
    const auto [field, more] = next_segment(rest);
    const RecordField* f = Records::instance().find(head, field);
    if (!f) return {{}, "record " + quote(head) + " has no field " + quote(field)};
    World& w = world_;
    return walk_value(
        Slot{[f, &w] { return f->get(w); }, [f, &w](const Value& v) { return f->set(w, v); }}, more,
        std::string(head) + "." + std::string(field));
  }
  return resolve_object(path);
}

// The dot moves from right to left: "Main.Menu.text" tries "Main.Menu" and then "Main". The first
// object found takes the rest of the path, and if walk then fails, its error stands and no shorter
// prefix is tried.
Resolved PathResolver::resolve_object(std::string_view path) const {
  // The longest prefix that names an object, so names may hold dots.
  for (std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0;
       dot = path.rfind('.', dot - 1)) {
    if (Object* o = object_named(path.substr(0, dot)))
      return walk(*o, path.substr(dot + 1), std::string(path.substr(0, dot)));
  }
  // The whole path comes last, so an object with dots in its name is found here only when no
  // shorter prefix names an object.
  if (Object* o = object_named(path)) return {read_only([o] { return Value(ObjRef(o)); }), {}};
  return {{}, "no object or value " + quote(next_segment(path).first)};
}

// Takes one segment in a fixed order: object properties, component properties, then a class name
// that a field must follow. "seen" is the path so far and serves the error texts alone.
Resolved PathResolver::walk(Object& o, std::string_view rest, const std::string& seen) const {
  if (rest.empty()) return {read_only([&o] { return Value(ObjRef(o)); }), {}};
  const auto [segment, more] = next_segment(rest);
  if (auto slot = object_property(o, segment)) return walk_value(*slot, more, join(seen, segment));
  for (const auto& p : component_properties()) {
    if (p.name != segment) continue;
    auto [c, f] = find_component_field(o, p);
    if (!c) return {{}, seen + " has no component with " + std::string(p.name)};
    Slot slot = field_slot(*c, *f);
    // 3 is the place of "a" among the colour letters in component_index.
    if (p.alpha) slot = component_slot(slot, 3);
    return walk_value(slot, more, join(seen, segment));
  }
  Component* c = o.get(segment);
  if (!c) return {{}, seen + " has no property or component " + quote(segment)};
  if (more.empty()) return {{}, join(seen, segment) + " needs a field name"};
  auto [field_part, after] = next_segment(more);
  std::optional<long long> index;
  // The index is cut off before the field is looked up, so "items[2]" asks for a field named
  // "items".
  if (const auto open = field_part.find('['); open != std::string_view::npos) {
    index = list_index(field_part.substr(open));
    if (!index) return {{}, "bad list index in " + quote(field_part)};
    field_part = field_part.substr(0, open);
  }
  const FieldInfo* f = c->type()->field(field_part);
  const std::string here = join(join(seen, segment), field_part);
  if (!f) return {{}, join(seen, segment) + " has no field " + quote(field_part)};
  Slot slot = field_slot(*c, *f);
  if (index) {
    const Value list = slot.get();
    const auto* l = list.as<ValueList>();
    if (!l) return {{}, here + " is not a list"};
    // The sign is tested before the cast: as a size_t, -1 would become a huge number and be
    // reported as past the end.
    if (*index < 0)
      return {{},
              here + "[" + std::to_string(*index) + "] is before the start (lists count from 0)"};
    if (static_cast<std::size_t>(*index) >= l->size())
      return {{},
              here + "[" + std::to_string(*index) + "] is past the end (" +
                  std::to_string(l->size()) + " elements)"};
    slot = element_slot(slot, static_cast<std::size_t>(*index));
  }
  return walk_value(slot, after, here);
}

// Reads the value now to learn its kind, then narrows the slot by one part for each further
// segment.
Resolved PathResolver::walk_value(Slot slot, std::string_view rest, const std::string& seen) const {
  if (rest.empty()) return {slot, {}};
  const Value v = slot.get();
  const auto [segment, more] = next_segment(rest);
  // The reference is followed once, here, and the slot then stays on that object even if the field
  // is later pointed elsewhere. walk gets "rest" and not "more", because the segment belongs to
  // the object.
  if (auto r = v.as<ObjRef>()) {
    Object* o = r->get();
    if (!o) return {{}, seen + " is null"};
    return walk(*o, rest, seen);
  }
  const int i = component_index(v, segment);
  if (i < 0) return {{}, seen + " has no part " + quote(segment)};
  return walk_value(component_slot(slot, i), more, join(seen, segment));
}

std::string format_value(const Value& v) {
  if (auto b = v.as<bool>()) return *b ? "true" : "false";
  if (auto i = v.as<int>()) return std::to_string(*i);
  if (auto f = v.as<float>()) return format_float(*f);
  if (auto s = v.as<std::string>()) return "\"" + platform::printable(*s) + "\"";
  if (auto x = v.as<Vec3>())
    return "(" + format_float(x->x) + "," + format_float(x->y) + "," + format_float(x->z) + ")";
  if (auto c = v.as<Color>())
    return "(" + format_float(c->r) + "," + format_float(c->g) + "," + format_float(c->b) + "," +
           format_float(c->a) + ")";
  if (auto r = v.as<ObjRef>()) return r->get() ? r->get()->path() : "null";
  if (auto l = v.as<ValueList>()) {
    std::string out = "[";
    for (std::size_t k = 0; k < l->size(); ++k) out += (k ? ", " : "") + format_value((*l)[k]);
    return out + "]";
  }
  return "absent";
}

bool compare(const Value& actual, Compare op, const Value& expected) {
  const auto* ref = actual.as<ObjRef>();
  // A reference to nothing counts as absent here, although format_value prints it as null.
  const bool absent = actual.empty() || (ref && !ref->get());
  if (expected.empty()) return equal_only(absent, op);
  // A value was expected and nothing is there, so only != holds. Returning here also makes the
  // later ref->get() calls valid.
  if (absent) return op == Compare::ne;
  if (numeric(expected) && numeric(actual)) return order(actual.number(), op, expected.number());
  // Text matches an object by its full path or by its bare name.
  if (auto want = expected.as<std::string>()) {
    if (auto s = actual.as<std::string>()) return order(*s, op, *want);
    if (ref) return equal_only(ref->get()->path() == *want || ref->get()->name() == *want, op);
  }
  if (auto want = expected.as<Vec3>(); want && actual.is<Vec3>()) {
    const Vec3 a = *actual.as<Vec3>();
    return equal_only(near(a.x, want->x) && near(a.y, want->y) && near(a.z, want->z), op);
  }
  if (auto want = expected.as<Color>(); want && actual.is<Color>()) {
    const Color a = *actual.as<Color>();
    return equal_only(
        near(a.r, want->r) && near(a.g, want->g) && near(a.b, want->b) && near(a.a, want->a), op);
  }
  return op == Compare::ne;  // values of different kinds are never equal
}

}  // namespace app
