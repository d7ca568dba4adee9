#include "platform/scene.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "platform/log.h"
#include "platform/ui.h"

#ifndef RUSHLINE_CONTENT_DIR
#define RUSHLINE_CONTENT_DIR "content"
#endif

namespace platform {

namespace fs = std::filesystem;
using JsonValue = simdjson::dom::element;
using JsonObject = simdjson::dom::object;
using JsonArray = simdjson::dom::array;

namespace {
// Deeper trees than this are taken for broken input rather than content.
constexpr int kMaxDepth = 64;
// Input that instances would grow past this many copied objects is taken for broken too.
constexpr std::size_t kMaxCopies = 100000;
// List entries an override may name ("stops[N]").
constexpr std::size_t kMaxListEntries = 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

// ---- The read form of a scene ----

struct FieldData {
  const FieldInfo* field = nullptr;
  Value value;  // every kind but references
  // References: one path per element (a single one for an object field); "" is null.
  std::vector<std::string> refs;
  // The file of an override that wrote the whole field, and of those that wrote single
  // references (null: the component's file), for errors.
  const std::string* file = nullptr;
  std::vector<const std::string*> ref_files;
  bool is_ref = false;
};

// One field of an override: the whole field, or one list entry ("stops[4]").
struct FieldOverride {
  FieldData data;  // the value of the field, or of the entry
  std::optional<std::size_t> index;
};

// "override": {"Class": {"enabled": ..., "fields": {...}}} aims at the object's one Class
// component.
struct Override {
  const TypeInfo* type = nullptr;
  const std::string* file = nullptr;
  std::optional<bool> enabled;
  std::vector<FieldOverride> fields;
  bool from_template = false;  // came with a template; the instance's own overrides win
};

struct ComponentData {
  const TypeInfo* type = nullptr;
  const std::string* file = nullptr;  // the file it came from, for errors (kept by SceneData)
  std::optional<bool> enabled;
  std::vector<FieldData> fields;
};

struct NodeData {
  std::string name;
  std::string path;  // "/Level3/Gate", for errors
  std::optional<std::string> tag;
  std::optional<bool> active;
  std::optional<Vec3> position, euler, scale;
  bool keep = false;
  std::vector<ComponentData> components;
  std::vector<std::unique_ptr<NodeData>> children;
  std::vector<Override> overrides;  // applied once every file is read and every instance made
  // An instance: made from a template file's object or from an object under "/Templates".
  NodeData* template_root = nullptr;
  std::string template_path;  // the template file's name, or the template object's path
  const std::string* instance_file = nullptr;  // where the instance is written, for errors
  bool expanding = false, expanded = false;
};

// The file that gave a field its value (an override's, or the component's).
static const std::string& written_in(const ComponentData& c, const FieldData& f) {
  return f.file ? *f.file : *c.file;
}

struct SceneData {
  std::vector<std::unique_ptr<NodeData>> roots;
  std::deque<std::string> files;  // names of the files read; a deque keeps them in place
  // Every node by its path, once the tree is finished.
  std::unordered_map<std::string, NodeData*> by_path;
};

std::string SceneError::text() const {
  std::string out = file;
  if (!object.empty()) out += ": " + object;
  return out + ": " + reason;
}

namespace {

NodeData* child_named(std::vector<std::unique_ptr<NodeData>>& list, std::string_view name) {
  for (auto& n : list)
    if (n->name == name) return n.get();
  return nullptr;
}

// A node by its path in the tree as it stands, walked from the roots.
const NodeData* find_node(const SceneData& data, std::string_view path) {
  if (path.empty() || path.front() != '/') return nullptr;
  path.remove_prefix(1);
  auto* list = &const_cast<SceneData&>(data).roots;
  const NodeData* at = nullptr;
  while (true) {
    const auto slash = path.find('/');
    at = child_named(*list, path.substr(0, slash));
    if (!at || slash == std::string_view::npos) return at;
    list = &const_cast<NodeData*>(at)->children;
    path.remove_prefix(slash + 1);
  }
}

// Every node of the finished tree by its path, so that resolving references is one lookup each
// however many siblings an object has.
void index_paths(std::unordered_map<std::string, NodeData*>& by_path,
                 std::vector<std::unique_ptr<NodeData>>& nodes) {
  for (auto& node : nodes) {
    by_path.emplace(node->path, node.get());
    index_paths(by_path, node->children);
  }
}

// ---- Field values ----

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

// ---- Reading ----

// simdjson tells only what is wrong with bad JSON; nlohmann's parser is asked again for the line
// and column, so the one editing the file can find the fault. Only a refused file pays for this.
std::string describe_bad_json(std::string_view text, simdjson::error_code code) {
  try {
    // The callback drops every value as it is read, so no document is built.
    const auto drop = [](int, nlohmann::json::parse_event_t, nlohmann::json&) { return false; };
    [[maybe_unused]] const auto nothing = nlohmann::json::parse(text.begin(), text.end(), drop);
  } catch (const nlohmann::json::exception& e) {
    return e.what();
  }
  // What nlohmann takes but simdjson refuses: nesting past its limit, integers past 64 bits.
  return simdjson::error_message(code);
}

// Sets `out` when the value is a T; false when it is something else.
template <typename T, typename Out>
bool take(JsonValue v, std::optional<Out>& out) {
  T value;
  if (v.get(value)) return false;
  out = Out(value);
  return true;
}

std::optional<JsonValue> member(JsonObject o, std::string_view key) {
  JsonValue v;
  if (o.at_key(key).get(v)) return std::nullopt;
  return v;
}

// The members of each kind of JSON object in a scene file, taken in one pass over its keys.
using Member = std::optional<JsonValue>;
struct FileMembers {
  Member about, include, objects;
};
struct ObjectMembers {
  Member name, tag, active, keep, position, euler, scale, components, children, instance, overrides;
};
struct ComponentMembers {
  Member type, enabled, fields;
};
struct OverrideMembers {
  Member enabled, fields;
};
template <typename Members>
using KeyTable = std::initializer_list<std::pair<std::string_view, Member Members::*>>;

const KeyTable<FileMembers> kFileKeys = {{"about", &FileMembers::about},
                                         {"include", &FileMembers::include},
                                         {"objects", &FileMembers::objects}};
const KeyTable<ObjectMembers> kObjectKeys = {
    {"name", &ObjectMembers::name},         {"tag", &ObjectMembers::tag},
    {"active", &ObjectMembers::active},     {"keep", &ObjectMembers::keep},
    {"position", &ObjectMembers::position}, {"euler", &ObjectMembers::euler},
    {"scale", &ObjectMembers::scale},       {"components", &ObjectMembers::components},
    {"children", &ObjectMembers::children}, {"instance", &ObjectMembers::instance},
    {"override", &ObjectMembers::overrides}};
const KeyTable<ComponentMembers> kComponentKeys = {{"type", &ComponentMembers::type},
                                                   {"enabled", &ComponentMembers::enabled},
                                                   {"fields", &ComponentMembers::fields}};
const KeyTable<OverrideMembers> kOverrideKeys = {{"enabled", &OverrideMembers::enabled},
                                                 {"fields", &OverrideMembers::fields}};

// Reads files into one merged tree, collecting every error.
class Reader {
 public:
  Reader(SceneData& data, std::vector<SceneError>& errors, std::optional<fs::path> root)
      : data_(data), errors_(errors), root_(std::move(root)) {}

