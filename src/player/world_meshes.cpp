/*
 * Builds vertex lists for the box, sphere, cylinder, plane, Mesh components and roads, plus the
 * pixels of a tiling noise texture. Each shape's builder fills a MeshData with whole triangles,
 * three vertices apiece and no index list, and the public functions hand those vertices back. A
 * road takes two stages: its points become a smoothed centre line, then coloured strips are laid
 * along it. The noise has its own path, from lattice values through value_noise to the octaves
 * summed in grain_texels. Nothing is kept between calls.
 */
#include "player/world_meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/physics.h"

namespace player {

using platform::Vec3;

namespace {

struct MeshData {
  std::vector<ModelVertex> vertices;
  // With paint at 1 the lit shader multiplies the vertex colour by the renderer's colour; at 0 the
  // vertex colour stays as given.
  void add(Vec3 p, Vec3 n, Color c = Color::white(), float paint = 1) {
    vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, paint});
  }
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    add(a, n);
    add(b, n);
    add(c, n);
  }
  // Corners must go in order around the edge, as the quad is split along the diagonal from a to c.
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, Color colour = Color::white(),
            float paint = 1) {
    for (Vec3 p : {a, b, c, a, c, d}) add(p, n, colour, paint);
  }
};

MeshData box_data() {
  MeshData m;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      Vec3 n, u, v;
      // u and v are the next two axes in cyclic order, so u cross v points along the positive
      // axis: for y they are z and x.
      n[axis] = sign;
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      const Vec3 c = n * 0.5f;
      // The negative faces list their corners the other way round, so that all six wind alike seen
      // from outside.
      if (sign > 0)
        m.quad(c - u - v, c + u - v, c + u + v, c - u + v, n);
      else
        m.quad(c - u + v, c + u + v, c + u - v, c - u - v, n);
    }
  return m;
}

MeshData sphere_data() {
  MeshData m;
  constexpr int kRings = 10, kSegments = 16;
  // The seam and the poles are the same points from either side, so the surface is closed.
  auto at = [](int ring, int seg) {
    const float theta = platform::kPi * static_cast<float>(ring) / kRings;
    const float phi = 2 * platform::kPi * static_cast<float>(seg % kSegments) / kSegments;
    // The sine of a rounded pi is not exactly 0, so the poles are forced onto the axis. One
    // triangle of each quad touching a pole has no area.
    const float across = ring % kRings == 0 ? 0 : std::sin(theta);
    return Vec3{across * std::cos(phi), std::cos(theta), across * std::sin(phi)};
  };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const Vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
      // On a unit sphere a point is its own normal; halving the position gives a diameter of 1.
      for (Vec3 p : {a, b, c, a, c, d}) m.add(p * 0.5f, p);
    }
  return m;
}

MeshData cylinder_data() {
  MeshData m;
  constexpr int kSegments = 16;
  for (int s = 0; s < kSegments; ++s) {
    const float a0 = 2 * platform::kPi * static_cast<float>(s) / kSegments;
    const float a1 = 2 * platform::kPi * static_cast<float>((s + 1) % kSegments) / kSegments;
    const Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    const Vec3 up{0, 0.5f, 0};
    const Vec3 p0 = n0 * 0.5f, p1 = n1 * 0.5f;
    // Side vertices take the normal of their own edge, so light blends around the wall, while the
    // caps repeat the rim with flat normals.
    m.add(p0 - up, n0);
    m.add(p1 - up, n1);
    m.add(p1 + up, n1);
    m.add(p0 - up, n0);
    m.add(p1 + up, n1);
    m.add(p0 + up, n0);
    m.triangle(up, p0 + up, p1 + up, Vec3::up());
    m.triangle(-up, p1 - up, p0 - up, -Vec3::up());
  }
  return m;
}

MeshData plane_data() {
  MeshData m;
  m.quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, Vec3::up());
  return m;
}

MeshData triangle_data(const platform::Mesh& mesh) {
  MeshData m;
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  // Adding to i rather than subtracting from the size keeps an empty list from wrapping around,
  // and one or two leftover indices are ignored.
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const auto in = [&](int k) { return k >= 0 && static_cast<std::size_t>(k) < v.size(); };
    // One index out of range drops its whole triangle; the others are still built.
    if (!in(t[i]) || !in(t[i + 1]) || !in(t[i + 2])) continue;
    const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
    m.triangle(a, b, c, cross(b - a, c - a).normalized());
  }
  return m;
}

// ---- Roads ----

constexpr Color kAsphalt{0.27f, 0.27f, 0.29f, 1};
constexpr Color kMarking{0.93f, 0.93f, 0.88f, 1};
constexpr Color kKerbRed{0.78f, 0.12f, 0.1f, 1};
constexpr float kRoadStep = 2;  // metres between the ribbon's cross sections
constexpr float kKerbWidth = 0.6f;
constexpr float kDash = 3;  // the centre line: 3 m painted, 3 m not

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend between them.
Vec3 catmull_rom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
          (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
         0.5f;
}

// The road's centre line, smoothed through its points, a cross section every kRoadStep.
std::vector<Vec3> centre_line(const std::vector<Vec3>& points) {
  std::vector<Vec3> line;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // The first and last points stand in for the neighbours they lack.
    const Vec3 p0 = points[i ? i - 1 : 0], p1 = points[i], p2 = points[i + 1],
               p3 = points[std::min(i + 2, n - 1)];
    // A 5 m gap gives 3 steps, at t = 0, 1/3 and 2/3. The end is left to the next pair, or to the
    // push after the loop, so it is not doubled.
    const int steps = std::max(1, static_cast<int>(std::ceil(distance(p1, p2) / kRoadStep)));
    for (int s = 0; s < steps; ++s)
      line.push_back(catmull_rom(p0, p1, p2, p3, static_cast<float>(s) / steps));
  }
  // Needs at least one point; add_road passes on only roads that had two or more.
  line.push_back(points.back());
  return line;
}

