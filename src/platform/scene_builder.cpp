// Building read scene data into the world: references resolved, operations checked, then
// every object created in one batch.
#include "platform/log.h"
#include "platform/pool.h"
#include "platform/scene_impl.h"
#include "platform/ui.h"

namespace platform {

namespace {

// Turns a read scene into world objects in two passes. resolve looks up every reference, then
// every operation, and gathers errors while creating nothing; build creates the objects and relies
// on resolve having finished without errors. Between them they share existing_, which resolve
// fills with objects found in the world. During build, made_ maps node slots to new objects, while
// reference fields and pools are queued until the whole tree exists.
class Builder {
 public:
  // Slots index made_ directly, so every node's slot must be below node_count. The scene data is
  // held by reference and must outlive the builder.
  Builder(World& world, const SceneData& data, SceneOrigins* origins)
      : world_(world), data_(data), origins_(origins), made_(data.node_count, nullptr) {}

  // Every reference must name an object of the scene or one already in the world, and every
  // operation a field names must be one its receiver has.
  void resolve(std::vector<SceneError>& errors) {
    for (const auto& root : data_.roots) resolve_node(*root, errors);
    // Operations wait for a clean reference pass because check_operations reads existing_ with
    // at(), which throws for a path that was not found.
    if (errors.empty())
      for (const auto& root : data_.roots) check_operations(*root, errors);
  }

  std::size_t build() {
    // Stays open until build returns, so setting references and filling pools happen inside the
    // batch too.
    World::Batch batch(world_);
    std::vector<Object*> roots;
    for (const auto& root : data_.roots) roots.push_back(&create(*root, nullptr));
    // A field may name an object that comes later in the tree, so references are set only after
    // every root has been created.
    for (auto& [field, component] : pending_refs_) set_refs(*field, *component);
    for (Pool* pool : pools_) world_.fill_pool(*pool);
    // roots[i] was made from data_.roots[i]; the keep flag is read on roots alone.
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
          // Nothing to look up for a null, a node of this scene, or a path found earlier.
          // ref_nodes must run parallel to refs.
          if (path.empty() || f.ref_nodes[i] || existing_.contains(path)) continue;
          if (Object* existing = world_.find_path(path)) {
            // The key is a view of the path inside the scene data, not a copy.
            existing_.emplace(path, existing);
            continue;
          }
          // An override may have written this entry from another file than the component's.
          const std::string& file =
              i < f.ref_files.size() && f.ref_files[i] ? *f.ref_files[i] : written_in(c, f);
          errors.push_back({file, node.path,
                            "dangling reference " + c.type->name + "." + f.field->name + " -> \"" +
                                path + "\""});
        }
    for (const auto& child : node.children) resolve_node(*child, errors);
  }

  // Null means the scene does not set the field.
  static const FieldData* given(const ComponentData& c, std::string_view field) {
    for (const auto& f : c.fields)
      if (f.field->name == field) return &f;
    return nullptr;
  }

  // The operation of that name on the receiver's components, with their class names.
  template <class Node>
  static const OpInfo* operation_on(const Node& receiver, std::string_view name) {
    // A scene node has no object yet, so its component types are searched in order and the first
    // match wins; an existing object is asked directly.
    if constexpr (std::is_same_v<Node, NodeData>) {
      for (const auto& c : receiver.components)
        if (const OpInfo* op = c.type->op(name)) return op;
    } else {
      return receiver.operation(name);
    }
    return nullptr;
  }