  void read_file(const fs::path& file, const std::string& label) {
    if (const auto text = file_text(file, label)) read_text(*text, label, file.parent_path());
  }

  void read_text(std::string_view text, const std::string& name,
                 const std::optional<fs::path>& dir) {
    const std::string& label = data_.files.emplace_back(name);
    // A parser per file: an included file is read while this file's document is still walked.
    simdjson::dom::parser parser;
    const auto members = read_top(parser, text, label);
    if (!members) return;
    if (members->include) read_includes(*members->include, label, dir);
    const auto outer = std::exchange(dir_, dir);
    if (auto list = read_list(members->objects, "objects", label, ""))
      for (const JsonValue o : *list) read_object(o, data_.roots, "", label, 0);
    dir_ = outer;
  }

  // Makes every instance and applies every override, once all files are read.
  void finish() {
    named_.clear();
    for (auto& root : data_.roots) expand(*root);
    for (auto& root : data_.roots) apply_overrides(*root);
    index_paths(data_.by_path, data_.roots);
  }

 private:
  void error(const std::string& file, const std::string& object, std::string reason) {
    errors_.push_back({file, object, std::move(reason)});
  }

  std::optional<std::string> file_text(const fs::path& file, const std::string& label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error(label, "", "cannot open the file");
      return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
  }

  // The top-level members of a scene or template file; the values live as long as `parser`.
  std::optional<FileMembers> read_top(simdjson::dom::parser& parser, std::string_view text,
                                      const std::string& label) {
    // Editors may start a UTF-8 file with a byte-order mark; it is no part of the JSON.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    JsonValue doc;
    if (const auto code = parser.parse(text.data(), text.size()).get(doc)) {
      error(label, "", "bad JSON: " + describe_bad_json(text, code));
      return std::nullopt;
    }
    JsonObject top;
    if (doc.get(top)) {
      error(label, "", "a scene file is a JSON object");
      return std::nullopt;
    }
    const auto members = gather(top, kFileKeys, label, "");
    if (members.about && !members.about->is_string())
      error(label, "", "\"about\" must be a string");
    return members;
  }

  // The members under the keys in `table`. Reports any other key, and a key given twice (only
  // one of the two would be read). `owner` (a component's class) leads the reason when given.
  template <typename Members>
  Members gather(JsonObject o, const KeyTable<Members>& table, const std::string& file,
                 const std::string& path, std::string_view owner = {}) {
    const auto fault = [&](const char* what, std::string_view key, const char* after) {
      const std::string reason = what + std::string(key) + after;
      error(file, path, owner.empty() ? reason : std::string(owner) + ": " + reason);
    };
    Members members;
    for (const simdjson::dom::key_value_pair pair : o) {
      const std::string_view key = pair.key;
      const auto at = std::find_if(table.begin(), table.end(),
                                   [key](const auto& entry) { return entry.first == key; });
      if (at == table.end()) {
        fault("unknown key \"", key, "\"");
        continue;
      }
      Member& member = members.*(at->second);
      if (member) fault("key \"", key, "\" given twice");
      member = pair.value;
    }
    return members;
  }

