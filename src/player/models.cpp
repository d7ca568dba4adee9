/*
 * Loads glTF models into one flat triangle list each, in the game's axes, and poses their parts. A
 * lookup by name loads the file on first use and keeps the outcome, failures included. Loading
 * walks the node tree, and a node whose mesh yields triangles becomes a part: a range of the
 * vertex list with a matrix and motion settings. Matrices are combined in glTF's axes down the
 * tree and mirrored only when stored, while vertices are mirrored as they are copied. A part's
 * winding is settled once all its vertices are in.
 */
#include "player/models.h"

#include <cstring>
#include <map>
#include <numeric>

#include "platform/log.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace player {

namespace {

using platform::Quat;
using platform::Vec3;

// The mirror between glTF's axes and the game's: X flipped.
Vec3 mirrored(Vec3 v) {
  return {-v.x, v.y, v.z};
}

Mat4 node_matrix(const tinygltf::Node& node) {
  // A full matrix wins over separate translation, rotation and scale. Both layouts run column by
  // column, so it copies straight. Without one, a property of unexpected length keeps its default.
  if (node.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(node.matrix[i]);
    return m;
  }
  Vec3 t, s = Vec3::one();
  Quat r;
  if (node.translation.size() == 3)
    t = {static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
         static_cast<float>(node.translation[2])};
  if (node.scale.size() == 3)
    s = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
         static_cast<float>(node.scale[2])};
  if (node.rotation.size() == 4)
    r = {static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
         static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])};
  // glTF's quaternion turns right-handed; Quat's operator* applies it as written.
  return Mat4::translation(t) * Mat4::rotation(r) * Mat4::scaling(s);
}

// The same matrix seen in the game's axes (mirror, matrix, mirror).
Mat4 in_game_axes(const Mat4& m) {
  Mat4 out = m;
  // Two mirrors cancel in the first element, so only entries with exactly one index at X change
  // sign: an X offset of 2 (column 3, row 0) becomes -2, while an X scale stays.
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      if ((c == 0) != (row == 0)) out.m[c * 4 + row] = -m.m[c * 4 + row];
  return out;
}

// Floats of a VEC3 float accessor, or empty.
std::vector<Vec3> read_vec3(const tinygltf::Model& file, int index) {
  std::vector<Vec3> out;
  if (index < 0 || static_cast<std::size_t>(index) >= file.accessors.size()) return out;
  const tinygltf::Accessor& a = file.accessors[index];
  if (a.type != TINYGLTF_TYPE_VEC3 || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
      a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= file.bufferViews.size())
    return out;
  const tinygltf::BufferView& view = file.bufferViews[a.bufferView];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= file.buffers.size()) return out;
  const auto& data = file.buffers[view.buffer].data;
  const std::size_t stride = view.byteStride ? view.byteStride : 3 * sizeof(float);
  const std::size_t start = view.byteOffset + a.byteOffset;
  // The zero test comes first because count - 1 would wrap. The last vector needs only its own 12
  // bytes, not a whole stride: 3 packed vectors need 24 + 12 = 36.
  if (a.count == 0 || start + (a.count - 1) * stride + 3 * sizeof(float) > data.size()) return out;
  out.resize(a.count);
  for (std::size_t i = 0; i < a.count; ++i) std::memcpy(&out[i], &data[start + i * stride], 12);
  return out;
}

