/*
 * Builds a Detour navigation mesh from the static colliders of a world and steers agents over it.
 * An agent being enabled starts the work: collider triangles are gathered, cut down to the ground
 * reachable from the agents, and hashed into a signature, and only a changed signature leads to a
 * new mesh. That mesh comes from a baked file whose fingerprint matches the geometry and settings,
 * or else is built tile by tile with Recast. Each frame an agent plans a path if its destination
 * asks for one, turns toward the next corner and slides along the mesh surface, remembering the
 * polygon it stands on.
 */
#include "platform/vehicles/navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/files.h"
#include "platform/physics.h"

namespace platform {

// ---- geometry ----

void NavGeometry::add_triangle(Vec3 a, Vec3 b, Vec3 c) {
  // Taken before the vertices go in, so it is the index of the first new one. Triangles share no
  // vertices: each call adds three.
  const int base = static_cast<int>(vertices.size() / 3);
  for (Vec3 v : {a, b, c}) vertices.insert(vertices.end(), {v.x, v.y, v.z});
  triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

void NavGeometry::add_box(Vec3 centre, Quat rotation, Vec3 half) {
  // Each face as two triangles wound so that their normal points out of the box (Recast takes
  // an upward normal as walkable ground).
  static constexpr int kFaces[6][4][3] = {
      {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
      {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
      {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
      {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
  };
  // The table's winding holds for positive half sizes only. A negative one mirrors the box, so
  // each face is checked and turned if needed.
  for (const auto& face : kFaces) {
    Vec3 c[4];
    for (int i = 0; i < 4; ++i)
      c[i] =
          centre + rotation * Vec3{face[i][0] * half.x, face[i][1] * half.y, face[i][2] * half.z};
    // From the box centre to the middle of the face. With half sizes of 1 the first face has edges
    // (0,2,0) and (0,2,2), whose cross product (4,0,0) agrees with (1,0,0); with half.x at -1 the
    // offset is (-1,0,0), the dot product is -4 and the face is flipped. A box flat along the
    // face's axis gives 0 and keeps the table's winding.
    const Vec3 out = (c[0] + c[2]) * 0.5f - centre;
    const bool flip = dot(cross(c[1] - c[0], c[2] - c[0]), out) < 0;
    if (flip) {
      add_triangle(c[0], c[2], c[1]);
      add_triangle(c[0], c[3], c[2]);
    } else {
      add_triangle(c[0], c[1], c[2]);
      add_triangle(c[0], c[2], c[3]);
    }
  }
}

namespace {

// One static collider's share of the gathered triangles, with its footprint on the ground.
struct Piece {
  // The collider's id, which gather mixes into the signature.
  std::uint64_t id;
  // A half-open range of triangle numbers, not of positions in the index array: triangle t has its
  // indices at t * 3.
  std::size_t first_triangle, end_triangle;
  float min_x, min_z, max_x, max_z;

  // Height plays no part, so a point above or below the piece counts as well.
  bool under(Vec3 p) const { return p.x >= min_x && p.x <= max_x && p.z >= min_z && p.z <= max_z; }
  // Compares bounding rectangles on the ground, one widened by the gap. With a gap of 1, a piece
  // ending at x = 10 touches one starting at 10.8 but not one starting at 11.5.
  bool touches(const Piece& o, float gap) const {
    return min_x - gap <= o.max_x && o.min_x - gap <= max_x && min_z - gap <= o.max_z &&
           o.min_z - gap <= max_z;
  }
};

// Adds the collider's shape in world space. Spheres and capsules are stood in for by boxes around
// them, and a collider of a kind not tested for here adds nothing.
void add_collider(const Object& o, const Collider& col, NavGeometry& g) {
  const Transform& t = o.transform();
  const Vec3 s = t.lossy_scale();
  const Vec3 centre = t.transform_point(col.center);
  if (const auto* box = dynamic_cast<const BoxCollider*>(&col)) {
    g.add_box(centre, t.rotation(), scale(box->size, s) * 0.5f);
  } else if (dynamic_cast<const MeshCollider*>(&col)) {
    // The triangles come from the Mesh on the same object; without one the collider adds none.
    const Mesh* m = o.get<Mesh>();
    if (!m) return;
    const auto& v = m->vertices;
    const auto& tri = m->triangles;
    auto ok = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < v.size(); };
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
      // An index outside the vertex list drops its triangle alone, and the loop bound drops an
      // incomplete one at the end of the list.
      if (!ok(tri[i]) || !ok(tri[i + 1]) || !ok(tri[i + 2])) continue;
      Vec3 a = t.transform_point(v[tri[i]]), b = t.transform_point(v[tri[i + 1]]),
           d = t.transform_point(v[tri[i + 2]]);
      // Ground meshes are taken from either side: the face toward the sky is the walkable one.
      if (cross(b - a, d - a).y < 0) std::swap(b, d);
      g.add_triangle(a, b, d);
    }
  } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&col)) {
    // The largest axis scale is used for all three axes, so the box encloses the sphere under
    // uneven scaling.
    const float r = sphere->radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    g.add_box(centre, t.rotation(), {r, r, r});
  } else if (const auto* cap = dynamic_cast<const CapsuleCollider*>(&col)) {
    Vec3 half{cap->radius, cap->radius, cap->radius};
    // The direction picks the long axis and is clamped because it is used as an index. A radius of
    // 0.5, a height of 2 and direction 1 give half sizes (0.5, 1, 0.5).
    half[std::clamp(cap->direction, 0, 2)] = cap->height * 0.5f;
    g.add_box(centre, t.rotation(), scale(half, s));
  }
}

// Walks the hierarchy depth first and records one piece for each collider it accepts. The order of
// the walk fixes the order of the pieces, and through it the signature and the fingerprint.
void gather_object(const Object& o, NavGeometry& g, std::vector<Piece>& pieces) {
  // Returning here leaves out the children too.
  if (!o.active_in_hierarchy()) return;
  for (const auto& c : o.components()) {
    const auto* col = dynamic_cast<const Collider*>(c.get());
    if (!col || !col->enabled() || col->is_trigger()) continue;
    // A body on any ancestor moves this collider as well, so the search climbs to the root.
    bool on_body = false;
    for (const Object* up = &o; up && !on_body; up = up->parent())
      on_body = up->get<RigidBody>() != nullptr;
    if (on_body) continue;  // things that move are not ground
    // Both counts are taken before add_collider, so whatever it appends belongs to this piece.
    const std::size_t first = g.triangles.size() / 3;
    const std::size_t first_vertex = g.vertices.size() / 3;
    add_collider(o, *col, g);
    Piece piece{col->id(), first, g.triangles.size() / 3, 0, 0, 0, 0};
    // A collider that added no triangles keeps these inverted bounds, so it lies under no point
    // and touches no piece.
    piece.min_x = piece.min_z = std::numeric_limits<float>::infinity();
    piece.max_x = piece.max_z = -std::numeric_limits<float>::infinity();
    for (std::size_t v = first_vertex * 3; v < g.vertices.size(); v += 3) {
      piece.min_x = std::min(piece.min_x, g.vertices[v]);
      piece.max_x = std::max(piece.max_x, g.vertices[v]);
      piece.min_z = std::min(piece.min_z, g.vertices[v + 2]);
      piece.max_z = std::max(piece.max_z, g.vertices[v + 2]);
    }
    pieces.push_back(piece);
  }
  for (std::size_t i = 0; i < o.child_count(); ++i) gather_object(*o.child(i), g, pieces);
}

// Marks the pieces under one of the points, then those touching a marked one, in turn. None
// under any point (an agent placed over no ground) marks them all.
std::vector<bool> reached(const std::vector<Piece>& pieces, std::span<const Vec3> from, float gap) {
  // With no points given, everything is marked from the start and both loops below find nothing to
  // do.
  std::vector<bool> in(pieces.size(), from.empty());
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    for (Vec3 p : from)
      if (!in[i] && pieces[i].under(p)) {
        in[i] = true;
        open.push_back(i);
      }
  // Without this case an agent standing off the ground would be left with no geometry at all.
  if (!from.empty() && open.empty()) return std::vector<bool>(pieces.size(), true);
  // A flood fill. A piece is marked before it is pushed, so it enters the list at most once and
  // the loop ends.
  while (!open.empty()) {
    const Piece& at = pieces[open.back()];
    open.pop_back();
    for (std::size_t i = 0; i < pieces.size(); ++i)
      if (!in[i] && pieces[i].touches(at, gap)) {
        in[i] = true;
        open.push_back(i);
      }
  }
  return in;
}

// Pieces this close count as touching: an agent crosses a seam narrower than its own width.
constexpr float kTouchGap = 1;

}  // namespace

// Gathers every static collider first, then copies only the pieces that can be reached. The caller
// may pass null for the signature.
NavGeometry Navigation::gather(const World& world, std::span<const Vec3> reach_from,
                               std::uint64_t* signature) {
  NavGeometry all;
  std::vector<Piece> pieces;
  for (const Object* root : world.roots()) gather_object(*root, all, pieces);
  const std::vector<bool> in = reached(pieces, reach_from, kTouchGap);
  NavGeometry g;
  // Mixes in the ids of the kept pieces in gathering order. Multiplying between ids makes the
  // order count, so adding, removing or reordering pieces alters the value. Shapes are not part of
  // it; the fingerprint covers those.
  std::uint64_t sig = 14695981039346656037ull;
  auto vertex = [&](int i) {
    return Vec3{all.vertices[i * 3], all.vertices[i * 3 + 1], all.vertices[i * 3 + 2]};
  };
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (!in[p]) continue;
    sig = sig * 1099511628211ull + pieces[p].id;
    for (std::size_t t = pieces[p].first_triangle; t < pieces[p].end_triangle; ++t)
      g.add_triangle(vertex(all.triangles[t * 3]), vertex(all.triangles[t * 3 + 1]),
                     vertex(all.triangles[t * 3 + 2]));
  }
  if (signature) *signature = sig;
  return g;
}

// ---- the mesh ----

// The mesh is built in square tiles of kTileCells cells, one after the other on the calling
// thread, and joined in one Detour mesh in a fixed order; a tile with no triangle over it costs
// nothing. On one thread the build costs what it costs: helper threads, on a loaded machine,
// are slow to be scheduled and made the caller wait longer than building alone. Each tile sees a
// border of its neighbours' cells, so walls are kept off the mesh's edge across tile seams as
// within a tile.
struct Navigation::Mesh {
  // Part of the fingerprint, so changing it makes existing baked files stale.
  static constexpr int kTileCells = 64;
  static constexpr float kMinRegionArea = 10.24f;  // m²: islands under this are dropped
  static constexpr float kMergeRegionArea = 64;    // m²: regions under this are merged