  void read_includes(JsonValue value, const std::string& label,
                     const std::optional<fs::path>& dir) {
    JsonArray list;
    if (value.get(list)) return error(label, "", "\"include\" must be a list of paths");
    for (const JsonValue entry : list) {
      std::string_view path;
      if (entry.get(path)) {
        error(label, "", "an include must be a path string");
        continue;
      }
      const auto target = resolve(Link::include, std::string(path), dir, label, "");
      if (!target) continue;
      chain_.push_back(target->first);
      read_file(target->first, target->second);
      chain_.pop_back();
    }
  }

  enum class Link { include, instance };

  // The file that an include or an instance names, and its name for errors; null (with the
  // error told) when it leaves the top file's folder, closes a cycle or does not exist.
  std::optional<std::pair<fs::path, std::string>> resolve(Link link, const std::string& rel,
                                                          const std::optional<fs::path>& dir,
                                                          const std::string& label,
                                                          const std::string& object) {
    const std::string what = link == Link::include ? "include" : "instance";
    const auto fail = [&](std::string reason) {
      error(label, object, std::move(reason));
      return std::nullopt;
    };
    if (!dir || !root_)
      return fail(what + " \"" + rel +
                  "\": " + (link == Link::include ? "includes" : "template files") +
                  " need a scene file on disk");
    const fs::path target = (*dir / rel).lexically_normal();
    if (fs::path(rel).is_absolute() || !inside_root(target))
      return fail(what + " \"" + rel + "\" leaves the scene folder");
    std::string target_label = target.lexically_relative(*root_).generic_string();
    if (std::find(chain_.begin(), chain_.end(), target) != chain_.end())
      return fail(what + " cycle through \"" + target_label + "\"");
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) return fail(what + " \"" + rel + "\": no such file");
    return std::pair{target, std::move(target_label)};
  }

  bool inside_root(const fs::path& target) const {
    const fs::path rel = target.lexically_relative(*root_);
    return !rel.empty() && *rel.begin() != "..";
  }

 public:
  // The top file starts the include chain (so a file including itself is a cycle).
  void enter(const fs::path& file) { chain_.push_back(file.lexically_normal()); }

 private:
  // The node of that name among `siblings`, added when there is none yet: one lookup however
  // many siblings there are, so a file merging into a wide tree reads in linear time.
  NodeData& node_named(std::vector<std::unique_ptr<NodeData>>& siblings, std::string_view name,
                       std::string path) {
    auto& by_name = named_[&siblings];
    if (auto it = by_name.find(name); it != by_name.end()) return *it->second;
    NodeData& node = *siblings.emplace_back(std::make_unique<NodeData>());
    node.name = name;
    node.path = std::move(path);
    by_name.emplace(node.name, &node);
    return node;
  }

  void read_object(JsonValue value, std::vector<std::unique_ptr<NodeData>>& siblings,
                   const std::string& parent_path, const std::string& file, int depth) {
    JsonObject o;
    if (value.get(o)) return error(file, parent_path, "an object must be a JSON object");
    std::string_view name;
    if (auto n = member(o, "name"); !n || n->get(name) || name.empty())
      return error(file, parent_path, "an object needs a non-empty \"name\"");
    std::string full_path = parent_path + "/" + std::string(name);
    if (name.find('/') != std::string_view::npos)
      return error(file, full_path, "an object name cannot contain '/'");
    if (depth >= kMaxDepth) return error(file, full_path, "objects nested too deep");
    const auto members = gather(o, kObjectKeys, file, full_path);
    NodeData& node = node_named(siblings, name, std::move(full_path));
    read_flags(members, node, file, depth);
    read_transform(members, node, file);
    if (auto list = read_list(members.components, "components", file, node.path)) {
      // Sized once, for a new node; a node merged again grows as vectors do.
      if (node.components.empty()) node.components.reserve(list->size());
      for (const JsonValue c : *list) read_component(c, node, node.path, file);
    }
    if (auto list = read_list(members.children, "children", file, node.path))
      for (const JsonValue c : *list) read_object(c, node.children, node.path, file, depth + 1);
    if (members.instance) read_instance(*members.instance, node, file);
    if (members.overrides) read_overrides(*members.overrides, node, file);
  }

  // ---- Instances ----

  // "instance": a template file (relative to this file) or an object path under "/Templates".
  void read_instance(JsonValue value, NodeData& node, const std::string& file) {
    std::string_view source;
    if (value.get(source) || source.empty())
      return error(file, node.path,
                   "\"instance\" must name a template file or an object under \"/Templates\"");
    if (node.instance_file)
      return error(file, node.path, "an object is an instance of one template only");
    node.instance_file = &file;
    const std::string name(source);
    if (name.front() == '/') {
      if (!name.starts_with("/Templates/"))
        return error(file, node.path,
                     "instance \"" + name + "\": template objects live under \"/Templates\"");
      node.template_path = name;
      return;
    }
    const auto target = resolve(Link::instance, name, dir_, file, node.path);
    if (!target) return;
    auto [cached, first] = templates_.try_emplace(target->first);
    if (first) {
      chain_.push_back(target->first);
      cached->second = read_template_file(target->first, target->second);
      chain_.pop_back();
    }
    node.template_root = cached->second.get();
    if (node.template_root) node.template_path = target->second;
  }

