#include "platform/scene.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/log.h"

#ifndef RUSHLINE_CONTENT_DIR
#define RUSHLINE_CONTENT_DIR "content"
#endif

namespace platform {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {
// Deeper trees than this are taken for broken input rather than content.
constexpr int kMaxDepth = 64;
}  // namespace

// ---- The read form of a scene ----

struct FieldSpec {
  const FieldInfo* field = nullptr;
  Value value;  // every kind but references
  // References: one path per element (a single one for an object field); "" is null.
  std::vector<std::string> refs;
  bool is_ref = false;
  std::string file;
  std::string object;
};

struct ComponentSpec {
  const TypeInfo* type = nullptr;
  std::optional<bool> enabled;
  std::vector<FieldSpec> fields;
};

struct NodeSpec {
  std::string name;
  std::optional<std::string> tag;
  std::optional<bool> active;
  std::optional<Vec3> position, euler, scale;
  bool keep = false;
  std::vector<ComponentSpec> components;
  std::vector<std::unique_ptr<NodeSpec>> children;
};

struct SceneData {
  std::vector<std::unique_ptr<NodeSpec>> roots;
};

std::string SceneError::text() const {
  std::string out = file;
  if (!object.empty()) out += ": " + object;
  return out + ": " + reason;
}

namespace {

NodeSpec* child_named(std::vector<std::unique_ptr<NodeSpec>>& list, std::string_view name) {
  for (auto& n : list)
    if (n->name == name) return n.get();
  return nullptr;
}

const NodeSpec* find_spec(const SceneData& data, std::string_view path) {
  if (path.empty() || path.front() != '/') return nullptr;
  path.remove_prefix(1);
  auto* list = &const_cast<SceneData&>(data).roots;
  const NodeSpec* at = nullptr;
  while (true) {
    const auto slash = path.find('/');
    at = child_named(*list, path.substr(0, slash));
    if (!at || slash == std::string_view::npos) return at;
    list = &const_cast<NodeSpec*>(at)->children;
    path.remove_prefix(slash + 1);
  }
}

// Reads files into one merged tree, collecting every error.
class Reader {
 public:
  Reader(SceneData& data, std::vector<SceneError>& errors, std::optional<fs::path> root)
      : data_(data), errors_(errors), root_(std::move(root)) {}

  void read_file(const fs::path& file, const std::string& label) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return error(label, "", "cannot open the file");
    std::ostringstream text;
    text << in.rdbuf();
    read_text(text.str(), label, file.parent_path());
  }

  void read_text(std::string_view text, const std::string& label,
                 const std::optional<fs::path>& dir) {
    json doc;
    try {
      doc = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
      return error(label, "", std::string("bad JSON: ") + e.what());
    }
    if (!doc.is_object()) return error(label, "", "a scene file is a JSON object");
    for (const auto& [key, value] : doc.items())
      if (key != "include" && key != "objects") error(label, "", "unknown key \"" + key + "\"");
    if (auto it = doc.find("include"); it != doc.end()) read_includes(*it, label, dir);
    if (auto it = doc.find("objects"); it != doc.end()) {
      if (!it->is_array()) return error(label, "", "\"objects\" must be a list");
      for (const auto& o : *it) read_object(o, data_.roots, "", label, 0);
    }
  }

 private:
  void error(const std::string& file, const std::string& object, std::string reason) {
    errors_.push_back({file, object, std::move(reason)});
  }

  void read_includes(const json& list, const std::string& label,
                     const std::optional<fs::path>& dir) {
    if (!list.is_array()) return error(label, "", "\"include\" must be a list of paths");
    for (const auto& entry : list) {
      if (!entry.is_string()) {
        error(label, "", "an include must be a path string");
        continue;
      }
      const std::string rel = entry.get<std::string>();
      if (!dir || !root_) {
        error(label, "", "include \"" + rel + "\": includes need a scene file on disk");
        continue;
      }
      const fs::path target = (*dir / rel).lexically_normal();
      if (fs::path(rel).is_absolute() || !inside_root(target)) {
        error(label, "", "include \"" + rel + "\" leaves the scene folder");
        continue;
      }
      const std::string target_label = target.lexically_relative(*root_).generic_string();
      if (std::find(chain_.begin(), chain_.end(), target) != chain_.end()) {
        error(label, "", "include cycle through \"" + target_label + "\"");
        continue;
      }
      std::error_code ec;
      if (!fs::is_regular_file(target, ec)) {
        error(label, "", "include \"" + rel + "\": no such file");
        continue;
      }
      chain_.push_back(target);
      read_file(target, target_label);
      chain_.pop_back();
    }
  }

