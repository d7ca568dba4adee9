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

// Every node of the finished tree by its path, so that resolving references is one lookup each
// however many siblings an object has.
void index_paths(std::unordered_map<std::string, NodeData*>& by_path,
                 std::vector<std::unique_ptr<NodeData>>& nodes) {
  for (auto& node : nodes) {
    by_path.emplace(node->path, node.get());
    index_paths(by_path, node->children);
  }
}

}  // namespace scene_detail

}  // namespace platform