MeshData road_data(const Road& road) {
  MeshData m;
  const std::vector<Vec3> line = centre_line(road.points);
  const float half = road.width / 2;
  std::vector<Vec3> sides;  // the unit vector to the right at each cross section
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Vec3 a = line[i ? i - 1 : 0], b = line[std::min(i + 1, line.size() - 1)];
    Vec3 along = b - a;
    // Flattened so that the road stays level from side to side on a slope.
    along.y = 0;
    const Vec3 right =
        along.magnitude() > 1e-4f ? Vec3{along.z, 0, -along.x}.normalized() : Vec3{1, 0, 0};
    sides.push_back(right);
  }
  const Vec3 up = Vec3::up();
  // A strip from `from` to `to` metres right of the centre, `lift` above the road's ground.
  auto strip = [&](std::size_t i, float from, float to, float lift, Color c) {
    const Vec3 l = Vec3{0, lift, 0};
    // Neighbouring strips share the points of their common cross section, so bends leave no gaps.
    // Paint 0 keeps the road's own colours.
    m.quad(line[i] + sides[i] * from + l, line[i + 1] + sides[i + 1] * from + l,
           line[i + 1] + sides[i + 1] * to + l, line[i] + sides[i] * to + l, up, c, 0);
  };
  float travelled = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    // The lifts rise from asphalt to lines to kerbs, so that overlapping layers do not fight in
    // the depth buffer.
    strip(i, -half, half, 0.03f, kAsphalt);
    // Decided once per section, from the distance at its start: with 2 m sections, those at 0 and
    // 2 are painted, 4 is bare and 6 starts over.
    const bool painted = std::fmod(travelled, 2 * kDash) < kDash;
    if (painted) strip(i, -0.12f, 0.12f, 0.05f, kMarking);
    strip(i, -half + 0.3f, -half + 0.45f, 0.05f, kMarking);
    strip(i, half - 0.45f, half - 0.3f, 0.05f, kMarking);
    // Odd multiples of kRoadStep are red. Sections slightly shorter than the step can give two in
    // a row the same colour.
    const Color kerb = static_cast<int>(travelled / kRoadStep) % 2 ? kKerbRed : kMarking;
    strip(i, -half - kKerbWidth, -half, 0.09f, kerb);
    strip(i, half, half + kKerbWidth, 0.09f, kerb);
    travelled += distance(line[i], line[i + 1]);
  }
  return m;
}

float lattice(int x, int y, int period, std::uint32_t seed) {
  // Wrapping the coordinates makes the noise tile, negatives included: with period 4, both -1 and
  // 3 read cell 3, and 4 reads cell 0.
  std::uint32_t h = static_cast<std::uint32_t>((x % period + period) % period) * 73856093u ^
                    static_cast<std::uint32_t>((y % period + period) % period) * 19349663u ^ seed;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffff) / 65535.0f;
}

float value_noise(float x, float y, int period, std::uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Eases the blend to zero slope at the lattice points, which hides the grid's creases.
  const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  const float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed),
              c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * ux) * (1 - uy) + (c + (d - c) * ux) * uy;
}

}  // namespace

std::vector<ModelVertex> box_mesh() {
  return box_data().vertices;
}
std::vector<ModelVertex> sphere_mesh() {
  return sphere_data().vertices;
}
std::vector<ModelVertex> cylinder_mesh() {
  return cylinder_data().vertices;
}
std::vector<ModelVertex> plane_mesh() {
  return plane_data().vertices;
}
std::vector<ModelVertex> triangle_mesh(const platform::Mesh& mesh) {
  return triangle_data(mesh).vertices;
}
std::vector<ModelVertex> road_mesh(const Road& road) {
  return road_data(road).vertices;
}

std::vector<unsigned char> grain_texels() {
  std::vector<unsigned char> texels(static_cast<std::size_t>(kGrainSize) * kGrainSize * 4);
  for (int y = 0; y < kGrainSize; ++y)
    for (int x = 0; x < kGrainSize; ++x) {
      float broad = 0, fine = 0, weight = 0.5f;
      for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, weight *= 0.5f) {
        // Scales the texture's width to exactly one period, so opposite edges meet. Period 4 makes
        // cells 64 texels wide.
        const float k = static_cast<float>(period) / kGrainSize;
        broad += weight * value_noise(x * k, y * k, period, 1);
      }
      // Three equal octaves with cells of 8, 4 and 2 texels; the different seed keeps them unlike
      // the broad ones.
      for (int octave = 0, period = 32; octave < 3; ++octave, period *= 2)
        fine +=
            value_noise(x * period / float(kGrainSize), y * period / float(kGrainSize), period, 7) /
            3;
      unsigned char* t = &texels[(static_cast<std::size_t>(y) * kGrainSize + x) * 4];
      // The four weights add up to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so dividing restores the
      // range 0 to 1.
      t[0] = static_cast<unsigned char>(std::clamp(broad / 0.9375f, 0.0f, 1.0f) * 255);
      t[1] = static_cast<unsigned char>(std::clamp(fine, 0.0f, 1.0f) * 255);
      t[2] = 0;
      t[3] = 255;
    }
  return texels;
}

}  // namespace player
