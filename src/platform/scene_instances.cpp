// Instances: an object made from a template file or from an object under "/Templates", its own
// values and children laid over the template's.
#include <iterator>

#include "platform/scene_impl.h"

namespace platform {

namespace scene_detail {

// "instance": a template file (relative to this file) or an object path under "/Templates".
void Reader::read_instance(JsonValue value, NodeData& node, const std::string& file) {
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
  auto [cached, first] = templates_.try_emplace(target->first.native());
  if (first) {
    chain_.push_back(target->first);
    cached->second = read_template_file(target->first, target->second);
    chain_.pop_back();
  }
  node.template_root = cached->second.get();
  if (node.template_root) node.template_path = target->second;
}

// A template file is a scene file of exactly one object and no includes; null when bad.
std::unique_ptr<NodeData> Reader::read_template_file(const fs::path& path,
                                                     const std::string& name) {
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
void Reader::expand(NodeData& node) {
  if (node.expanded) return;
  node.expanding = true;
  for (auto& child : node.children) expand(*child);
  if (NodeData* source = template_of(node)) make_instance(node, *source);
  node.expanding = false;
  node.expanded = true;
}

// The made template of an instance; null (an error told) when there is none.
NodeData* Reader::template_of(NodeData& node) {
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

void Reader::make_instance(NodeData& node, const NodeData& source) {
  const auto depth = static_cast<int>(std::count(node.path.begin(), node.path.end(), '/')) - 1;
  NodeData made = copy(source, node.path, depth, *node.instance_file);
  made.name = std::move(node.name);
  made.keep = node.keep;
  merge(made, std::move(node));
  node = std::move(made);
}

// A copy of a made template under `path`; its overrides yield to those of the instance.
NodeData Reader::copy(const NodeData& from, std::string path, int depth, const std::string& file) {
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
void Reader::merge(NodeData& into, NodeData&& from) {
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

}  // namespace scene_detail

}  // namespace platform
