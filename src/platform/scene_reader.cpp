// Reading scene files: the top of each file, its objects, components and fields, into one
// merged tree; and the entry points that read a file or a text.
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/scene_impl.h"

namespace platform {

namespace {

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

}  // namespace

namespace scene_detail {

void Reader::read_file(const fs::path& file, const std::string& label) {
  if (const auto text = file_text(file, label)) read_text(*text, label, file.parent_path());
}

void Reader::read_top_file(const fs::path& file, const std::string& label) {
  if (const auto problem = file_problem(file, kMaxSceneFileBytes))
    return error(label, "", *problem);
  if (const std::string outside = leaves_root(file); !outside.empty())
    return error(label, "", "leaves the scene folder (" + outside + ")");
  read_file(file, label);
}

void Reader::read_text(std::string_view text, const std::string& name,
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
void Reader::finish() {
  named_.clear();
  for (auto& root : data_.roots) expand(*root);
  for (auto& root : data_.roots) apply_overrides(*root);
  index_paths(data_);
}

void Reader::error(const std::string& file, const std::string& object, std::string reason) {
  errors_.push_back({file, object, std::move(reason)});
}

std::optional<std::string> Reader::file_text(const fs::path& file, const std::string& label) {
  std::string problem;
  FileStamp stamp;
  auto text = read_bounded_file(file, kMaxSceneFileBytes, problem, &stamp);
  if (!text) error(label, "", problem);
  if (text) data_.sources.emplace_back(file, stamp);
  return text;
}

// The top-level members of a scene or template file; the values live as long as `parser`.
std::optional<FileMembers> Reader::read_top(simdjson::dom::parser& parser, std::string_view text,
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
  if (members.about && !members.about->is_string()) error(label, "", "\"about\" must be a string");
  return members;
}

// The node of that name among `siblings`, added when there is none yet: one lookup however
// many siblings there are, so a file merging into a wide tree reads in linear time.
NodeData& Reader::node_named(std::vector<std::unique_ptr<NodeData>>& siblings,
                             std::string_view name, std::string path) {
  auto& by_name = named_[&siblings];
  if (auto it = by_name.find(name); it != by_name.end()) return *it->second;
  NodeData& node = *siblings.emplace_back(std::make_unique<NodeData>());
  node.name = name;
  node.path = std::move(path);
  by_name.emplace(node.name, &node);
  return node;
}

void Reader::read_object(JsonValue value, std::vector<std::unique_ptr<NodeData>>& siblings,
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

void Reader::read_flags(const ObjectMembers& members, NodeData& node, const std::string& file,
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

void Reader::read_transform(const ObjectMembers& members, NodeData& node, const std::string& file) {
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

std::optional<JsonArray> Reader::read_list(const Member& member, const char* key,
                                           const std::string& file, const std::string& path) {
  if (!member) return std::nullopt;
  JsonArray list;
  if (member->get(list)) {
    error(file, path, "\"" + std::string(key) + "\" must be a list");
    return std::nullopt;
  }
  return list;
}

void Reader::read_component(JsonValue value, NodeData& node, const std::string& path,
                            const std::string& file) {
  JsonObject c;
  if (value.get(c)) return error(file, path, "a component must be a JSON object");
  std::string_view type_name;
  if (auto t = member(c, "type"); !t || t->get(type_name))
    return error(file, path, "a component needs a \"type\"");
  ComponentData component;
  component.type = Registry::instance().find(type_name);
  component.file = &file;
  if (!component.type) return error(file, path, "unknown class \"" + std::string(type_name) + "\"");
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

void Reader::read_fields(ComponentData& component, JsonObject fields, const std::string& path,
                         const std::string& file) {
  component.fields.reserve(fields.size());
  for (const auto [name, value] : fields) read_field(component, name, value, path, file);
}

void Reader::read_field(ComponentData& component, std::string_view name, JsonValue value,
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

bool unchanged_on_disk(const SceneData& data) {
  return std::all_of(data.sources.begin(), data.sources.end(),
                     [](const auto& source) { return file_stamp(source.first) == source.second; });
}

}  // namespace scene_detail

using scene_detail::Reader;

std::shared_ptr<const SceneData> read_scene_file(const fs::path& file,
                                                 std::vector<SceneError>& errors) {
  const std::size_t before = errors.size();
  auto data = std::make_shared<SceneData>();
  const fs::path top = fs::absolute(file).lexically_normal();
  Reader reader(*data, errors, top.parent_path());
  reader.enter(top);
  reader.read_top_file(top, file.filename().string());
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

}  // namespace platform