  // The cell size really used, which config may have made coarser than the one in the settings.
  float cell_size = 0;
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  // The query works on the mesh, so it goes first. It is still null when a build or load gives up
  // early, which Detour's free functions accept.
  ~Mesh() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
  }

  // A place in the tile grid, where y counts along the world's z axis, with the data built for it.
  struct Tile {
    int x = 0, y = 0;
    unsigned char* data = nullptr;  // Detour's tile data, owned by the mesh once added
    int size = 0;
  };

  // What all tiles share during one build. The geometry and settings are references, so an Input
  // must not outlive the arguments of build.
  struct Input {
    const NavGeometry& g;
    const NavBuildSettings& s;
    rcConfig cfg;
    // One entry per triangle, parallel to the geometry's triangles: 0 for unwalkable, otherwise
    // Recast's walkable area.
    std::vector<unsigned char> areas;
  };

  // Turns settings in world units into Recast's cell counts. The divisions by cfg.cs must come
  // after the loop that may enlarge it.
  static rcConfig config(const NavGeometry& g, const NavBuildSettings& s) {
    rcConfig cfg{};
    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), cfg.bmin, cfg.bmax);
    cfg.cs = s.cell_size;
    // Doubles the cell size until the grid fits in max_cells; each doubling leaves about a quarter
    // of the cells. Ground of 400 by 400 at 0.25 is 2,560,000 cells; under a limit of 1,000,000 it
    // goes to 0.5 and 640,000 cells.
    for (;;) {
      rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
      if (static_cast<long>(cfg.width) * cfg.height <= s.max_cells) break;
      cfg.cs *= 2;
    }
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.max_slope;
    // Height and radius round up and climb rounds down, so the grid never treats the agent as
    // smaller or better at climbing than it is. With cells 0.2 high, a height of 1.5 becomes 8
    // cells and a climb of 0.5 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are counted in cells: at a cell size of 0.5 the two limits become 41 and 256 cells.
    cfg.minRegionArea = static_cast<int>(std::lround(kMinRegionArea / (cfg.cs * cfg.cs)));
    cfg.mergeRegionArea = static_cast<int>(std::lround(kMergeRegionArea / (cfg.cs * cfg.cs)));
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    cfg.tileSize = kTileCells;
    // Erosion reaches walkableRadius cells in from the edge of the grid, so the border must be
    // wider than that to keep the tile's own cells unaffected.
    cfg.borderSize = cfg.walkableRadius + 3;
    return cfg;
  }

  // The triangles over the tile's cells and border, with their areas.
  static void triangles_over(const Input& in, const rcConfig& cfg, std::vector<int>& triangles,
                             std::vector<unsigned char>& areas) {
    const auto& v = in.g.vertices;
    const auto& t = in.g.triangles;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      float lo_x = v[t[i] * 3], hi_x = lo_x, lo_z = v[t[i] * 3 + 2], hi_z = lo_z;
      for (std::size_t k = 1; k < 3; ++k) {
        lo_x = std::min(lo_x, v[t[i + k] * 3]);
        hi_x = std::max(hi_x, v[t[i + k] * 3]);
        lo_z = std::min(lo_z, v[t[i + k] * 3 + 2]);
        hi_z = std::max(hi_z, v[t[i + k] * 3 + 2]);
      }
      // Compares bounding rectangles, so a slanting triangle may pass without covering the tile.
      // That costs a little work but loses no ground.
      if (hi_x < cfg.bmin[0] || lo_x > cfg.bmax[0] || hi_z < cfg.bmin[2] || lo_z > cfg.bmax[2])
        continue;
      triangles.insert(triangles.end(), {t[i], t[i + 1], t[i + 2]});
      // Kept in step with the triangles, as rcRasterizeTriangles reads one area for each.
      areas.push_back(in.areas[i / 3]);
    }
  }

  // Builds the tile's Detour data; false when nothing walkable lies on it.
  static bool build_tile(const Input& in, Tile& tile) {
    // A copy, since the bounds and grid size below belong to this tile alone. The height bounds
    // stay those of the whole level.
    rcConfig cfg = in.cfg;
    const float span = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // With cells of 0.5 and a border of 6 cells, tile 1 spans 32 and runs from 29 to 67 past the
    // origin: 38 units, or the 76 cells set as its width.
    cfg.bmin[0] = in.cfg.bmin[0] + static_cast<float>(tile.x) * span - border;
    cfg.bmin[2] = in.cfg.bmin[2] + static_cast<float>(tile.y) * span - border;
    cfg.bmax[0] = in.cfg.bmin[0] + static_cast<float>(tile.x + 1) * span + border;
    cfg.bmax[2] = in.cfg.bmin[2] + static_cast<float>(tile.y + 1) * span + border;
    cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;
    std::vector<int> triangles;
    std::vector<unsigned char> areas;
    triangles_over(in, cfg, triangles, areas);
    if (triangles.empty()) return false;

    rcContext ctx(false);
    // Holds the intermediate results so that every early return below frees them.
    struct Parts {
      rcHeightfield* hf = rcAllocHeightfield();
      rcCompactHeightfield* chf = rcAllocCompactHeightfield();
      rcContourSet* contours = rcAllocContourSet();
      rcPolyMesh* poly = rcAllocPolyMesh();
      rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
      ~Parts() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
        rcFreePolyMeshDetail(detail);
      }
    } p;
    const auto& v = in.g.vertices;
    if (!rcCreateHeightfield(&ctx, *p.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch))
      return false;
    if (!rcRasterizeTriangles(&ctx, v.data(), static_cast<int>(v.size() / 3), triangles.data(),
                              areas.data(), static_cast<int>(areas.size()), *p.hf,
                              cfg.walkableClimb))
      return false;
    // These filters change which spans are walkable, and the compact field takes in only walkable
    // ones, so they have to run before it is built.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf, *p.chf))
      return false;
    // Pulls the walkable area back from walls and edges by the agent's radius, so that path
    // queries can treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf)) return false;
    // Monotone partitioning: no distance field to build, a quarter less work than watershed
    // regions, and the same walkable outline for paths to follow.
    if (!rcBuildRegionsMonotone(&ctx, *p.chf, cfg.borderSize, cfg.minRegionArea,
                                cfg.mergeRegionArea))
      return false;
    if (!rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours))
      return false;
    if (!rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.poly)) return false;
    if (!rcBuildPolyMeshDetail(&ctx, *p.poly, *p.chf, cfg.detailSampleDist,
                               cfg.detailSampleMaxError, *p.detail))
      return false;
    if (p.poly->npolys == 0) return false;
    // Flag 1 is what the query filter set up in finish asks for; a polygon left at 0 is not used
    // in any path.
    for (int i = 0; i < p.poly->npolys; ++i)
      p.poly->flags[i] = p.poly->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams params;
    // Fields not set below, such as the off-mesh connections, must read as absent.
    std::memset(&params, 0, sizeof params);
    params.verts = p.poly->verts;
    params.vertCount = p.poly->nverts;
    params.polys = p.poly->polys;
    params.polyAreas = p.poly->areas;
    params.polyFlags = p.poly->flags;
    params.polyCount = p.poly->npolys;
    params.nvp = p.poly->nvp;
    params.detailMeshes = p.detail->meshes;
    params.detailVerts = p.detail->verts;
    params.detailVertsCount = p.detail->nverts;
    params.detailTris = p.detail->tris;
    params.detailTriCount = p.detail->ntris;
    // These three are in world units, unlike the cell counts of the same names in cfg.
    params.walkableHeight = in.s.agent_height;
    params.walkableRadius = in.s.agent_radius;
    params.walkableClimb = in.s.max_climb;
    params.tileX = tile.x;
    params.tileY = tile.y;
    // The polygon mesh's own bounds are used because Recast has already trimmed the border from
    // them; those in cfg still include it.
    rcVcopy(params.bmin, p.poly->bmin);
    rcVcopy(params.bmax, p.poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    // Allocates the tile's data with Detour's allocator. It belongs to the caller until a mesh
    // accepts it.
    return dtCreateNavMeshData(&params, &tile.data, &tile.size);
  }

  // Marks walkable triangles, builds the data for each tile, then adds the tiles to one mesh. Null
  // when there are no triangles or no tile could be added.
  static std::unique_ptr<Mesh> build(const NavGeometry& g, const NavBuildSettings& s) {
    const int nv = static_cast<int>(g.vertices.size() / 3),
              nt = static_cast<int>(g.triangles.size() / 3);
    if (nt == 0) return nullptr;
    // Areas start at 0 because the marking step below sets only triangles within the slope limit.
    // Faces that point down stay at 0.
    Input in{g, s, config(g, s), std::vector<unsigned char>(static_cast<std::size_t>(nt), 0)};
    rcContext ctx(false);
    rcMarkWalkableTriangles(&ctx, in.cfg.walkableSlopeAngle, g.vertices.data(), nv,
                            g.triangles.data(), nt, in.areas.data());

    std::vector<Tile> tiles;
    // A partly filled last row or column still gets its tile: a width of 130 cells makes three
    // columns.
    for (int y = 0; y * kTileCells < in.cfg.height; ++y)
      for (int x = 0; x * kTileCells < in.cfg.width; ++x) tiles.push_back({x, y});
    std::vector<char> built(tiles.size(), 0);
    for (std::size_t i = 0; i < tiles.size(); ++i) built[i] = build_tile(in, tiles[i]);

    auto mesh = std::make_unique<Mesh>();
    mesh->nav = dtAllocNavMesh();
    dtNavMeshParams params{};
    rcVcopy(params.orig, in.cfg.bmin);
    params.tileWidth = params.tileHeight = static_cast<float>(kTileCells) * in.cfg.cs;
    // Tile index and polygon index share 22 bits, which in a 32-bit polygon reference leaves ten
    // for the salt, the least Detour accepts. Six tiles round up to 8, so tile_bits is 3 and a
    // tile may hold 1 << 19 polygons.
    const int tile_bits = static_cast<int>(std::bit_width(std::bit_ceil(tiles.size())) - 1);
    params.maxTiles = 1 << tile_bits;
    params.maxPolys = 1 << (22 - tile_bits);
    const bool ok = dtStatusSucceed(mesh->nav->init(&params));
    bool any = false;
    // Runs even when init failed, since the tile data must still be freed. An added tile passes to
    // the mesh through DT_TILE_FREE_DATA; a refused one remains ours. One refused tile leaves a
    // gap without failing the build.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      if (!built[i]) continue;
      if (ok && dtStatusSucceed(mesh->nav->addTile(tiles[i].data, tiles[i].size, DT_TILE_FREE_DATA,
                                                   0, nullptr)))
        any = true;
      else
        dtFree(tiles[i].data);
    }
    if (!any || !mesh->finish()) return nullptr;
    mesh->cell_size = in.cfg.cs;
    return mesh;
  }

  // The last step of both build and load, once the tiles are in. The query may use up to 4096
  // search nodes; a search that runs out gives a partial path, which Navigation::path copes with.
  bool finish() {
    query = dtAllocNavMeshQuery();
    filter.setIncludeFlags(1);
    return dtStatusSucceed(query->init(nav, 4096));
  }
};