  // For the error text: components Door and Lamp that both have operations give "Door, Lamp"; with
  // none, the node's path stands in.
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
        // With the receiver field unset, empty or null, the operation is sought on the node
        // itself. Only the first entry of a list counts.
        const bool aimed = receiver && !receiver->refs.empty() && !receiver->refs.front().empty();
        const NodeData* in_scene = aimed ? receiver->ref_nodes.front() : &node;
        // A receiver that is named but has no scene node was found in the world by resolve_node,
        // so at() succeeds.
        const Object* existing = in_scene ? nullptr : existing_.at(receiver->refs.front());
        const OpInfo* op =
            in_scene ? operation_on(*in_scene, *name) : operation_on(*existing, *name);
        if (!op) {
          errors.push_back({written_in(c, f), node.path,
                            "no operation " + *name + " on " +
                                (in_scene ? owners(*in_scene) : existing->operation_owners())});
          continue;
        }
        const FieldData* argument =
            f.field->argument.empty() ? nullptr : given(c, f.field->argument);
        const std::string* text = argument ? argument->value.as<std::string>() : nullptr;
        // An argument that is unset or not text is checked as an empty Value.
        const Value value = text ? parse_argument(*text) : Value{};
        // An empty problem means the argument fits. The error names the file that wrote the
        // argument, or the operation's when no argument is set.
        if (const std::string problem = op->argument_problem(value); !problem.empty())
          errors.push_back({written_in(c, argument ? *argument : f), node.path,
                            "operation " + *name + " " + problem});
      }
    for (const auto& child : node.children) check_operations(*child, errors);
  }

  Object& create(const NodeData& node, Object* parent) {
    Object& o = world_.create(node.name, parent);
    ++created_;
    // Recorded before the children are created; target later finds the object here by slot.
    made_[node.slot] = &o;
    if (node.tag) o.set_tag(*node.tag);
    // Active unless the scene says otherwise; an unset tag or transform value is simply not
    // applied.
    o.set_active(node.active.value_or(true));
    Transform& t = o.transform();
    if (node.position) t.set_local_position(*node.position);
    if (node.euler) t.set_local_euler_angles(*node.euler);
    if (node.scale) t.set_local_scale(*node.scale);
    for (const auto& c : node.components) {
      Component& component = o.add(c.type->create());
      if (component.is<Pool>()) pools_.push_back(static_cast<Pool*>(&component));
      for (auto make : c.type->services) make(world_);
      if (origins_) origins_->emplace(&component, *c.file);
      if (c.enabled) component.set_enabled(*c.enabled);
      for (const auto& f : c.fields) {
        // References are queued as pointers into the scene data. A plain value that is refused
        // only logs a warning, and the build goes on.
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

  // The object entry `i` of a reference field names; null for null.
  Object* target(const FieldData& f, std::size_t i) const {
    // A path without a scene node must be in existing_, which holds after a clean resolve.
    if (f.refs[i].empty()) return nullptr;
    return f.ref_nodes[i] ? made_[f.ref_nodes[i]->slot] : existing_.at(f.refs[i]);
  }

  void set_refs(const FieldData& f, Component& component) {
    Value value;
    if (f.field->kind == Kind::object) {
      value = ObjRef(target(f, 0));
    } else {
      // Nulls keep their place: refs "/A", "", "/B" become three entries with the middle one null.
      ValueList list;
      list.reserve(f.refs.size());
      for (std::size_t i = 0; i < f.refs.size(); ++i) list.emplace_back(ObjRef(target(f, i)));
      value = std::move(list);
    }
    f.field->set(component, value);
  }

  World& world_;
  const SceneData& data_;
  SceneOrigins* origins_;
  // The object made from each node, by its slot; filled in as they are created.
  std::vector<Object*> made_;
  // Objects already in the world (kept across loads) that references name, by path.
  std::unordered_map<std::string_view, Object*> existing_;
  // Counts objects, children included, but not components.
  std::size_t created_ = 0;
  std::vector<std::pair<const FieldData*, Component*>> pending_refs_;
  std::vector<Pool*> pools_;  // filled once the references are set
};

}  // namespace

// Any resolve error skips the build, and the result then carries the errors.
SceneLoadResult build_scene(World& world, const SceneData& data, SceneOrigins* origins) {
  SceneLoadResult result;
  Builder builder(world, data, origins);
  builder.resolve(result.errors);
  if (result.ok()) result.objects = builder.build();
  return result;
}

// When reading yields no data, the reader's errors are returned; otherwise the result comes from
// build_scene.
SceneLoadResult load_scene_file(World& world, const fs::path& file, SceneOrigins* origins) {
  SceneLoadResult result;
  auto data = read_scene_file(file, result.errors);
  return data ? build_scene(world, *data, origins) : result;
}

// Passes no origins, so the caller gets no record of which file each component came from.
SceneLoadResult load_scene_text(World& world, std::string_view text, const std::string& name) {
  SceneLoadResult result;
  auto data = read_scene_text(text, name, result.errors);
  return data ? build_scene(world, *data) : result;
}

}  // namespace platform
