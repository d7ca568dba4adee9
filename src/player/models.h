#pragma once
// Models: the vehicles and props drawn in place of their shapes, read from glTF 2.0 files in
// content/models/ (tinygltf). A model is a list of parts, one a node of the file: its
// triangles in the part's own axes, its place in the model, and how it moves (a node's extras:
// "spin" about an axis with the wheels' roll, "steer" with the front wheels, "lean" with the
// rider). A primitive in the material "paint" takes the renderer's colour; others keep the
// colour their material gives. glTF's axes are right-handed with +X to the left; the game's
// +X is right, so X is mirrored as a file is read.
//
// Only the window player reads models: headless runs never touch these files.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/view.h"

namespace player {

struct ModelVertex {
  float x, y, z;
  float nx, ny, nz;
  float r, g, b;
  float paint;  // 1: takes the renderer's colour; 0: keeps r, g, b
};

struct ModelPart {
  std::string name;
  Mat4 place;     // the part's axes in the model's
  int spin = -1;  // axis rolled with the wheels (0 x, 1 y, 2 z), or -1
  bool steer = false, lean = false;
  std::size_t first = 0, count = 0;  // its vertices in Model::vertices
  bool closed = false;               // see wind_outward: drawn from the front only
};

struct Model {
  std::vector<ModelVertex> vertices;  // triangles
  std::vector<ModelPart> parts;
};

// Turns the triangles of `count` vertices from `first` to face outward and returns true when
// they make closed surfaces: every edge shared by two triangles that run along it in turn, as
// the faces of a solid do. Such triangles need drawing from the front only, since their backs
// are hidden behind their fronts; open or unevenly wound ones (a flag, a flat sign) are drawn
// from both sides and left as they are. Facing outward, a triangle a, b, c has the side that
// (b - a) x (c - a) points to as its front.
bool wind_outward(std::vector<ModelVertex>& vertices, std::size_t first, std::size_t count);

// Reads a glTF 2.0 file (.gltf with its buffers, or .glb). Nothing, with `error` set, when it
// cannot be read or holds no triangles.
std::optional<Model> load_model(const std::filesystem::path& file, std::string& error);

// Models by name from a folder, each read once; a model that cannot be read is told once and
// its renderers fall back to their shape.
class ModelLibrary {
 public:
  explicit ModelLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const Model* get(std::string_view name);

 private:
  std::filesystem::path folder_;
  std::map<std::string, std::optional<Model>, std::less<>> models_;
};

// Where a part sits in the model this frame: its place turned by the wheels' roll (`spin`,
// radians), the steering and the lean (degrees).
Mat4 part_pose(const ModelPart& part, float spin, const PartMotion& motion);

}  // namespace player
