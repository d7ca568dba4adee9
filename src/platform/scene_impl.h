#pragma once
// The scene reader's private parts, shared by the files that read and build scenes
// (scene*.cpp): the read form of a scene, the JSON helpers and the Reader. Nothing outside those
// files includes this header.
//
//   scene.cpp            the read form: errors, the tree and its paths
//   scene_values.cpp     field values: JSON to a field's kind
//   scene_reader.cpp     reading a file: objects, components, fields; the entry points
//   scene_includes.cpp   includes and the files they name
//   scene_instances.cpp  instances of templates
//   scene_overrides.cpp  overrides of a component's fields
//   scene_builder.cpp    building read data into the world
//   scene_manager.cpp    the scene manager (build indices, loads)

#include <simdjson.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/scene.h"

namespace platform {

namespace fs = std::filesystem;
using JsonValue = simdjson::dom::element;
using JsonObject = simdjson::dom::object;
using JsonArray = simdjson::dom::array;

// Deeper trees than this are taken for broken input rather than content.
inline constexpr int kMaxDepth = 64;
// Input that instances would grow past this many copied objects is taken for broken too.
inline constexpr std::size_t kMaxCopies = 100000;
// List entries an override may name ("stops[N]").
inline constexpr std::size_t kMaxListEntries = 1024;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// ---- The read form of a scene ----

struct NodeData;

struct FieldData {
  const FieldInfo* field = nullptr;
  Value value;  // every kind but references
  // References: one path per element (a single one for an object field); "" is null.
  std::vector<std::string> refs;
  // The file of an override that wrote the whole field, and of those that wrote single
  // references (null: the component's file), for errors.
  const std::string* file = nullptr;
  std::vector<const std::string*> ref_files;
  // The node of this scene each reference names, once the tree is finished; null for null and
  // for a path to an object already in the world (one kept across loads), looked up as built.
  std::vector<const NodeData*> ref_nodes;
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
  std::size_t slot = 0;  // its place in the finished tree, walked depth first
};

// The file that gave a field its value (an override's, or the component's).
inline const std::string& written_in(const ComponentData& c, const FieldData& f) {
  return f.file ? *f.file : *c.file;
}

struct SceneData {
  std::vector<std::unique_ptr<NodeData>> roots;
  std::deque<std::string> files;  // names of the files read; a deque keeps them in place
  // Every file read from disk (the top file, its includes and template files) as it was when
  // read, so that the scene can be taken again while none of them has changed.
  std::vector<std::pair<fs::path, FileStamp>> sources;
  // Every node by its path, once the tree is finished, and how many there are.
  std::unordered_map<std::string, NodeData*> by_path;
  std::size_t node_count = 0;
};

namespace scene_detail {

// ---- the tree (scene.cpp) ----
NodeData* child_named(std::vector<std::unique_ptr<NodeData>>& list, std::string_view name);
// A node by its path in the tree as it stands, walked from the roots.
const NodeData* find_node(const SceneData& data, std::string_view path);
// Numbers every node of the finished tree, indexes it by its path and links each reference to
// the node it names, so that a build finds what a reference names without a lookup.
void index_paths(SceneData& data);

// ---- reading (scene_reader.cpp) ----
// True while every file the scene was read from is as it was then.
bool unchanged_on_disk(const SceneData& data);

// ---- field values (scene_values.cpp) ----
bool read_vector(JsonValue v, Vec3& out);
bool convert(JsonValue v, Kind kind, Value& out);
bool read_value(JsonValue v, const FieldInfo& f, Value& out);
// A path from a root, or null (kept as "").
bool read_ref(JsonValue v, std::vector<std::string>& refs);
bool read_refs(JsonValue v, Kind kind, std::vector<std::string>& refs);
// A list entry's value before an override gives it.
Value zero_value(Kind kind);
// What one entry of a list field takes.
std::string expected_entry(const FieldInfo& f);
// What a field takes, for the error that says it got something else.
std::string expected(const FieldInfo& f);

// ---- JSON members ----

// Sets `out` when the value is a T; false when it is something else.
template <typename T, typename Out>
bool take(JsonValue v, std::optional<Out>& out) {
  T value;
  if (v.get(value)) return false;
  out = Out(value);
  return true;
}

inline std::optional<JsonValue> member(JsonObject o, std::string_view key) {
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

inline const KeyTable<FileMembers> kFileKeys = {{"about", &FileMembers::about},
                                                {"include", &FileMembers::include},
                                                {"objects", &FileMembers::objects}};
inline const KeyTable<ObjectMembers> kObjectKeys = {
    {"name", &ObjectMembers::name},         {"tag", &ObjectMembers::tag},
    {"active", &ObjectMembers::active},     {"keep", &ObjectMembers::keep},
    {"position", &ObjectMembers::position}, {"euler", &ObjectMembers::euler},
    {"scale", &ObjectMembers::scale},       {"components", &ObjectMembers::components},
    {"children", &ObjectMembers::children}, {"instance", &ObjectMembers::instance},
    {"override", &ObjectMembers::overrides}};
inline const KeyTable<ComponentMembers> kComponentKeys = {{"type", &ComponentMembers::type},
                                                          {"enabled", &ComponentMembers::enabled},
                                                          {"fields", &ComponentMembers::fields}};
inline const KeyTable<OverrideMembers> kOverrideKeys = {{"enabled", &OverrideMembers::enabled},
                                                        {"fields", &OverrideMembers::fields}};

// Reads files into one merged tree, collecting every error.
class Reader {
 public:
  Reader(SceneData& data, std::vector<SceneError>& errors, std::optional<fs::path> root)
      : data_(data), errors_(errors), root_(std::move(root)) {}

  // (scene_reader.cpp)
  void read_file(const fs::path& file, const std::string& label);
  // The top file: refused when its links lead out of its own folder.
  void read_top_file(const fs::path& file, const std::string& label);
  void read_text(std::string_view text, const std::string& name,
                 const std::optional<fs::path>& dir);
  // Makes every instance and applies every override, once all files are read.
  void finish();
  // The top file starts the include chain (so a file including itself is a cycle).
  void enter(const fs::path& file) { chain_.push_back(file.lexically_normal()); }

 private:
  enum class Link { include, instance };

  // ---- reading a file (scene_reader.cpp) ----
  void error(const std::string& file, const std::string& object, std::string reason);
  std::optional<std::string> file_text(const fs::path& file, const std::string& label);
  std::optional<FileMembers> read_top(simdjson::dom::parser& parser, std::string_view text,
                                      const std::string& label);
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

  NodeData& node_named(std::vector<std::unique_ptr<NodeData>>& siblings, std::string_view name,
                       std::string path);
  void read_object(JsonValue value, std::vector<std::unique_ptr<NodeData>>& siblings,
                   const std::string& parent_path, const std::string& file, int depth);
  void read_flags(const ObjectMembers& members, NodeData& node, const std::string& file, int depth);
  void read_transform(const ObjectMembers& members, NodeData& node, const std::string& file);
  std::optional<JsonArray> read_list(const Member& member, const char* key, const std::string& file,
                                     const std::string& path);
  void read_component(JsonValue value, NodeData& node, const std::string& path,
                      const std::string& file);
  void read_fields(ComponentData& component, JsonObject fields, const std::string& path,
                   const std::string& file);
  void read_field(ComponentData& component, std::string_view name, JsonValue value,
                  const std::string& path, const std::string& file);

  // ---- includes (scene_includes.cpp) ----
  void read_includes(JsonValue value, const std::string& label, const std::optional<fs::path>& dir);
  std::optional<std::pair<fs::path, std::string>> resolve(Link link, const std::string& rel,
                                                          const std::optional<fs::path>& dir,
                                                          const std::string& label,
                                                          const std::string& object);
  // resolve's look on disk, for a link not resolved before.
  std::optional<std::pair<fs::path, std::string>> look_up(Link link, const std::string& rel,
                                                          const std::optional<fs::path>& dir,
                                                          const std::string& label,
                                                          const std::string& object);
  // True (the error told) when the target is a file being read now.
  bool closes_cycle(Link link, const std::pair<fs::path, std::string>& target,
                    const std::string& label, const std::string& object);
  bool inside_root(const fs::path& target) const;
  // Why the file the path leads to, links followed, lies outside the top file's folder (empty
  // when it lies inside).
  std::string leaves_root(const fs::path& target);

  // ---- instances (scene_instances.cpp) ----
  void read_instance(JsonValue value, NodeData& node, const std::string& file);
  std::unique_ptr<NodeData> read_template_file(const fs::path& path, const std::string& name);
  void expand(NodeData& node);
  NodeData* template_of(NodeData& node);
  void make_instance(NodeData& node, const NodeData& source);
  NodeData copy(const NodeData& from, std::string path, int depth, const std::string& file);
  static void merge(NodeData& into, NodeData&& from);

  // ---- overrides (scene_overrides.cpp) ----
  void read_overrides(JsonValue value, NodeData& node, const std::string& file);
  void read_field_override(Override& o, std::string_view key, JsonValue value,
                           const std::string& path, const std::string& file);
  static std::optional<std::size_t> list_index(std::string_view text);
  void apply_overrides(NodeData& node);
  void apply(NodeData& node, const Override& o,
             std::vector<std::tuple<const ComponentData*, const FieldInfo*, std::size_t>>& written);
  static void set(ComponentData& component, const FieldOverride& fo, const std::string& file);

  SceneData& data_;
  // The nodes of each list of siblings by name, while files are read.
  std::unordered_map<const std::vector<std::unique_ptr<NodeData>>*,
                     std::unordered_map<std::string_view, NodeData*>>
      named_;
  std::vector<SceneError>& errors_;
  std::optional<fs::path> root_;
  std::optional<fs::path> real_root_;  // root_ with its links followed, once asked for
  std::vector<fs::path> chain_;
  std::optional<fs::path> dir_;  // the folder of the file whose objects are being read
  // Template files read, by path.
  std::unordered_map<std::string, std::unique_ptr<NodeData>> templates_;
  // Template files found on disk, by the folder and the name an instance gave.
  std::unordered_map<std::string, std::pair<fs::path, std::string>> resolved_;
  std::size_t copied_ = 0;
  bool too_many_ = false;
};

}  // namespace scene_detail

}  // namespace platform