  // A template file is a scene file of exactly one object and no includes; null when bad.
  std::unique_ptr<NodeData> read_template_file(const fs::path& path, const std::string& name) {
    const auto text = file_text(path, name);
    if (!text) return nullptr;
    const std::string& label = data_.files.emplace_back(name);
    simdjson::dom::parser parser;
    const auto members = read_top(parser, *text, label);
    if (!members) return nullptr;
    if (members->include) error(label, "", "a template file includes no other files");
    const auto list = read_list(members->objects, "objects", label, "");
    if (!list || list->size() != 1) {
      if (list || !members->objects) error(label, "", "a template file holds exactly one object");
      return nullptr;
    }
    std::vector<std::unique_ptr<NodeData>> made;
    const auto outer = std::exchange(dir_, path.parent_path());
    read_object(list->at(0), made, "", label, 0);
    named_.erase(&made);
    dir_ = outer;
    return made.empty() ? nullptr : std::move(made.front());
  }

  // Bottom-up: a node's own children are made first, then the node from its template, the
  // node's own values laid over the template's.
  void expand(NodeData& node) {
    if (node.expanded) return;
    node.expanding = true;
    for (auto& child : node.children) expand(*child);
    if (NodeData* source = template_of(node)) make_instance(node, *source);
    node.expanding = false;
    node.expanded = true;
  }

  // The made template of an instance; null (an error told) when there is none.
  NodeData* template_of(NodeData& node) {
    const std::string& name = node.template_path;
    NodeData* source = node.template_root;
    if (!source && name.starts_with('/')) {
      source = const_cast<NodeData*>(find_node(data_, name));
      if (!source)
        error(*node.instance_file, node.path, "instance \"" + name + "\": no such template object");
    }
    if (!source) return nullptr;
    if (source->expanding) {
      error(*node.instance_file, node.path, "instance cycle through \"" + name + "\"");
      return nullptr;
    }
    expand(*source);
    return source;
  }

  void make_instance(NodeData& node, const NodeData& source) {
    const auto depth = static_cast<int>(std::count(node.path.begin(), node.path.end(), '/')) - 1;
    NodeData made = copy(source, node.path, depth, *node.instance_file);
    made.name = std::move(node.name);
    made.keep = node.keep;
    merge(made, std::move(node));
    node = std::move(made);
  }

  // A copy of a made template under `path`; its overrides yield to those of the instance.
  NodeData copy(const NodeData& from, std::string path, int depth, const std::string& file) {
    NodeData to;
    to.name = from.name;
    to.path = std::move(path);
    to.tag = from.tag;
    to.active = from.active;
    to.position = from.position;
    to.euler = from.euler;
    to.scale = from.scale;
    to.keep = from.keep;
    to.components = from.components;
    to.overrides = from.overrides;
    for (auto& o : to.overrides) o.from_template = true;
    to.expanded = true;
    if (depth >= kMaxDepth) {
      error(file, to.path, "objects nested too deep");
      return to;
    }
    if ((copied_ += from.children.size()) > kMaxCopies) {
      if (!too_many_) error(file, to.path, "instances make too many objects");
      too_many_ = true;
      return to;
    }
    for (const auto& child : from.children)
      to.children.push_back(
          std::make_unique<NodeData>(copy(*child, to.path + "/" + child->name, depth + 1, file)));
    return to;
  }

  // `from`'s values win; its components and overrides come after `into`'s; children with the
  // same name are one object.
  static void merge(NodeData& into, NodeData&& from) {
    if (from.tag) into.tag = std::move(from.tag);
    if (from.active) into.active = from.active;
    if (from.position) into.position = from.position;
    if (from.euler) into.euler = from.euler;
    if (from.scale) into.scale = from.scale;
    std::move(from.components.begin(), from.components.end(), std::back_inserter(into.components));
    std::move(from.overrides.begin(), from.overrides.end(), std::back_inserter(into.overrides));
    for (auto& child : from.children) {
      if (NodeData* same = child_named(into.children, child->name))
        merge(*same, std::move(*child));
      else
        into.children.push_back(std::move(child));
    }
  }

  // ---- Overrides ----

  void read_overrides(JsonValue value, NodeData& node, const std::string& file) {
    JsonObject classes;
    if (value.get(classes))
      return error(file, node.path,
                   "\"override\" must map class names to {\"enabled\", \"fields\"}");
    std::vector<const TypeInfo*> seen;
    for (const auto [type_name, body] : classes) {
      Override o;
      o.file = &file;
      o.type = Registry::instance().find(type_name);
      if (!o.type) {
        error(file, node.path, "unknown class \"" + std::string(type_name) + "\"");
        continue;
      }
      const std::string& type = o.type->name;
      if (std::find(seen.begin(), seen.end(), o.type) != seen.end()) {
        error(file, node.path, "override of " + type + " given twice");
        continue;
      }
      seen.push_back(o.type);
      JsonObject members_of;
      if (body.get(members_of)) {
        error(file, node.path, "override of " + type + ": must be {\"enabled\", \"fields\"}");
        continue;
      }
      const auto members = gather(members_of, kOverrideKeys, file, node.path, type);
      if (members.enabled && !take<bool>(*members.enabled, o.enabled))
        error(file, node.path, type + ": \"enabled\" must be true or false");
      JsonObject fields;
      if (members.fields && members.fields->get(fields))
        error(file, node.path, type + ": \"fields\" must be a JSON object");
      else if (members.fields)
        for (const auto [key, v] : fields) read_field_override(o, key, v, node.path, file);
      node.overrides.push_back(std::move(o));
    }
  }

