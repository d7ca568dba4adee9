#pragma once
// The world's built-in shapes, roads and ground grain as vertex data (world_draw.cpp uploads
// them): unit shapes centred on the origin (the plane 10 x 10), a road's ribbon in world space.

#include <vector>

#include "player/models.h"
#include "player/view.h"

namespace platform {
class Mesh;
}

namespace player {

std::vector<ModelVertex> box_mesh();
std::vector<ModelVertex> sphere_mesh();
std::vector<ModelVertex> cylinder_mesh();
std::vector<ModelVertex> plane_mesh();
// A Mesh component's triangles, each with its face's normal.
std::vector<ModelVertex> triangle_mesh(const platform::Mesh& mesh);
// An asphalt ribbon through the road's points with its centre dashes, edge lines and kerbs.
std::vector<ModelVertex> road_mesh(const Road& road);

// Value noise tiling over kGrainSize texels a side (RGBA): broad blotches in red, fine grain in
// green, for the ground's pattern.
inline constexpr int kGrainSize = 256;
std::vector<unsigned char> grain_texels();

}  // namespace player