// Vertex indices of a primitive: its index accessor, or 0..n-1 without one.
std::vector<std::uint32_t> read_indices(const tinygltf::Model& file, int index, std::size_t n) {
  std::vector<std::uint32_t> out;
  if (index < 0) {
    for (std::uint32_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  if (static_cast<std::size_t>(index) >= file.accessors.size()) return out;
  const tinygltf::Accessor& a = file.accessors[index];
  if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= file.bufferViews.size())
    return out;
  const tinygltf::BufferView& view = file.bufferViews[a.bufferView];
  const auto& data = file.buffers.at(view.buffer).data;
  const std::size_t size = tinygltf::GetComponentSizeInBytes(a.componentType);
  const std::size_t start = view.byteOffset + a.byteOffset;
  if (size == 0 || size > 4 || start + a.count * size > data.size()) return out;
  for (std::size_t i = 0; i < a.count; ++i) {
    // Zeroed first, as one- and two-byte indices fill only the low bytes.
    std::uint32_t v = 0;
    std::memcpy(&v, &data[start + i * size], size);  // little-endian, as glTF stores them
    // One index out of range empties the whole list, so triangles can index the positions without
    // checking again.
    if (v >= n) return {};
    out.push_back(v);
  }
  return out;
}

void read_motion(const tinygltf::Value& extras, ModelPart& part) {
  if (!extras.IsObject()) return;
  if (extras.Has("spin") && extras.Get("spin").IsString()) {
    const std::string axis = extras.Get("spin").Get<std::string>();
    part.spin = axis == "x" ? 0 : axis == "y" ? 1 : axis == "z" ? 2 : -1;
  }
  part.steer =
      extras.Has("steer") && extras.Get("steer").IsBool() && extras.Get("steer").Get<bool>();
  part.lean = extras.Has("lean") && extras.Get("lean").IsBool() && extras.Get("lean").Get<bool>();
}

class Reader {
 public:
  Reader(const tinygltf::Model& file, Model& out) : file_(file), out_(out) {}

  void node(int index, const Mat4& parent, int depth) {
    // The depth limit ends the walk when a node is listed below itself.
    if (index < 0 || static_cast<std::size_t>(index) >= file_.nodes.size() || depth > 32) return;
    const tinygltf::Node& n = file_.nodes[index];
    const Mat4 place = parent * node_matrix(n);
    if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < file_.meshes.size()) {
      ModelPart part;
      part.name = n.name;
      part.place = in_game_axes(place);
      read_motion(n.extras, part);
      part.first = out_.vertices.size();
      for (const auto& primitive : file_.meshes[n.mesh].primitives) triangles(primitive);
      part.count = out_.vertices.size() - part.first;
      // Judged over all primitives together, since a closed surface may be split between them by
      // material.
      part.closed = wind_outward(out_.vertices, part.first, part.count);
      if (part.count) out_.parts.push_back(std::move(part));
    }
    for (int child : n.children) node(child, place, depth + 1);
  }

 private:
  void triangles(const tinygltf::Primitive& p) {
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return;
    const auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) return;
    const std::vector<Vec3> positions = read_vec3(file_, pos->second);
    const auto nor = p.attributes.find("NORMAL");
    const std::vector<Vec3> normals =
        nor == p.attributes.end() ? std::vector<Vec3>{} : read_vec3(file_, nor->second);
    const std::vector<std::uint32_t> indices = read_indices(file_, p.indices, positions.size());
    float rgb[3] = {1, 1, 1};
    float paint = 1;
    if (p.material >= 0 && static_cast<std::size_t>(p.material) < file_.materials.size()) {
      const tinygltf::Material& m = file_.materials[p.material];
      const auto& c = m.pbrMetallicRoughness.baseColorFactor;
      for (int i = 0; i < 3 && i < static_cast<int>(c.size()); ++i)
        rgb[i] = static_cast<float>(c[i]);
      // Paint stays 1 without a material; with one, it depends on the name alone.
      paint = m.name == "paint" ? 1.0f : 0.0f;
    }
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
      const Vec3 a = positions[indices[i]], b = positions[indices[i + 1]],
                 c = positions[indices[i + 2]];
      // Stands in when the file's normals are missing or do not match the positions in number. It
      // is worked out from the file's own axes and corner order, then mirrored like a stored
      // normal.
      const Vec3 face = cross(b - a, c - a).normalized();
      // Corners are copied, not shared, so every three vertices in a row are one triangle, which
      // wind_outward counts on.
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t v = indices[i + k];
        const Vec3 at = mirrored(positions[v]);
        const Vec3 n = mirrored(normals.size() == positions.size() ? normals[v] : face);
        out_.vertices.push_back({at.x, at.y, at.z, n.x, n.y, n.z, rgb[0], rgb[1], rgb[2], paint});
      }
    }
  }

  const tinygltf::Model& file_;
  Model& out_;
};

// Position alone is compared, and exactly, so corners with different normals or colours still meet
// at an edge.
struct Corner {
  float x, y, z;
  auto operator<=>(const Corner&) const = default;
};

Corner corner(const ModelVertex& v) {
  return {v.x, v.y, v.z};
}

// Follows the links to the triangle that links to itself, which stands for the whole piece, and
// shortens the path on the way.
std::size_t piece_of(std::vector<std::size_t>& joined, std::size_t t) {
  while (joined[t] != t) t = joined[t] = joined[joined[t]];
  return t;
}

}  // namespace