  // "name" sets the whole field; "name[N]" sets entry N of a list field.
  void read_field_override(Override& o, std::string_view key, JsonValue value,
                           const std::string& path, const std::string& file) {
    const auto where = [&] { return o.type->name + "." + std::string(key); };
    FieldOverride out;
    const auto bracket = key.find('[');
    if (bracket != std::string_view::npos) {
      out.index = list_index(key.substr(bracket));
      if (!out.index)
        return error(file, path,
                     "bad list entry " + where() + ": expected NAME[N], N below " +
                         std::to_string(kMaxListEntries));
    }
    const FieldInfo* f = o.type->field(key.substr(0, bracket));
    if (!f) return error(file, path, "unknown field " + where());
    if (out.index && f->kind != Kind::list)
      return error(file, path, "field " + o.type->name + "." + f->name + " is not a list");
    out.data.field = f;
    out.data.is_ref = f->is_reference();
    bool good;
    if (!out.index)
      good = out.data.is_ref ? read_refs(value, f->kind, out.data.refs)
                             : read_value(value, *f, out.data.value);
    else
      good = out.data.is_ref ? read_ref(value, out.data.refs)
                             : convert(value, f->element, out.data.value);
    if (!good)
      return error(file, path,
                   "wrong type for " + where() + ": expected " +
                       (out.index ? expected_entry(*f) : expected(*f)));
    o.fields.push_back(std::move(out));
  }

  // "[N]" with N a small decimal number.
  static std::optional<std::size_t> list_index(std::string_view text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::size_t n = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
      if (n >= kMaxListEntries) return std::nullopt;
    }
    return n;
  }

  void apply_overrides(NodeData& node) {
    // What the object's own overrides (not its template's) have set: each entry once.
    std::vector<std::tuple<const ComponentData*, const FieldInfo*, std::size_t>> written;
    for (const Override& o : node.overrides) apply(node, o, written);
    for (auto& child : node.children) apply_overrides(*child);
  }

  void apply(
      NodeData& node, const Override& o,
      std::vector<std::tuple<const ComponentData*, const FieldInfo*, std::size_t>>& written) {
    const std::string& type = o.type->name;
    const auto count = std::count_if(node.components.begin(), node.components.end(),
                                     [&](const ComponentData& c) { return c.type == o.type; });
    if (count != 1)
      return error(*o.file, node.path,
                   "override of " + type + ": the object has " +
                       (count ? std::to_string(count) : std::string("no")) + " " + type +
                       (count > 1 ? " components" : " component"));
    ComponentData& target = *std::find_if(node.components.begin(), node.components.end(),
                                          [&](const ComponentData& c) { return c.type == o.type; });
    if (o.enabled) target.enabled = o.enabled;
    for (const FieldOverride& fo : o.fields) {
      const std::tuple key{&target, fo.data.field, fo.index.value_or(kMaxListEntries)};
      if (!o.from_template) {
        if (std::find(written.begin(), written.end(), key) != written.end()) {
          error(*o.file, node.path,
                "override of " + type + "." + fo.data.field->name +
                    (fo.index ? "[" + std::to_string(*fo.index) + "]" : "") + " given twice");
          continue;
        }
        written.push_back(key);
      }
      set(target, fo, *o.file);
    }
  }

  static void set(ComponentData& component, const FieldOverride& fo, const std::string& file) {
    const FieldInfo* f = fo.data.field;
    auto at = std::find_if(component.fields.begin(), component.fields.end(),
                           [f](const FieldData& given) { return given.field == f; });
    FieldData& field = at != component.fields.end() ? *at : component.fields.emplace_back();
    if (!fo.index) {
      field = fo.data;
      field.file = &file;
      return;
    }
    field.field = f;
    field.is_ref = fo.data.is_ref;
    const std::size_t i = *fo.index;
    if (field.is_ref) {
      // Entries not given yet stay null.
      if (field.refs.size() <= i) field.refs.resize(i + 1);
      field.ref_files.resize(field.refs.size());
      field.refs[i] = fo.data.refs.front();
      field.ref_files[i] = &file;
      return;
    }
    if (!field.value.is<ValueList>()) field.value = ValueList{};
    auto& list = std::get<ValueList>(field.value.v);
    if (list.size() <= i) list.resize(i + 1, zero_value(f->element));
    list[i] = fo.data.value;
  }

  void read_flags(const ObjectMembers& members, NodeData& node, const std::string& file,
                  int depth) {
    if (members.tag && !take<std::string_view>(*members.tag, node.tag))
      error(file, node.path, "\"tag\" must be a string");
    if (members.active && !take<bool>(*members.active, node.active))
      error(file, node.path, "\"active\" must be true or false");
    std::optional<bool> keep;
    if (members.keep && !take<bool>(*members.keep, keep))
      error(file, node.path, "\"keep\" must be true or false");
    else if (keep && *keep && depth > 0)
      error(file, node.path, "\"keep\" applies to root objects only");
    else if (keep)
      node.keep = *keep;
  }