// ---- baked meshes ----
//
// A baked file: the header below, then each tile of the mesh in the order of its slot (a byte
// count, then Detour's data for it), so that adding them in turn to a fresh mesh gives every
// polygon the reference it had when built. The checksum covers everything after itself.

namespace {

constexpr char kBakedMagic[8] = {'R', 'L', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kBakedVersion = 1;
// A level's mesh takes some kilobytes; a file past this is not one.
constexpr std::uintmax_t kMaxBakedBytes = 8u << 20;

// Written and read as raw bytes, so any change to the fields needs a new kBakedVersion. The fields
// fill 64 bytes with no padding between them.
struct BakedHeader {
  char magic[8];
  std::uint32_t version;
  std::uint32_t tile_count;
  std::uint64_t fingerprint;
  std::uint64_t checksum;
  float orig[3];
  float tile_width, tile_height;
  std::int32_t max_tiles, max_polys;
  float cell_size;
};

// Takes the running hash as its start, so hashing two blocks in turn equals hashing them joined.
// save relies on this for header and body, which load hashes in one call.
std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;

// A value in the fingerprint, fed low byte first whatever the machine's byte order.
std::uint64_t feed(std::uint64_t h, std::int64_t value) {
  for (int i = 0; i < 8; ++i) {
    const auto byte = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (i * 8));
    h = fnv(h, &byte, 1);
  }
  return h;
}
// Rounds to thousandths so that tiny float differences mostly leave the print alone: 1.2341 and
// 1.2344 both feed 1234.
std::uint64_t feed_mm(std::uint64_t h, float value) {
  return feed(h, std::llround(static_cast<double>(value) * 1000));
}

// The bytes Detour's data for a tile takes, from the counts in its header (as
// dtCreateNavMeshData lays it out); 0 when the counts are not a tile's.
std::size_t tile_bytes(const dtMeshHeader& h) {
  // The limit on each count keeps the products and their sum below within the range of an int.
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0 || c > (1 << 20)) return 0;
  return static_cast<std::size_t>(
      dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount) +
      dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount) +
      dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount) +
      dtAlign4(sizeof(float) * 3 * h.detailVertCount) + dtAlign4(4 * h.detailTriCount) +
      dtAlign4(sizeof(dtBVNode) * h.bvNodeCount) +
      dtAlign4(sizeof(dtOffMeshConnection) * h.offMeshConCount));
}