  bool inside_root(const fs::path& target) const {
    const fs::path rel = target.lexically_relative(*root_);
    return !rel.empty() && *rel.begin() != "..";
  }

 public:
  // The top file starts the include chain (so a file including itself is a cycle).
  void enter(const fs::path& file) { chain_.push_back(file.lexically_normal()); }

 private:
  void read_object(const json& o, std::vector<std::unique_ptr<NodeSpec>>& siblings,
                   const std::string& parent_path, const std::string& file, int depth) {
    if (!o.is_object()) return error(file, parent_path, "an object must be a JSON object");
    auto name_it = o.find("name");
    if (name_it == o.end() || !name_it->is_string() || name_it->get<std::string>().empty())
      return error(file, parent_path, "an object needs a non-empty \"name\"");
    const std::string name = name_it->get<std::string>();
    const std::string path = parent_path + "/" + name;
    if (name.find('/') != std::string::npos)
      return error(file, path, "an object name cannot contain '/'");
    if (depth >= kMaxDepth) return error(file, path, "objects nested too deep");

    NodeSpec* node = child_named(siblings, name);
    if (!node) {
      siblings.push_back(std::make_unique<NodeSpec>());
      node = siblings.back().get();
      node->name = name;
    }
    for (const auto& [key, value] : o.items()) {
      if (key == "name") continue;
      if (key == "tag") {
        if (value.is_string())
          node->tag = value.get<std::string>();
        else
          error(file, path, "\"tag\" must be a string");
      } else if (key == "active") {
        if (value.is_boolean())
          node->active = value.get<bool>();
        else
          error(file, path, "\"active\" must be true or false");
      } else if (key == "keep") {
        if (!value.is_boolean())
          error(file, path, "\"keep\" must be true or false");
        else if (depth > 0 && value.get<bool>())
          error(file, path, "\"keep\" applies to root objects only");
        else
          node->keep = value.get<bool>();
      } else if (key == "position" || key == "euler" || key == "scale") {
        Vec3 v;
        if (!read_vector(value, v))
          error(file, path, "\"" + key + "\" must be [x, y, z]");
        else
          (key == "position" ? node->position : key == "euler" ? node->euler : node->scale) = v;
      } else if (key == "components") {
        if (!value.is_array()) {
          error(file, path, "\"components\" must be a list");
          continue;
        }
        for (const auto& c : value) read_component(c, *node, path, file);
      } else if (key == "children") {
        if (!value.is_array()) {
          error(file, path, "\"children\" must be a list");
          continue;
        }
        for (const auto& c : value) read_object(c, node->children, path, file, depth + 1);
      } else {
        error(file, path, "unknown key \"" + key + "\"");
      }
    }
  }

  void read_component(const json& c, NodeSpec& node, const std::string& path,
                      const std::string& file) {
    if (!c.is_object()) return error(file, path, "a component must be a JSON object");
    auto type_it = c.find("type");
    if (type_it == c.end() || !type_it->is_string())
      return error(file, path, "a component needs a \"type\"");
    const std::string type_name = type_it->get<std::string>();
    ComponentSpec spec;
    spec.type = Registry::instance().find(type_name);
    if (!spec.type) return error(file, path, "unknown class \"" + type_name + "\"");
    for (const auto& [key, value] : c.items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (value.is_boolean())
          spec.enabled = value.get<bool>();
        else
          error(file, path, type_name + ": \"enabled\" must be true or false");
      } else if (key == "fields") {
        if (!value.is_object()) {
          error(file, path, type_name + ": \"fields\" must be a JSON object");
          continue;
        }
        for (const auto& [field_name, field_value] : value.items())
          read_field(spec, field_name, field_value, path, file);
      } else {
        error(file, path, type_name + ": unknown key \"" + key + "\"");
      }
    }
    node.components.push_back(std::move(spec));
  }