  void read_transform(const ObjectMembers& members, NodeData& node, const std::string& file) {
    const std::tuple<const char*, const Member&, std::optional<Vec3>&> parts[] = {
        {"position", members.position, node.position},
        {"euler", members.euler, node.euler},
        {"scale", members.scale, node.scale}};
    for (const auto& [key, member, out] : parts) {
      if (!member) continue;
      Vec3 v;
      if (read_vector(*member, v))
        out = v;
      else
        error(file, node.path, "\"" + std::string(key) + "\" must be [x, y, z]");
    }
  }

  std::optional<JsonArray> read_list(const Member& member, const char* key, const std::string& file,
                                     const std::string& path) {
    if (!member) return std::nullopt;
    JsonArray list;
    if (member->get(list)) {
      error(file, path, "\"" + std::string(key) + "\" must be a list");
      return std::nullopt;
    }
    return list;
  }

  void read_component(JsonValue value, NodeData& node, const std::string& path,
                      const std::string& file) {
    JsonObject c;
    if (value.get(c)) return error(file, path, "a component must be a JSON object");
    std::string_view type_name;
    if (auto t = member(c, "type"); !t || t->get(type_name))
      return error(file, path, "a component needs a \"type\"");
    ComponentData component;
    component.type = Registry::instance().find(type_name);
    component.file = &file;
    if (!component.type)
      return error(file, path, "unknown class \"" + std::string(type_name) + "\"");
    const std::string& type = component.type->name;
    const auto members = gather(c, kComponentKeys, file, path, type);
    if (members.enabled && !take<bool>(*members.enabled, component.enabled))
      error(file, path, type + ": \"enabled\" must be true or false");
    JsonObject fields;
    if (members.fields && members.fields->get(fields))
      error(file, path, type + ": \"fields\" must be a JSON object");
    else if (members.fields)
      read_fields(component, fields, path, file);
    node.components.push_back(std::move(component));
  }

  void read_fields(ComponentData& component, JsonObject fields, const std::string& path,
                   const std::string& file) {
    component.fields.reserve(fields.size());
    for (const auto [name, value] : fields) read_field(component, name, value, path, file);
  }

  void read_field(ComponentData& component, std::string_view name, JsonValue value,
                  const std::string& path, const std::string& file) {
    // The field's full name is only spelled out when there is an error to tell.
    const auto where = [&] { return component.type->name + "." + std::string(name); };
    const FieldInfo* f = component.type->field(name);
    if (!f) return error(file, path, "unknown field " + where());
    if (std::any_of(component.fields.begin(), component.fields.end(),
                    [f](const FieldData& given) { return given.field == f; }))
      return error(file, path, "field " + where() + " given twice");
    FieldData out;
    out.field = f;
    out.is_ref = f->is_reference();
    const bool good =
        out.is_ref ? read_refs(value, f->kind, out.refs) : read_value(value, *f, out.value);
    if (!good) return error(file, path, "wrong type for " + where() + ": expected " + expected(*f));
    component.fields.push_back(std::move(out));
  }

  SceneData& data_;
  // The nodes of each list of siblings by name, while files are read.
  std::unordered_map<const std::vector<std::unique_ptr<NodeData>>*,
                     std::unordered_map<std::string_view, NodeData*>>
      named_;
  std::vector<SceneError>& errors_;
  std::optional<fs::path> root_;
  std::vector<fs::path> chain_;
  std::optional<fs::path> dir_;  // the folder of the file whose objects are being read
  std::map<fs::path, std::unique_ptr<NodeData>> templates_;  // template files read, by path
  std::size_t copied_ = 0;
  bool too_many_ = false;
};

// ---- Building ----

struct RefTarget {
  const NodeData* node = nullptr;  // an object of this scene
  Object* existing = nullptr;      // or one already in the world (kept across loads)
};

class Builder {
 public:
  Builder(World& world, const SceneData& data, SceneOrigins* origins)
      : world_(world), data_(data), origins_(origins) {}

  // Every reference must name an object of the scene or one already in the world, and every
  // operation a field names must be one its receiver has.
  void resolve(std::vector<SceneError>& errors) {
    for (const auto& root : data_.roots) resolve_node(*root, errors);
    if (errors.empty())
      for (const auto& root : data_.roots) check_operations(*root, errors);
  }

  std::size_t build() {
    World::Batch batch(world_);
    std::vector<Object*> roots;
    for (const auto& root : data_.roots) roots.push_back(&create(*root, nullptr));
    for (auto& [field, component] : pending_refs_) set_refs(*field, *component);
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (data_.roots[i]->keep) world_.keep_across_loads(*roots[i]);
    return created_;
  }

 private:
  void resolve_node(const NodeData& node, std::vector<SceneError>& errors) {
    for (const auto& c : node.components)
      for (const auto& f : c.fields)
        for (std::size_t i = 0; i < f.refs.size(); ++i) {
          const std::string& path = f.refs[i];
          if (path.empty() || targets_.contains(path)) continue;
          const auto node_at = data_.by_path.find(path);
          RefTarget t{node_at == data_.by_path.end() ? nullptr : node_at->second, nullptr};
          if (!t.node) t.existing = world_.find_path(path);
          // An override may have written this entry from another file than the component's.
          const std::string& file =
              i < f.ref_files.size() && f.ref_files[i] ? *f.ref_files[i] : written_in(c, f);
          if (!t.node && !t.existing)
            errors.push_back({file, node.path,
                              "dangling reference " + c.type->name + "." + f.field->name +
                                  " -> \"" + path + "\""});
          else
            targets_.emplace(path, t);
          if (t.node) referenced_.emplace(t.node, nullptr);
        }
    for (const auto& child : node.children) resolve_node(*child, errors);
  }