// A level's root name as a file name: letters, digits, '-' and '_' kept, the rest '_'.
std::string file_stem(const Component& agent) {
  // Climbs from the agent's object to the top. A root called "Level 2 (Night)" gives
  // "Level_2__Night_", and an empty name gives "_".
  const Object* root = &agent.object();
  while (root->parent()) root = root->parent();
  std::string name = root->name();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return name.empty() ? "_" : name;
}

}  // namespace

// Identifies the input of a build, so that a baked file is used only for the same geometry and
// settings. A new setting that shapes the mesh must be fed in here. Numbers written directly in
// Mesh::config are not covered, so changing one calls for a new kBakedVersion.
std::uint64_t Navigation::fingerprint(const NavGeometry& g, const NavBuildSettings& s) {
  std::uint64_t h = feed(kFnvStart, Mesh::kTileCells);
  for (float f : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.max_climb,
                  s.max_slope, Mesh::kMinRegionArea, Mesh::kMergeRegionArea})
    h = feed_mm(h, f);
  h = feed(h, s.max_cells);
  // Feeding each length before its values keeps the vertex and triangle lists from running into
  // one another.
  h = feed(h, static_cast<std::int64_t>(g.vertices.size()));
  for (float v : g.vertices) h = feed_mm(h, v);
  h = feed(h, static_cast<std::int64_t>(g.triangles.size()));
  for (int i : g.triangles) h = feed(h, i);
  return h;
}