  void read_field(ComponentSpec& spec, const std::string& name, const json& value,
                  const std::string& path, const std::string& file) {
    const std::string where = spec.type->name + "." + name;
    const FieldInfo* f = spec.type->field(name);
    if (!f) return error(file, path, "unknown field " + where);
    FieldSpec out;
    out.field = f;
    out.file = file;
    out.object = path;
    const bool refs = f->kind == Kind::object || (f->kind == Kind::list && f->element == Kind::object);
    if (refs) {
      out.is_ref = true;
      auto read_ref = [&](const json& v) {
        if (v.is_null()) return out.refs.emplace_back(), true;
        if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>()[0] != '/')
          return false;
        out.refs.push_back(v.get<std::string>());
        return true;
      };
      bool good = f->kind == Kind::object ? read_ref(value) : value.is_array();
      if (good && f->kind == Kind::list)
        for (const auto& e : value) good = good && read_ref(e);
      if (!good)
        return error(file, path,
                     "wrong type for " + where + ": expected " +
                         (f->kind == Kind::list ? "a list of object paths" : "an object path") +
                         " (\"/Root/Child\") or null");
    } else {
      Kind kind = f->kind;
      if (kind == Kind::list) {
        if (!value.is_array())
          return error(file, path, "wrong type for " + where + ": expected a list of " +
                                       kind_name(f->element));
        ValueList list;
        for (const auto& e : value) {
          Value v;
          if (!convert(e, f->element, v))
            return error(file, path, "wrong type for " + where + ": expected a list of " +
                                         kind_name(f->element));
          list.push_back(std::move(v));
        }
        out.value = std::move(list);
      } else if (!convert(value, kind, out.value)) {
        return error(file, path, "wrong type for " + where + ": expected " + kind_name(kind));
      }
    }
    spec.fields.push_back(std::move(out));
  }

  static bool read_number(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
  }

  static bool read_vector(const json& v, Vec3& out) {
    return v.is_array() && v.size() == 3 && read_number(v[0], out.x) && read_number(v[1], out.y) &&
           read_number(v[2], out.z);
  }

  static bool convert(const json& v, Kind kind, Value& out) {
    switch (kind) {
      case Kind::boolean:
        if (!v.is_boolean()) return false;
        out = v.get<bool>();
        return true;
      case Kind::integer: {
        if (!v.is_number_integer()) return false;
        constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<int>::max());
        if (v.is_number_unsigned()) {
          if (v.get<unsigned long long>() > kMax) return false;
          out = static_cast<int>(v.get<unsigned long long>());
          return true;
        }
        const long long wide = v.get<long long>();
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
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
      case Kind::text:
        if (!v.is_string()) return false;
        out = v.get<std::string>();
        return true;
      case Kind::vector: {
        Vec3 x;
        if (!read_vector(v, x)) return false;
        out = x;
        return true;
      }
      case Kind::color: {
        Color c;
        if (!v.is_array() || v.size() != 4 || !read_number(v[0], c.r) ||
            !read_number(v[1], c.g) || !read_number(v[2], c.b) || !read_number(v[3], c.a))
          return false;
        out = c;
        return true;
      }
      default:
        return false;
    }
  }

  SceneData& data_;
  std::vector<SceneError>& errors_;
  std::optional<fs::path> root_;
  std::vector<fs::path> chain_;
};

// ---- Building ----

struct RefTarget {
  const NodeSpec* spec = nullptr;  // an object of this scene
  Object* existing = nullptr;      // or one already in the world (kept across loads)
};

class Builder {
 public:
  Builder(World& world, const SceneData& data) : world_(world), data_(data) {}

  // Every reference must name an object of the scene or one already in the world.
  void resolve(std::vector<SceneError>& errors) {
    for (const auto& root : data_.roots) resolve_node(*root, errors);
  }

  std::size_t build() {
    World::Batch batch(world_);
    std::vector<Object*> roots;
    for (const auto& root : data_.roots) roots.push_back(&create(*root, nullptr));
    for (auto& [field, component] : pending_refs_) set_refs(*field, *component);
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (data_.roots[i]->keep) world_.keep_across_loads(*roots[i]);
    return created_.size();
  }