  static const FieldData* given(const ComponentData& c, std::string_view field) {
    for (const auto& f : c.fields)
      if (f.field->name == field) return &f;
    return nullptr;
  }

  // The operation of that name on the receiver's components, with their class names.
  template <class Node>
  static const OpInfo* operation_on(const Node& receiver, std::string_view name) {
    if constexpr (std::is_same_v<Node, NodeData>) {
      for (const auto& c : receiver.components)
        if (const OpInfo* op = c.type->op(name)) return op;
    } else {
      return receiver.operation(name);
    }
    return nullptr;
  }

  static std::string owners(const NodeData& receiver) {
    std::string classes;
    for (const auto& c : receiver.components)
      if (!c.type->ops.empty()) classes += (classes.empty() ? "" : ", ") + c.type->name;
    return classes.empty() ? receiver.path : classes;
  }

  void check_operations(const NodeData& node, std::vector<SceneError>& errors) {
    for (const auto& c : node.components)
      for (const auto& f : c.fields) {
        if (!f.field->names_operation) continue;
        const std::string* name = f.value.as<std::string>();
        if (!name || name->empty()) continue;
        const FieldData* receiver = given(c, f.field->receiver);
        const std::string path = receiver && !receiver->refs.empty() ? receiver->refs.front() : "";
        const RefTarget target = path.empty() ? RefTarget{&node, nullptr} : targets_.at(path);
        const OpInfo* op =
            target.node ? operation_on(*target.node, *name) : operation_on(*target.existing, *name);
        if (!op) {
          errors.push_back(
              {written_in(c, f), node.path,
               "no operation " + *name + " on " +
                   (target.node ? owners(*target.node) : target.existing->operation_owners())});
          continue;
        }
        const FieldData* argument =
            f.field->argument.empty() ? nullptr : given(c, f.field->argument);
        const std::string* text = argument ? argument->value.as<std::string>() : nullptr;
        const Value value = text ? parse_argument(*text) : Value{};
        if (const std::string problem = op->argument_problem(value); !problem.empty())
          errors.push_back({written_in(c, argument ? *argument : f), node.path,
                            "operation " + *name + " " + problem});
      }
    for (const auto& child : node.children) check_operations(*child, errors);
  }

  Object& create(const NodeData& node, Object* parent) {
    Object& o = world_.create(node.name, parent);
    ++created_;
    if (auto it = referenced_.find(&node); it != referenced_.end()) it->second = &o;
    if (node.tag) o.set_tag(*node.tag);
    o.set_active(node.active.value_or(true));
    Transform& t = o.transform();
    if (node.position) t.set_local_position(*node.position);
    if (node.euler) t.set_local_euler_angles(*node.euler);
    if (node.scale) t.set_local_scale(*node.scale);
    for (const auto& c : node.components) {
      Component& component = o.add(c.type->create());
      if (origins_) origins_->emplace(&component, *c.file);
      if (c.enabled) component.set_enabled(*c.enabled);
      for (const auto& f : c.fields) {
        if (f.is_ref)
          pending_refs_.emplace_back(&f, &component);
        else if (!f.field->set(component, f.value))
          log::warning(*c.file + ": " + node.path + ": " + c.type->name + "." + f.field->name +
                       " did not take its value");
      }
    }
    for (const auto& child : node.children) create(*child, &o);
    return o;
  }

  Object* target(const std::string& path) const {
    if (path.empty()) return nullptr;
    const RefTarget& t = targets_.at(path);
    return t.node ? referenced_.at(t.node) : t.existing;
  }

  void set_refs(const FieldData& f, Component& component) {
    Value value;
    if (f.field->kind == Kind::object) {
      value = ObjRef(target(f.refs.front()));
    } else {
      ValueList list;
      for (const auto& path : f.refs) list.emplace_back(ObjRef(target(path)));
      value = std::move(list);
    }
    f.field->set(component, value);
  }

  World& world_;
  const SceneData& data_;
  SceneOrigins* origins_;
  std::unordered_map<std::string, RefTarget> targets_;
  // The objects that references name, by their node; filled in as they are created.
  std::unordered_map<const NodeData*, Object*> referenced_;
  std::size_t created_ = 0;
  std::vector<std::pair<const FieldData*, Component*>> pending_refs_;
};

}  // namespace

std::shared_ptr<const SceneData> read_scene_file(const fs::path& file,
                                                 std::vector<SceneError>& errors) {
  const std::size_t before = errors.size();
  auto data = std::make_shared<SceneData>();
  const fs::path top = fs::absolute(file).lexically_normal();
  Reader reader(*data, errors, top.parent_path());
  reader.enter(top);
  reader.read_file(top, file.filename().string());
  reader.finish();
  return errors.size() == before ? data : nullptr;
}

std::shared_ptr<const SceneData> read_scene_text(std::string_view text, const std::string& name,
                                                 std::vector<SceneError>& errors,
                                                 const std::optional<fs::path>& base) {
  const std::size_t before = errors.size();
  auto data = std::make_shared<SceneData>();
  std::optional<fs::path> root;
  if (base) root = fs::absolute(*base).lexically_normal();
  Reader reader(*data, errors, root);
  reader.read_text(text, name, root);
  reader.finish();
  return errors.size() == before ? data : nullptr;
}

