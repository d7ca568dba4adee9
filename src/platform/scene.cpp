// The read form of a scene: its errors, and its tree of objects by path.
#include "platform/scene_impl.h"

namespace platform {

std::string SceneError::text() const {
  std::string out = file;
  if (!object.empty()) out += ": " + object;
  return out + ": " + reason;
}

namespace scene_detail {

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

namespace {

void index_nodes(SceneData& data, std::vector<std::unique_ptr<NodeData>>& nodes) {
  for (auto& node : nodes) {
    node->slot = data.node_count++;
    data.by_path.emplace(node->path, node.get());
    index_nodes(data, node->children);
  }
}

void link_refs(const SceneData& data, std::vector<std::unique_ptr<NodeData>>& nodes) {
  for (auto& node : nodes) {
    for (auto& c : node->components)
      for (auto& f : c.fields) {
        f.ref_nodes.assign(f.refs.size(), nullptr);
        for (std::size_t i = 0; i < f.refs.size(); ++i)
          if (const auto at = data.by_path.find(f.refs[i]); at != data.by_path.end())
            f.ref_nodes[i] = at->second;
      }
    link_refs(data, node->children);
  }
}

}  // namespace

void index_paths(SceneData& data) {
  index_nodes(data, data.roots);
  link_refs(data, data.roots);
}

}  // namespace scene_detail

}  // namespace platform