// Returns true only for a closed surface, after turning its inward-facing pieces round. Each false
// return comes before the swaps, so an open part keeps its vertices as they were.
bool wind_outward(std::vector<ModelVertex>& vertices, std::size_t first, std::size_t count) {
  const std::size_t triangles = count / 3;
  if (triangles == 0) return false;
  const auto at = [&](std::size_t t, int k) -> ModelVertex& {
    return vertices[first + 3 * t + static_cast<std::size_t>(k)];
  };
  // The triangles that run along each edge, by its direction.
  std::map<std::pair<Corner, Corner>, std::vector<std::size_t>> runs;
  for (std::size_t t = 0; t < triangles; ++t)
    for (int k = 0; k < 3; ++k)
      if (const Corner a = corner(at(t, k)), b = corner(at(t, (k + 1) % 3)); a != b)
        runs[{a, b}].push_back(t);
  // Triangles that share an edge are one piece, wound alike.
  std::vector<std::size_t> joined(triangles);
  std::iota(joined.begin(), joined.end(), std::size_t{0});
  // In a closed, evenly wound surface each edge is run as often one way as the other. A cube of 12
  // triangles has 18 edges and 36 runs, each with one opposite; a lone triangle has none and
  // fails.
  for (const auto& [edge, along] : runs) {
    const auto back = runs.find({edge.second, edge.first});
    if (back == runs.end() || back->second.size() != along.size()) return false;
    for (std::size_t t : along) joined[piece_of(joined, t)] = piece_of(joined, back->second[0]);
  }
  // A piece faces outward when its fronts enclose a positive volume.
  std::vector<double> volume(triangles, 0.0);
  for (std::size_t t = 0; t < triangles; ++t) {
    const Vec3 a{at(t, 0).x, at(t, 0).y, at(t, 0).z}, b{at(t, 1).x, at(t, 1).y, at(t, 1).z},
        c{at(t, 2).x, at(t, 2).y, at(t, 2).z};
    // Six times the signed volume of the tetrahedron to the origin; over a closed piece the choice
    // of origin cancels out. Corners at 1 on the X, Y and Z axes, in that order, give 1, and with
    // two swapped -1.
    volume[piece_of(joined, t)] += dot(a, cross(b, c));
  }
  // Whole vertices are swapped, so normals and colours travel along and only the winding changes.
  for (std::size_t t = 0; t < triangles; ++t)
    if (volume[piece_of(joined, t)] < 0) std::swap(at(t, 1), at(t, 2));
  return true;
}

std::optional<Model> load_model(const std::filesystem::path& file, std::string& error) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model gltf;
  std::string warning;
  const bool binary = file.extension() == ".glb";
  const bool ok = binary ? loader.LoadBinaryFromFile(&gltf, &error, &warning, file.string())
                         : loader.LoadASCIIFromFile(&gltf, &error, &warning, file.string());
  if (!ok) {
    if (error.empty()) error = "cannot read " + file.string();
    return std::nullopt;
  }
  Model model;
  Reader reader(gltf, model);
  // A file that names no default scene falls back to its first; one with no scenes ends in the
  // error below.
  const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
  if (static_cast<std::size_t>(scene) < gltf.scenes.size())
    for (int n : gltf.scenes[scene].nodes) reader.node(n, Mat4::identity(), 0);
  if (model.vertices.empty()) {
    error = file.string() + ": no triangles";
    return std::nullopt;
  }
  return model;
}

const Model* ModelLibrary::get(std::string_view name) {
  auto it = models_.find(name);
  // A failed load is stored as an empty entry, so a bad name is tried and warned about once.
  if (it == models_.end()) {
    std::string error;
    std::optional<Model> model;
    // A name is a plain word: it never leaves the models folder.
    const bool plain = !name.empty() && name.find_first_of("/\\.") == std::string_view::npos;
    if (plain) model = load_model(folder_ / (std::string(name) + ".gltf"), error);
    if (!model)
      platform::log::warning("model '" + std::string(name) +
                             "': " + (plain ? error : std::string("not a plain model name")) +
                             "; its shape is drawn instead");
    it = models_.emplace(std::string(name), std::move(model)).first;
  }
  return it->second ? &*it->second : nullptr;
}

Mat4 part_pose(const ModelPart& part, float spin, const PartMotion& motion) {
  Vec3 turn;  // degrees about X, Y, Z, applied Z, X, Y
  // The spin is assigned before steer and lean are added, or it would wipe them out on a shared
  // axis. A spin of pi about X becomes 180 degrees.
  if (part.spin >= 0) turn[part.spin] = spin * platform::kRadToDeg;
  if (part.steer) turn.y += motion.steer;
  if (part.lean) turn.z -= motion.lean;
  if (turn == Vec3{}) return part.place;
  // The turn is applied before the placement, so the part turns about its own origin.
  return part.place * Mat4::rotation(Quat::euler(turn));
}

}  // namespace player