SceneLoadResult build_scene(World& world, const SceneData& data, SceneOrigins* origins) {
  SceneLoadResult result;
  Builder builder(world, data, origins);
  builder.resolve(result.errors);
  if (result.ok()) result.objects = builder.build();
  return result;
}

SceneLoadResult load_scene_file(World& world, const fs::path& file, SceneOrigins* origins) {
  SceneLoadResult result;
  auto data = read_scene_file(file, result.errors);
  return data ? build_scene(world, *data, origins) : result;
}

SceneLoadResult load_scene_text(World& world, std::string_view text, const std::string& name) {
  SceneLoadResult result;
  auto data = read_scene_text(text, name, result.errors);
  return data ? build_scene(world, *data) : result;
}

// ---- Scenes ----

const char* Scenes::file_name(int index) {
  static constexpr const char* kFiles[kSceneCount] = {"main_menu.json", "selection.json",
                                                      "gameplay.json"};
  return index >= 0 && index < kSceneCount ? kFiles[index] : nullptr;
}

bool Scenes::is_scene_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

Scenes::Scenes(World& world) : world_(world), content_dir_(RUSHLINE_CONTENT_DIR) {
  for (int index = 0; index < kSceneCount; ++index)
    build_[index] = fs::path(file_name(index)).stem().string();
}

const std::string& Scenes::build_scene_name(int index) const {
  static const std::string kNone;
  return index >= 0 && index < kSceneCount ? build_[index] : kNone;
}

bool Scenes::set_build_scene_name(int index, std::string name) {
  if (index < 0 || index >= kSceneCount || !is_scene_name(name)) return false;
  build_[index] = std::move(name);
  return true;
}

int Scenes::index_of(std::string_view name) const {
  for (int index = 0; index < kSceneCount; ++index)
    if (build_[index] == name) return index;
  return -1;
}

fs::path Scenes::scene_file(int index) const {
  return file_name(index) ? scene_file(build_[index]) : fs::path{};
}

fs::path Scenes::scene_file(std::string_view name) const {
  return is_scene_name(name) ? content_dir_ / "scenes" / (std::string(name) + ".json") : fs::path{};
}

void Scenes::load(int index) {
  cancel_pending();
  load_now_ = index;
}

std::shared_ptr<const SceneLoading> Scenes::load_async(int index) {
  cancel_pending();
  load_now_.reset();
  pending_ = Pending{std::make_shared<SceneLoading>(index), nullptr, false};
  return pending_->operation;
}

void Scenes::cancel_pending() {
  if (!pending_) return;
  pending_->operation->done_ = true;
  pending_->operation->failed_ = true;
  pending_.reset();
}

std::shared_ptr<const SceneData> Scenes::read(int index) {
  if (!file_name(index)) {
    last_errors_.clear();
    last_errors_.push_back(
        {"scene " + std::to_string(index), "", "no scene with that build index"});
    return nullptr;
  }
  return read(build_[index]);
}

std::shared_ptr<const SceneData> Scenes::read(const std::string& name) {
  last_errors_.clear();
  if (!is_scene_name(name)) {
    last_errors_.push_back({"scene " + name, "", "not a scene name"});
    return nullptr;
  }
  return read_scene_file(scene_file(name), last_errors_);
}

bool Scenes::replace(int index, const std::string& label, const SceneData& data) {
  world_.clear_scene();
  SceneLoadResult result = build_scene(world_, data);
  if (!result.ok()) {
    last_errors_ = std::move(result.errors);
    loaded_index_ = -1;
    fail(label);
    return false;
  }
  loaded_index_ = index;
  world_.report("scene " + label + " loaded");
  return true;
}

void Scenes::fail(const std::string& label) {
  for (const auto& e : last_errors_) log::warning(e.text());
  world_.report(
      "scene " + label + " failed to load: " +
      (last_errors_.empty() ? std::string("unknown error") : last_errors_.front().text()));
}

bool Scenes::open(int index) {
  // The latest request wins: a load asked for earlier is dropped.
  load_now_.reset();
  cancel_pending();
  auto data = read(index);
  const std::string label = std::to_string(index);
  if (!data) {
    fail(label);
    return false;
  }
  return replace(index, label, *data);
}

bool Scenes::open(std::string_view name) {
  const std::string scene(name);
  auto data = read(scene);
  const int index = index_of(scene);
  // A scene that stands for a build index is told by its index, as when opened by it.
  const std::string label = index >= 0 ? std::to_string(index) : scene;
  if (!data) {
    fail(label);
    return false;
  }
  return replace(index, label, *data);
}

void Scenes::end_of_frame() {
  if (load_now_) {
    const int index = *std::exchange(load_now_, std::nullopt);
    open(index);
    return;
  }
  if (!pending_) return;
  Pending& p = *pending_;
  if (!p.read) {
    p.read = true;
    p.data = read(p.operation->index_);
    if (p.data) {
      p.operation->progress_ = 0.9f;
      return;
    }
    fail(std::to_string(p.operation->index_));
    p.operation->failed_ = true;
  } else {
    p.operation->failed_ =
        !replace(p.operation->index_, std::to_string(p.operation->index_), *p.data);
  }
  p.operation->progress_ = 1;
  p.operation->done_ = true;
  pending_.reset();
}

}  // namespace platform