bool Navigation::save(const std::filesystem::path& file, std::uint64_t fingerprint) const {
  if (!mesh_) return false;
  const dtNavMesh& nav = *mesh_->nav;
  const dtNavMeshParams& p = *nav.getParams();
  BakedHeader header{};
  std::memcpy(header.magic, kBakedMagic, sizeof header.magic);
  header.version = kBakedVersion;
  header.fingerprint = fingerprint;
  std::copy(p.orig, p.orig + 3, header.orig);
  header.tile_width = p.tileWidth;
  header.tile_height = p.tileHeight;
  header.max_tiles = p.maxTiles;
  header.max_polys = p.maxPolys;
  header.cell_size = mesh_->cell_size;
  std::string body;
  for (int i = 0; i < nav.getMaxTiles(); ++i) {
    const dtMeshTile* tile = nav.getTile(i);
    // Slots without a tile are passed over, so tile_count is the number of tiles written, not
    // max_tiles.
    if (!tile || !tile->header) continue;
    const auto size = static_cast<std::uint32_t>(tile->dataSize);
    body.append(reinterpret_cast<const char*>(&size), sizeof size);
    body.append(reinterpret_cast<const char*>(tile->data), size);
    ++header.tile_count;
  }
  // The checksum field ends 32 bytes in, so the sum covers the second half of the header and then
  // the body. It must be computed after those header fields are filled.
  const std::size_t after = offsetof(BakedHeader, checksum) + sizeof header.checksum;
  header.checksum =
      fnv(fnv(kFnvStart, reinterpret_cast<const char*>(&header) + after, sizeof header - after),
          body.data(), body.size());
  // Writes beside the target and renames at the end, so an interrupted write leaves any earlier
  // file whole.
  std::filesystem::path partial = file;
  partial += ".partial";
  {
    // The enclosing block closes the stream before the rename. A failure to open or write shows up
    // at the flush.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  return !ec;
}

// Checks the file from the outside in: size, format, fingerprint, checksum, then each tile. mesh_
// is replaced only at the very end, so a failed load leaves the current mesh in place. The problem
// text is worded to finish the warning in bake_or_build.
bool Navigation::load(const std::filesystem::path& file, std::uint64_t fingerprint,
                      std::string& problem) {
  std::error_code ec;
  // Asks about the link itself, so a link that leads nowhere is not reported as missing but goes
  // on to the read.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    problem = "missing";
    return false;
  }
  const auto text = read_bounded_file(file, kMaxBakedBytes, problem);
  if (!text) return false;
  BakedHeader header{};
  if (text->size() < sizeof header) {
    problem = "truncated";
    return false;
  }
  std::memcpy(&header, text->data(), sizeof header);
  if (std::memcmp(header.magic, kBakedMagic, sizeof header.magic) != 0 ||
      header.version != kBakedVersion) {
    problem = "of another format (not version " + std::to_string(kBakedVersion) + ")";
    return false;
  }
  if (header.fingerprint != fingerprint) {
    problem = "stale (baked from other colliders or settings)";
    return false;
  }
  const std::size_t after = offsetof(BakedHeader, checksum) + sizeof header.checksum;
  const std::uint64_t sum = fnv(kFnvStart, text->data() + after, text->size() - after);
  if (sum != header.checksum) {
    problem = "damaged (its checksum does not match)";
    return false;
  }
  auto mesh = std::make_unique<Mesh>();
  mesh->nav = dtAllocNavMesh();
  mesh->cell_size = header.cell_size;
  dtNavMeshParams params{};
  std::copy(header.orig, header.orig + 3, params.orig);
  params.tileWidth = header.tile_width;
  params.tileHeight = header.tile_height;
  params.maxTiles = header.max_tiles;
  params.maxPolys = header.max_polys;
  // Set ahead for all the failures that follow, and cleared on success.
  problem = "damaged (its tiles do not fit the mesh)";
  if (header.max_tiles <= 0 || header.tile_count > static_cast<std::uint32_t>(header.max_tiles) ||
      dtStatusFailed(mesh->nav->init(&params)))
    return false;
  std::size_t at = sizeof header;
  for (std::uint32_t i = 0; i < header.tile_count; ++i) {
    std::uint32_t size = 0;
    // The position never passes the end of the text, so the subtraction cannot wrap, whereas
    // adding a size read from the file to it might.
    if (text->size() - at < sizeof size) return false;
    std::memcpy(&size, text->data() + at, sizeof size);
    at += sizeof size;
    dtMeshHeader tile{};
    if (size < sizeof tile || text->size() - at < size) return false;
    std::memcpy(&tile, text->data() + at, sizeof tile);
    // The counts in the tile's header must account for exactly the stored size, because Detour
    // finds its arrays from those counts.
    if (tile_bytes(tile) != size) return false;
    // Detour's allocator is required, since the mesh releases the data with dtFree once it has
    // accepted it.
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    std::memcpy(data, text->data() + at, size);
    at += size;
    if (dtStatusFailed(
            mesh->nav->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return false;
    }
  }
  // Bytes left over after the last tile also make the file damaged.
  if (at != text->size() || header.tile_count == 0 || !mesh->finish()) return false;
  problem.clear();
  mesh_ = std::move(mesh);
  return true;
}

Navigation::Navigation(World& world) : world_(world) {}

Navigation::~Navigation() = default;

// Called as each agent is enabled. The agents' positions decide which ground is kept, so an agent
// placed on separate ground can change the signature and cause a new mesh.
void Navigation::ensure_built(const Component& agent) {
  if (std::find(agents_.begin(), agents_.end(), agent.id()) == agents_.end())
    agents_.push_back(agent.id());
  std::vector<Vec3> reach_from;
  // Forgets agents that no longer exist. Disabled or inactive ones stay listed but add no starting
  // point.
  std::erase_if(agents_, [&](std::uint64_t id) {
    const Component* c = world_.component(id);
    if (!c) return true;
    if (c->enabled() && c->object().active_in_hierarchy())
      reach_from.push_back(c->object().transform().position());
    return false;
  });
  std::uint64_t signature = 0;
  NavGeometry g = gather(world_, reach_from, &signature);
  // The signature is stored before building, so a failed build is not tried again until the set of
  // colliders changes.
  if (built_once_ && signature == signature_) return;
  built_once_ = true;
  signature_ = signature;
  bake_or_build(file_stem(agent), g);
}

// Loads, builds, or builds and saves. With a baked directory and no baking it tries the file first
// and falls back to building; while baking it skips the load and writes the result; with no
// directory it only builds.
bool Navigation::bake_or_build(const std::string& level, const NavGeometry& geometry) {
  const std::uint64_t print = fingerprint(geometry, settings);
  const std::filesystem::path file = baked_dir / (level + ".nav");
  if (!baked_dir.empty() && !baking) {
    std::string problem;
    if (load(file, print, problem)) {
      world_.report("navigation mesh loaded from " + file.filename().string());
      return true;
    }
    baked_problems_.push_back(file.filename().string() + ": " + problem);
    world_.warn_once(level, "the baked navigation of " + level + " (" + file.string() + ") is " +
                                problem +
                                ", so it is built now: remake it with `rushline bake-nav`");
  }
  world_.report("navigation mesh building from " + std::to_string(geometry.triangles.size() / 3) +
                " triangles");
  // Replaces the old mesh even when the build gives null, after which ready is false.
  mesh_ = Mesh::build(geometry, settings);
  if (baking && mesh_ && !baked_dir.empty()) {
    if (save(file, print))
      baked_files_.push_back(file);
    else
      baked_problems_.push_back(file.filename().string() + ": cannot be written");
  }
  return mesh_ != nullptr;
}

// Leaves the stored signature alone, so a later ensure_built that finds a different one replaces
// this mesh.
bool Navigation::build_now(const NavGeometry& geometry) {
  mesh_ = Mesh::build(geometry, settings);
  return mesh_ != nullptr;
}

bool Navigation::ready() const {
  return mesh_ != nullptr;
}

std::size_t Navigation::polygon_count() {
  if (!ready()) return 0;
  const dtNavMesh* nav = mesh_->nav;
  std::size_t count = 0;
  for (int i = 0; i < nav->getMaxTiles(); ++i)
    if (const dtMeshTile* tile = nav->getTile(i); tile && tile->header)
      count += static_cast<std::size_t>(tile->header->polyCount);
  return count;
}

// May be larger than the size in the settings, and is 0 without a mesh.
float Navigation::cell_size() {
  return ready() ? mesh_->cell_size : 0;
}

std::optional<Vec3> Navigation::nearest(Vec3 p, float reach, std::uint64_t* poly) {
  if (!ready()) return std::nullopt;
  // The search box reaches twice as far up and down as sideways: a reach of 4 looks 8 above and 8
  // below.
  const float centre[3] = {p.x, p.y, p.z}, extents[3] = {reach, reach * 2, reach};
  dtPolyRef ref = 0;
  float at[3];
  // Detour reports success even when the box holds no polygon, so the reference must be tested
  // too. The caller's poly is written only on a hit.
  if (dtStatusFailed(mesh_->query->findNearestPoly(centre, extents, &mesh_->filter, &ref, at)) ||
      !ref)
    return std::nullopt;
  if (poly) *poly = ref;
  return Vec3{at[0], at[1], at[2]};
}

// Snaps both ends to the mesh, finds the polygons between them and pulls a straight line through
// those. Returns the number of corners written, the first being the start, or 0 when there is no
// path. The corners array must have room for max entries.
int Navigation::path(Vec3 from, Vec3 to, Vec3* corners, int max) {
  std::uint64_t a = 0, b = 0;
  const auto start = nearest(from, 4, &a);
  const auto end = nearest(to, 4, &b);
  if (!start || !end) return 0;
  constexpr int kMaxPolys = 256;
  dtPolyRef polys[kMaxPolys];
  int count = 0;
  const float s[3] = {start->x, start->y, start->z}, e[3] = {end->x, end->y, end->z};
  if (dtStatusFailed(
          mesh_->query->findPath(a, b, s, e, &mesh_->filter, polys, &count, kMaxPolys)) ||
      count == 0)
    return 0;
  float goal[3] = {e[0], e[1], e[2]};
  // The route stops short when the goal cannot be reached or a limit is hit. The end then becomes
  // the point of the last polygon nearest the goal, so the agent gets as close as the route
  // allows.
  if (polys[count - 1] != b) mesh_->query->closestPointOnPoly(polys[count - 1], e, goal, nullptr);
  constexpr int kMaxStraight = 64;
  float points[kMaxStraight * 3];
  int n = 0;
  mesh_->query->findStraightPath(s, goal, polys, count, points, nullptr, nullptr, &n,
                                 std::min(max, kMaxStraight));
  for (int i = 0; i < n; ++i) corners[i] = {points[i * 3], points[i * 3 + 1], points[i * 3 + 2]};
  return n;
}

// Moves across the surface and stops or slides at its edges. The caller keeps poly between calls;
// 0 means unknown and has it looked up. Without a mesh the move is unrestricted, and when no
// polygon is near, the position stays as it was.
Vec3 Navigation::move_along(std::uint64_t& poly, Vec3 from, Vec3 to) {
  if (!ready()) return to;
  if (!poly && !nearest(from, 4, &poly)) return from;
  const float s[3] = {from.x, from.y, from.z}, e[3] = {to.x, to.y, to.z};
  float out[3];
  constexpr int kMaxVisited = 16;
  dtPolyRef visited[kMaxVisited];
  int n = 0;
  if (dtStatusFailed(mesh_->query->moveAlongSurface(poly, s, e, &mesh_->filter, out, visited, &n,
                                                    kMaxVisited)))
    return from;
  // The last polygon visited is the one the move ended on, and the next call starts from it.
  if (n > 0) poly = visited[n - 1];
  // moveAlongSurface does not set the height to the ground, so it is read separately; its own
  // value stands if that fails.
  float h = out[1];
  mesh_->query->getPolyHeight(poly, out, &h);
  return {out[0], h, out[2]};
}

// ---- NavMeshAgent ----

void NavMeshAgent::on_enable() {
  world().service<Navigation>().ensure_built(*this);
  // Equal values mean there is nowhere to go yet.
  destination_ = planned_for_ = object().transform().position();
  // A reference from before may belong to a replaced mesh, so the first move looks the polygon up
  // afresh.
  poly_ = 0;
}

void NavMeshAgent::set_destination(Vec3 target) {
  destination_ = target;
  wants_path_ = true;
  reached = false;
}

// Adds up the legs from the current position through the corners still ahead: legs of 3 and 4 give
// 7. Having no path also gives 0.
float NavMeshAgent::remaining_distance() const {
  if (corner_count_ == 0) return 0;
  float d = 0;
  Vec3 at = object().transform().position();
  for (int i = corner_; i < corner_count_; ++i) {
    d += distance(at, corners_[i]);
    at = corners_[i];
  }
  return d;
}

void NavMeshAgent::plan() {
  // Cleared whatever the outcome, so a destination without a path is not retried every frame but
  // waits for the next set_destination.
  wants_path_ = false;
  planned_for_ = destination_;
  Navigation& nav = world().service<Navigation>();
  corner_count_ = nav.path(object().transform().position(), destination_, corners_, kMaxCorners);
  corner_ = corner_count_ > 1 ? 1 : 0;  // the first corner is where it stands
}

void NavMeshAgent::update() {
  // A destination moved far enough is planned for again (a chase sets it every frame).
  if (wants_path_ && (corner_count_ == 0 || distance(destination_, planned_for_) > 0.5f)) plan();
  const float dt = world().time().delta();
  if (corner_count_ == 0 || dt <= 0) {
    velocity = 0;
    return;
  }
  Transform& t = object().transform();
  // Corners lie on the mesh while the object sits base_offset above it, so steering works from the
  // point below.
  const Vec3 base = t.position() - Vec3{0, base_offset, 0};
  Vec3 to = corners_[corner_] - base;
  to.y = 0;
  const bool last = corner_ == corner_count_ - 1;
  // On the last leg only the level distance counts, so a height difference cannot keep the agent
  // from arriving.
  const float left = last ? to.magnitude() : remaining_distance();
  // Close enough to a middle corner: this frame only switches to the next one, and movement
  // resumes in the following frame.
  if (!last && to.magnitude() < 0.3f) {
    ++corner_;
    return;
  }
  // Inside the stopping distance the agent no longer moves; only its reported velocity runs down
  // to 0.
  if (last && left <= stopping_distance) {
    reached = true;
    velocity = std::max(0.0f, velocity - acceleration * dt);
    return;
  }
  // Turn toward the corner, then move along the heading, slowing to stop at the end.
  const Quat want = Quat::look_rotation(to.normalized());
  // Turns by at most one step a frame: with an angle of 60 and a step of 12, slerp goes 0.2 of the
  // way. An angle of 0 takes the first branch, so the division never meets it.
  const float angle = angle_between(t.rotation(), want);
  const float step = angular_speed * dt;
  t.set_rotation(angle <= step ? want : slerp(t.rotation(), want, step / angle));
  // The highest speed from which the agent can still brake in the distance left, v = sqrt(2ad): an
  // acceleration of 8 with 4 left gives 8.
  const float brake_speed =
      std::sqrt(std::max(0.0f, 2 * acceleration * (left - stopping_distance)));
  // Slows for sharp turns: half speed at an angle of 45, and a fifth from 72 up, so that the agent
  // keeps creeping while it turns.
  const float target = std::min(speed, brake_speed) * std::clamp(1.0f - angle / 90.0f, 0.2f, 1.0f);
  // Nears the target by at most acceleration * dt without overshooting: from 3 toward 5, with 8
  // and 0.1, it reaches 3.8.
  velocity = velocity < target ? std::min(target, velocity + acceleration * dt)
                               : std::max(target, velocity - acceleration * dt);
  Vec3 heading = t.forward();
  heading.y = 0;
  const float m = heading.magnitude();
  // Facing almost straight up or down leaves no level heading, and dividing by m would blow up.
  if (m < 1e-4f) return;
  const Vec3 moved =
      world().service<Navigation>().move_along(poly_, base, base + heading * (velocity * dt / m));
  t.set_position(moved + Vec3{0, base_offset, 0});
}

// destination goes through its setter, so a value assigned by reflection also requests a path.
void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
  t.RL_FIELD(speed)
      .RL_FIELD(angular_speed)
      .RL_FIELD(acceleration)
      .RL_FIELD(stopping_distance)
      .RL_FIELD(base_offset)
      .property("destination", &NavMeshAgent::destination, &NavMeshAgent::set_destination)
      .RL_STATE(reached)
      .RL_STATE(velocity);
}
RUSHLINE_REGISTER(NavMeshAgent)

}  // namespace platform