 private:
  void resolve_node(const NodeSpec& node, std::vector<SceneError>& errors) {
    for (const auto& c : node.components)
      for (const auto& f : c.fields)
        for (const auto& path : f.refs) {
          if (path.empty() || targets_.contains(path)) continue;
          RefTarget t{find_spec(data_, path), nullptr};
          if (!t.spec) t.existing = world_.find_path(path);
          if (!t.spec && !t.existing)
            errors.push_back({f.file, f.object,
                              "dangling reference " + c.type->name + "." + f.field->name +
                                  " -> \"" + path + "\""});
          else
            targets_.emplace(path, t);
        }
    for (const auto& child : node.children) resolve_node(*child, errors);
  }

  Object& create(const NodeSpec& spec, Object* parent) {
    Object& o = world_.create(spec.name, parent);
    created_[&spec] = &o;
    if (spec.tag) o.set_tag(*spec.tag);
    o.set_active(spec.active.value_or(true));
    Transform& t = o.transform();
    if (spec.position) t.set_local_position(*spec.position);
    if (spec.euler) t.set_local_euler_angles(*spec.euler);
    if (spec.scale) t.set_local_scale(*spec.scale);
    for (const auto& c : spec.components) {
      Component& component = o.add(c.type->create());
      if (c.enabled) component.set_enabled(*c.enabled);
      for (const auto& f : c.fields) {
        if (f.is_ref)
          pending_refs_.emplace_back(&f, &component);
        else if (!f.field->set(component, f.value))
          log::warning(f.file + ": " + f.object + ": " + c.type->name + "." + f.field->name +
                       " did not take its value");
      }
    }
    for (const auto& child : spec.children) create(*child, &o);
    return o;
  }

  Object* target(const std::string& path) const {
    if (path.empty()) return nullptr;
    const RefTarget& t = targets_.at(path);
    return t.spec ? created_.at(t.spec) : t.existing;
  }

  void set_refs(const FieldSpec& f, Component& component) {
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
  std::unordered_map<std::string, RefTarget> targets_;
  std::unordered_map<const NodeSpec*, Object*> created_;
  std::vector<std::pair<const FieldSpec*, Component*>> pending_refs_;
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
  return errors.size() == before ? data : nullptr;
}

SceneLoadResult build_scene(World& world, const SceneData& data) {
  SceneLoadResult result;
  Builder builder(world, data);
  builder.resolve(result.errors);
  if (result.ok()) result.objects = builder.build();
  return result;
}

SceneLoadResult load_scene_file(World& world, const fs::path& file) {
  SceneLoadResult result;
  auto data = read_scene_file(file, result.errors);
  return data ? build_scene(world, *data) : result;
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

Scenes::Scenes(World& world) : world_(world), content_dir_(RUSHLINE_CONTENT_DIR) {}

fs::path Scenes::scene_file(int index) const {
  const char* name = file_name(index);
  return name ? content_dir_ / "scenes" / name : fs::path{};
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
  last_errors_.clear();
  if (!file_name(index)) {
    last_errors_.push_back({"scene " + std::to_string(index), "", "no scene with that build index"});
    return nullptr;
  }
  return read_scene_file(scene_file(index), last_errors_);
}

bool Scenes::replace(int index, const SceneData& data) {
  world_.clear_scene();
  SceneLoadResult result = build_scene(world_, data);
  if (!result.ok()) {
    last_errors_ = std::move(result.errors);
    loaded_index_ = -1;
    fail(index);
    return false;
  }
  loaded_index_ = index;
  world_.report("scene " + std::to_string(index) + " loaded");
  return true;
}

void Scenes::fail(int index) {
  for (const auto& e : last_errors_) log::warning(e.text());
  world_.report("scene " + std::to_string(index) + " failed to load: " +
                (last_errors_.empty() ? std::string("unknown error") : last_errors_.front().text()));
}

bool Scenes::open(int index) {
  auto data = read(index);
  if (!data) {
    fail(index);
    return false;
  }
  return replace(index, *data);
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
    fail(p.operation->index_);
    p.operation->failed_ = true;
  } else {
    p.operation->failed_ = !replace(p.operation->index_, *p.data);
  }
  p.operation->progress_ = 1;
  p.operation->done_ = true;
  pending_.reset();
}

}  // namespace platform
