/*
 * Draws the world of a `Frame` with OpenGL, into the framebuffer and viewport that are bound when
 * `draw` is called. The constructor builds the programs, basic shapes, shadow map, water grid and
 * particle buffer, and the destructor frees them, so both need the GL context to be current. Each
 * `draw` runs its passes in a fixed order, from the shadow map through the opaque solids to the
 * blended ones, and every pass relies on the depth and blend state the one before it left. Meshes,
 * models and roads are uploaded when first drawn and kept in caches. Wheel angles and particles
 * are carried from frame to frame and move by the difference in `frame.time`.
 */
#include "player/world_draw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"
#include "player/gl_program.h"
#include "player/world_meshes.h"
#include "player/world_shaders.h"

namespace player {

using platform::Quat;
using platform::Vec3;

namespace {

using namespace world_shaders;

// A shader given without its version line shares the common part, after the defines.
std::string with_common(const char* source, const char* defines) {
  // GLSL wants `#version` before anything else but comments and blanks, so the defines go after it
  // and before the common part that may test them. A source that starts with '#' is taken whole,
  // and `defines` is then not used.
  return source[0] == '#' ? std::string(source)
                          : std::string("#version 330 core\n") + defines + kCommon + source;
}

// Both stages get the same defines, so a variant's vertex and fragment shaders agree on what they
// pass between them.
GLuint program(const char* vertex, const char* fragment, const char* defines = "") {
  const std::string frag = with_common(fragment, defines), vert = with_common(vertex, defines);
  return link_program(vert.c_str(), frag.c_str());
}

// ---- Buffers ----

struct GpuMesh {
  // A `vao` of 0 marks a mesh that is not uploaded yet; the caches test it to decide whether to
  // build one.
  GLuint vao = 0, vbo = 0;
  GLsizei count = 0;
  // For a Mesh it is the sum of its vertex and triangle entries, for a road the fingerprint of its
  // points; a different value makes the cache build the mesh again.
  std::size_t source_size = 0;  // of the Mesh or road it was made from
  bool closed = false;          // wound outward, drawn from the front only (wind_outward)
};

// A model's triangles, already wound as its parts say.
GpuMesh upload(const std::vector<ModelVertex>& vertices) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glBindVertexArray(g.vao);
  // The buffer has to be bound before the attribute calls below: each of them records in the
  // vertex array the buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ModelVertex)),
               vertices.data(), GL_STATIC_DRAW);
  constexpr GLsizei kStride = sizeof(ModelVertex);
  // The shaders' inputs by number: 0 is the position, 1 the normal from `nx` on, 2 the four colour
  // floats from `r` on.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(offsetof(ModelVertex, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(offsetof(ModelVertex, r)));
  g.count = static_cast<GLsizei>(vertices.size());
  return g;
}

// A shape's triangles, turned to face outward when they make a closed surface.
GpuMesh upload_shape(std::vector<ModelVertex> vertices) {
  // This may reorder the vertices, so it has to run before they are copied to the GPU.
  const bool closed = wind_outward(vertices, 0, vertices.size());
  GpuMesh g = upload(vertices);
  g.closed = closed;
  return g;
}

// Closed surfaces show only their fronts; the world's axes are left-handed, so a front wound
// outward runs clockwise on the screen, and counter-clockwise under a mirroring matrix.
void cull_back_faces(bool closed, const Mat4& model) {
  // An open surface, such as a flat plane, would vanish from one side if its backs were culled.
  if (!closed) {
    glDisable(GL_CULL_FACE);
    return;
  }
  const auto& m = model.m;
  // The determinant of the upper 3x3 part; its sign tells whether the matrix mirrors. A scale of
  // (-1, 1, 1) gives -1, which turns the triangles' order round on the screen and so selects
  // `GL_CCW`.
  const float det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                    m[8] * (m[1] * m[6] - m[5] * m[2]);
  glEnable(GL_CULL_FACE);
  glFrontFace(det < 0 ? GL_CCW : GL_CW);
}

void release(GpuMesh& g) {
  glDeleteBuffers(1, &g.vbo);
  glDeleteVertexArrays(1, &g.vao);
  // Back to the empty state, so that `vao` reads 0 and the entry can be filled again.
  g = {};
}

// ---- Matrices ----

Mat4 inverse(const Mat4& a) {
  // The inverse by cofactors: `inv` first holds the adjugate, which is divided by the determinant
  // at the end. For a scale of 2 on x, y and z, `inv[0]` is 4 and the determinant 8, which leaves
  // 0.5.
  const auto& m = a.m;
  Mat4 r;
  auto& inv = r.m;
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // A matrix that cannot be inverted gives the identity, which keeps infinities out of the
  // uniforms.
  if (std::abs(det) < 1e-12f) return Mat4::identity();
  for (float& v : inv) v /= det;
  return r;
}

// The inverse transpose of the matrix's turning part: normals stay square to scaled surfaces.
std::array<float, 9> normal_matrix(const Mat4& model) {
  const auto& m = model.m;
  const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
              i = m[10];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  // A model flattened to no volume has no inverse; a factor of 0 then gives an all-zero result
  // instead of a division by zero.
  const float k = std::abs(det) > 1e-12f ? 1 / det : 0;
  // Column-major inverse transpose: the cofactor matrix over the determinant.
  return {A * k,
          B * k,
          C * k,
          -(b * i - c * h) * k,
          (a * i - c * g) * k,
          -(a * h - b * g) * k,
          (b * f - c * e) * k,
          -(a * f - c * d) * k,
          (a * e - b * d) * k};
}

// An orthographic view along the sun onto a square of `half` metres around `focus`.
Mat4 sun_view_projection(Vec3 focus, Vec3 sun, float half) {
  const Vec3 dir = sun.normalized();
  // With the sun almost straight overhead, the up axis would be nearly parallel to the view and
  // leave its sideways direction undefined, so forward takes its place.
  const Quat facing =
      Quat::look_rotation(dir, std::abs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
  // Stepping back 150 m puts `focus` near the middle of the depth range from 1 to 300, so casters
  // between it and the sun are caught as well as what lies behind it.
  const Vec3 eye = focus - dir * 150;
  Mat4 ortho = Mat4::identity();
  constexpr float kNear = 1, kFar = 300;
  // Scales `half` metres to 1: with 32, the map shows 64 m from edge to edge.
  ortho.m[0] = 1 / half;
  ortho.m[5] = 1 / half;
  ortho.m[10] = -2 / (kFar - kNear);
  ortho.m[14] = -(kFar + kNear) / (kFar - kNear);
  return ortho * Mat4::view(eye, facing);
}

// Over the 64 m that the map covers, this is 16 texels a metre, about 6 cm each. Raising
// `kShadowHalf` alone makes the shadows coarser.
constexpr int kShadowSize = 1024;
constexpr float kShadowHalf = 32;   // metres around the focus the shadow map covers
constexpr float kWaterReach = 600;  // metres of water drawn around the eye
// On each side of the grid: 1200 m over 48 cells makes a cell 25 m wide where the plane's edge
// does not cut the grid.
constexpr int kWaterCells = 48;
// Also sets the rate of emission in `update_particles`, which aims at keeping this many alive.
constexpr std::size_t kMaxParticles = 160;  // per system
// The attribute layout in the constructor and the order of the values in `draw_particles` both
// have to follow this.
constexpr int kParticleFloats = 10;         // position, corner and size, colour

// The ground's grain, made once, so that its pattern costs one texture read a pixel.
GLuint grain_texture() {
  const std::vector<unsigned char> texels = grain_texels();
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kGrainSize, kGrainSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texels.data());
  // The minifying filter below reads the smaller levels, so they have to exist; without them the
  // texture would be incomplete.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Repeating on both axes lets one small picture tile over ground of any size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return id;
}

}  // namespace

// Where a lit program takes its values.
struct Uniforms {
  // `lit_program` fills these by position, so a new entry has to go into both lists at the same
  // place.
  GLint mvp, model, normal_matrix, shadow, color, offset, ambient, sun, sun_colour, light_count,
      light_dir, light_colour, shadow_map, eye, grain;
};

struct LitProgram {
  GLuint id = 0;
  Uniforms u{};
};

// Builds one variant of the shared lit shader; the defines choose what it shades and whether it
// reads the shadow map.
LitProgram lit_program(const std::string& defines) {
  LitProgram l;
  l.id = program(kLitVertex, kLitFragment, defines.c_str());
  const auto at = [&](const char* name) { return glGetUniformLocation(l.id, name); };
  // A uniform that a variant does not use gets -1, and OpenGL ignores values set at -1, so one
  // `Uniforms` serves all the variants.
  l.u = {at("u_mvp"),        at("u_model"),       at("u_normal_matrix"), at("u_shadow"),
         at("u_color"),      at("u_offset"),      at("u_ambient"),       at("u_sun"),
         at("u_sun_colour"), at("u_light_count"), at("u_light_dir"),     at("u_light_colour"),
         at("u_shadow_map"), at("u_eye"),         at("u_grain")};
  return l;
}

// The OpenGL objects of one painter. The maps gain an entry when something is first drawn, and
// entries stay until the painter is destroyed, even if their object has left the world.
struct WorldPainter::Gpu {
  LitProgram lit, ground, asphalt, patterned;  // the surfaces' programs (kLitFragment)
  GLuint depth = 0, sky = 0, water = 0, foaming = 0, particles = 0;
  GLint depth_mvp = -1;
  // Indexed by the value of `Shape`, so the order has to follow that enum.
  GpuMesh shapes[4];                                  // box, sphere, cylinder, plane
  std::unordered_map<std::uint64_t, GpuMesh> meshes;  // by Mesh component id
  std::unordered_map<std::string, GpuMesh> models;    // by model name
  std::unordered_map<std::uint64_t, GpuMesh> roads;   // by renderer id
  GLuint shadow_fbo = 0, shadow_map = 0;
  GLuint grain = 0;  // the ground's tiling noise
  // Has no attributes. The core profile refuses to draw without a bound vertex array, even for the
  // sky, which reads no buffer.
  GLuint empty_vao = 0;
  GLuint water_vao = 0, water_vbo = 0;
  GLsizei water_count = 0;
  // This frame's runs of water cells without foam and with it: first vertices and counts.
  std::vector<GLint> calm_first, foam_first;
  std::vector<GLsizei> calm_count, foam_count;
  GLuint particle_vao = 0, particle_vbo = 0;
  // Written by `draw_shadow_map` and read by the lit passes after it, which is why the shadow pass
  // comes first. Without a shadow map it stays all zero.
  Mat4 sun_view_projection;
  bool shadows = false;

  GLint at(GLuint p, const char* name) const { return glGetUniformLocation(p, name); }
};

WorldPainter::WorldPainter(std::filesystem::path models_folder)
    : gpu_(std::make_unique<Gpu>()), models_(std::move(models_folder)) {
  Gpu& g = *gpu_;
  g.depth = program(kDepthVertex, kDepthFragment);
  g.sky = program(kSkyVertex, kSkyFragment);
  g.water = program(kWaterVertex, kWaterFragment);
  // The same water shader with foam compiled in, so that cells out of every vessel's reach can use
  // the plain program.
  g.foaming = program(kWaterVertex, kWaterFragment, "#define FOAM\n");
  g.particles = program(kParticleVertex, kParticleFragment);
  g.depth_mvp = g.at(g.depth, "u_mvp");
  g.shapes[0] = upload_shape(box_mesh());
  g.shapes[1] = upload_shape(sphere_mesh());
  g.shapes[2] = upload_shape(cylinder_mesh());
  g.shapes[3] = upload_shape(plane_mesh());
  glGenVertexArrays(1, &g.empty_vao);
  g.grain = grain_texture();

  glGenTextures(1, &g.shadow_map);
  glBindTexture(GL_TEXTURE_2D, g.shadow_map);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Beyond the map's square nothing is in shadow: its border is as far from the sun as can be.
  const float far_away[4] = {1, 1, 1, 1};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, far_away);
  // A read of this texture compares the given depth with the stored one and returns how much of it
  // is lit; with linear filtering the results of neighbouring texels are blended, which softens
  // the edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &g.shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadow_map, 0);
  // The framebuffer has depth and no colour, so OpenGL is told that no colour is written or read.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  g.shadows = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!g.shadows) platform::log::warning("the shadow map could not be made; no shadows");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Known only after the framebuffer check, so the lit programs are compiled after it: without a
  // map they are built not to look for one.
  const std::string shadows = g.shadows ? "" : "#define NO_SHADOWS\n";
  g.lit = lit_program(shadows);
  g.ground = lit_program(shadows + "#define GROUND\n");
  g.asphalt = lit_program(shadows + "#define ASPHALT\n");
  g.patterned = lit_program(shadows + "#define PATTERNED\n");

  // The water grid: cells of a unit square, placed and sized in the shader's world.
  std::vector<float> grid;
  // Two triangles a cell, 48 * 48 * 6 = 13824 vertices, laid row by row. `draw_water` counts on
  // this order: the cell at row r and column c starts at vertex (r * 48 + c) * 6.
  for (int z = 0; z < kWaterCells; ++z)
    for (int x = 0; x < kWaterCells; ++x)
      for (auto [dx, dz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}) {
        // Corners run from 0 to 1 over the grid: the last cell's far side is (47 + 1) / 48 = 1.
        grid.push_back(static_cast<float>(x + dx) / kWaterCells);
        grid.push_back(static_cast<float>(z + dz) / kWaterCells);
      }
  glGenVertexArrays(1, &g.water_vao);
  glGenBuffers(1, &g.water_vbo);
  glBindVertexArray(g.water_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.water_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  g.water_count = static_cast<GLsizei>(grid.size() / 2);

  glGenVertexArrays(1, &g.particle_vao);
  glGenBuffers(1, &g.particle_vbo);
  glBindVertexArray(g.particle_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.particle_vbo);
  // Three floats of position, three of corner and size, four of colour: the offsets below are 0, 3
  // and 6 floats.
  constexpr GLsizei kParticleStride = kParticleFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kParticleStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kParticleStride,
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                        reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);
}

WorldPainter::~WorldPainter() {
  // Meshes that were never filled hold the name 0, which the glDelete calls ignore.
  Gpu& g = *gpu_;
  for (auto& s : g.shapes) release(s);
  for (auto* cache : {&g.meshes, &g.roads})
    for (auto& [id, m] : *cache) release(m);
  for (auto& [name, m] : g.models) release(m);
  glDeleteVertexArrays(1, &g.empty_vao);
  glDeleteVertexArrays(1, &g.water_vao);
  glDeleteBuffers(1, &g.water_vbo);
  glDeleteVertexArrays(1, &g.particle_vao);
  glDeleteBuffers(1, &g.particle_vbo);
  glDeleteFramebuffers(1, &g.shadow_fbo);
  glDeleteTextures(1, &g.shadow_map);
  glDeleteTextures(1, &g.grain);
  for (GLuint p : {g.lit.id, g.ground.id, g.asphalt.id, g.patterned.id, g.depth, g.sky, g.water,
                   g.foaming, g.particles})
    glDeleteProgram(p);
}

Color WorldPainter::horizon() {
  return {0.78f, 0.86f, 0.93f, 1};
}

namespace {

// The sun: the scene's first light, or the default from above; the others light as they are.
const LightSource& sun_of(const Frame& frame) {
  // Static, so that the returned reference stays valid after the call.
  static const LightSource kDefault{};
  return frame.lights.empty() ? kDefault : frame.lights.front();
}

// The opaque and the see-through pass both split the solids by this test, so a solid is drawn in
// one of them and not in both. The shadow pass leaves out the see-through ones.
bool see_through(const Solid& s) {
  return s.color.a < 0.999f;
}

Vec3 eye_forward(const Frame& frame) {
  return frame.camera.rotation * Vec3::forward();
}

}  // namespace

void WorldPainter::draw(const Frame& frame, platform::World& world) {
  // Remembered because the shadow pass binds its own framebuffer and viewport; the picture may go
  // to a target other than the window's.
  GLint target = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  if (gpu_->shadows) {
    draw_shadow_map(frame);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  // The order matters. Opaque solids fill the depth buffer first, so the sky is shaded just where
  // nothing covers it. Water, see-through solids and particles blend with the colours already
  // there, so what lies behind them has to be drawn before.
  draw_opaque(frame, world);
  draw_sky(frame);
  draw_water(frame);
  draw_see_through(frame, world);
  draw_particles(frame);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Turns a wheel by the distance rolled over its radius: 9 m/s for 0.05 s on a radius of 0.45 m is
// 1 radian. The state belongs to the vehicle, so a second solid of the same vehicle in a frame
// sees no time passed and gets the same angle.
float WorldPainter::wheel_spin(const PartMotion& motion, float time) {
  Spin& s = spins_[motion.vehicle];
  // Time that runs backwards counts as none, and a long gap as a quarter of a second.
  const float dt = std::clamp(time - s.time, 0.0f, 0.25f);
  s.time = time;
  // The remainder keeps the angle within one turn, where a float is still precise after a long
  // drive. Negative speeds give negative angles.
  s.angle = std::fmod(s.angle + motion.speed * dt / std::max(motion.wheel_radius, 0.05f),
                      2 * platform::kPi);
  return s.angle;
}

void WorldPainter::draw_shadow_map(const Frame& frame) {
  Gpu& g = *gpu_;
  // The square the map covers lies ahead of the eye, where the shadows are seen.
  const Vec3 ahead = eye_forward(frame);
  // 19.2 m ahead for a level view. The flattened direction is not made unit length again, so a
  // camera looking down draws the square in towards itself.
  Vec3 focus = frame.camera.position + Vec3{ahead.x, 0, ahead.z} * (kShadowHalf * 0.6f);
  focus.y = frame.camera.position.y - 3;
  g.sun_view_projection = sun_view_projection(focus, sun_of(frame).direction, kShadowHalf);
  glBindFramebuffer(GL_FRAMEBUFFER, g.shadow_fbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(g.depth);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths a little away from the sun, so that a lit surface does not shadow
  // itself in stripes.
  glPolygonOffset(2, 4);
  for (const Solid& s : frame.solids) {
    // Leaves out solids that cannot matter to the map: 48 m plus the solid's own radius reaches
    // just past the square's corners, which lie about 45 m from its middle.
    if (!s.casts_shadow || see_through(s) ||
        distance(s.centre, focus) > kShadowHalf * 1.5f + s.radius)
      continue;
    const auto draw_part = [&](const GpuMesh& mesh, const Mat4& model, GLint first, GLsizei n) {
      const Mat4 mvp = g.sun_view_projection * model;
      glUniformMatrix4fv(g.depth_mvp, 1, GL_FALSE, mvp.m.data());
      glBindVertexArray(mesh.vao);
      glDrawArrays(GL_TRIANGLES, first, n);
    };
    if (const Model* model = s.model_name.empty() ? nullptr : models_.get(s.model_name)) {
      const GpuMesh& mesh = g.models[s.model_name];
      // Models are uploaded by `draw_solid`, later in the frame, so a model casts its shadow from
      // its second frame on. The lookup above has by then made an empty entry, which `draw_solid`
      // fills.
      if (!mesh.vao) continue;
      // Parts stand at their own `place` here, without the wheel spin and other motion that
      // `draw_solid` adds through `part_pose`.
      for (const ModelPart& part : model->parts)
        draw_part(mesh, s.model * part.place, static_cast<GLint>(part.first),
                  static_cast<GLsizei>(part.count));
    } else if (s.shape != Shape::mesh) {
      // A `Shape::mesh` without a model casts no shadow: its value lies beyond the four basic
      // shapes.
      draw_part(g.shapes[static_cast<int>(s.shape)], s.model, 0,
                g.shapes[static_cast<int>(s.shape)].count);
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

namespace {

// The frame's lights, eye and textures on a lit program.
void bind_lit(const LitProgram& p, const Frame& frame, GLuint shadow_map, GLuint grain) {
  const Uniforms& u = p.u;
  // Has to come before the glUniform calls, which set values on the program in use.
  glUseProgram(p.id);
  const LightSource& sun = sun_of(frame);
  const Vec3 sun_dir = sun.direction.normalized();
  glUniform3f(u.eye, frame.camera.position.x, frame.camera.position.y, frame.camera.position.z);
  glUniform3f(u.sun, sun_dir.x, sun_dir.y, sun_dir.z);
  glUniform3f(u.sun_colour, sun.color.r * sun.intensity, sun.color.g * sun.intensity,
              sun.color.b * sun.intensity);
  glUniform3f(u.ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b);
  // Further lights that shine at all; directional, they reach every solid.
  std::vector<float> dirs, colours;
  int count = 0;
  // The first light is the sun and is sent above, so this starts at the second. At most three are
  // sent, and a light that is dark or black does not use up one of the three places.
  for (std::size_t i = 1; i < frame.lights.size() && count < 3; ++i) {
    const LightSource& l = frame.lights[i];
    if (l.intensity <= 0 || (l.color.r + l.color.g + l.color.b) <= 0) continue;
    const Vec3 d = l.direction.normalized();
    dirs.insert(dirs.end(), {d.x, d.y, d.z});
    colours.insert(colours.end(),
                   {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity});
    ++count;
  }
  glUniform1i(u.light_count, count);
  if (count) {
    glUniform3fv(u.light_dir, count, dirs.data());
    glUniform3fv(u.light_colour, count, colours.data());
  }
  // The shadow map sits on unit 1 and the grain on unit 0, which is left as the active unit.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadow_map);
  glUniform1i(u.shadow_map, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, grain);
  glUniform1i(u.grain, 0);
}

}  // namespace

// A texture wins over the ground surface. The result refers to a member of `Gpu`, and
// `draw_opaque` compares its address to find the solids of a program.
const LitProgram& WorldPainter::program_for(const Solid& s) const {
  if (s.textured) return gpu_->patterned;
  return s.surface == Surface::ground ? gpu_->ground : gpu_->lit;
}

// Draws a solid with the lit program that `bind_lit` has just put in use; `u` has to be that
// program's. A named model comes first, and when it cannot be had the solid's shape is drawn in
// its place.
void WorldPainter::draw_solid(const Solid& s, const Frame& frame, platform::World& world,
                              const Uniforms& u) {
  Gpu& g = *gpu_;
  const auto draw = [&](const GpuMesh& mesh, const Mat4& model, GLint first, GLsizei n,
                        bool closed) {
    // Done for each part, since a part's own matrix may mirror and parts may be open or closed.
    cull_back_faces(closed, model);
    const Mat4 mvp = frame.view_projection * model;
    const Mat4 shadow = g.sun_view_projection * model;
    const auto normals = normal_matrix(model);
    glUniformMatrix4fv(u.mvp, 1, GL_FALSE, mvp.m.data());
    glUniformMatrix4fv(u.model, 1, GL_FALSE, model.m.data());
    glUniformMatrix3fv(u.normal_matrix, 1, GL_FALSE, normals.data());
    glUniformMatrix4fv(u.shadow, 1, GL_FALSE, shadow.m.data());
    glUniform4f(u.color, s.color.r, s.color.g, s.color.b, s.color.a);
    if (u.offset >= 0) glUniform2f(u.offset, s.offset_x, s.offset_y);
    glBindVertexArray(mesh.vao);
    glDrawArrays(GL_TRIANGLES, first, n);
  };
  if (!s.model_name.empty()) {
    if (const Model* model = models_.get(s.model_name)) {
      GpuMesh& mesh = g.models[s.model_name];
      // Uploaded once for a name; solids that share the model share this mesh and differ in their
      // matrices.
      if (!mesh.vao) mesh = upload(model->vertices);
      const float spin = s.motion.vehicle ? wheel_spin(s.motion, frame.time) : 0;
      for (const ModelPart& part : model->parts)
        draw(mesh, s.model * part_pose(part, spin, s.motion), static_cast<GLint>(part.first),
             static_cast<GLsizei>(part.count), part.closed);
      return;
    }
  }
  // The remainder keeps the index in range for `Shape::mesh`, whose value is 4. The box it picks
  // is then replaced below, or the method returns first.
  const GpuMesh* mesh = &g.shapes[static_cast<int>(s.shape) % 4];
  if (s.shape == Shape::mesh) {
    auto* source = dynamic_cast<platform::Mesh*>(world.component(s.mesh));
    // The Mesh may be gone from the world by now; then nothing is drawn for this solid.
    if (!source) return;
    GpuMesh& cached = g.meshes[s.mesh];
    // Compared with the size at upload: the mesh is rebuilt when the number of its vertices or
    // triangle entries changes.
    const std::size_t size = source->vertices.size() + source->triangles.size();
    if (!cached.vao || cached.source_size != size) {
      // The old buffers have to be freed before the entry is overwritten, or their names would be
      // lost.
      if (cached.vao) release(cached);
      cached = upload_shape(triangle_mesh(*source));
      cached.source_size = size;
    }
    mesh = &cached;
  }
  draw(*mesh, s.model, 0, mesh->count, mesh->closed);
}

// Nearest first, so that what they hide fails the depth test unshaded: the things on the
// ground, then the roads over it, then the ground itself; patterned surfaces after them. Each
// surface's program draws its solids in turn.
void WorldPainter::draw_opaque(const Frame& frame, platform::World& world) {
  Gpu& g = *gpu_;
  // A member used again each frame, so that its memory is kept and the list need not grow anew.
  std::vector<const Solid*>& order = order_;
  order.clear();
  for (const Solid& s : frame.solids)
    if (!see_through(s)) order.push_back(&s);
  const Vec3 eye = frame.camera.position;
  const auto key = [&](const Solid* s) {
    // The distance to the near side of the solid's sphere: a centre 30 m away with a radius of 5
    // gives 25. With the eye inside the sphere it is 0, so large things around the viewer come
    // first.
    return std::max(distance(s->centre, eye) - s->radius, 0.0f);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const Solid* a, const Solid* b) { return key(a) < key(b); });
  for (const LitProgram* p : {&g.lit, &g.ground, &g.patterned}) {
    // Roads are drawn at this point even if no solid has the ground surface.
    if (p == &g.ground) draw_roads(frame);
    bool bound = false;
    for (const Solid* s : order) {
      if (&program_for(*s) != p) continue;
      // Bound at the first solid that needs it, so a program without solids costs nothing. The
      // flag starts anew for each program, as `draw_roads` binds another one in between.
      if (!bound) bind_lit(*p, frame, g.shadow_map, g.grain);
      bound = true;
      draw_solid(*s, frame, world, p->u);
    }
  }
  glDisable(GL_CULL_FACE);
}

// See-through solids (a ghost) over what they cover, farthest first, hiding nothing behind.
void WorldPainter::draw_see_through(const Frame& frame, platform::World& world) {
  Gpu& g = *gpu_;
  std::vector<const Solid*> order;
  for (const Solid& s : frame.solids)
    if (see_through(s)) order.push_back(&s);
  if (order.empty()) return;
  const Vec3 eye = frame.camera.position;
  // Blending depends on the order, so the far ones have to be in the picture before the near ones
  // cover them. Here it is the centres that are compared, without the radius.
  std::stable_sort(order.begin(), order.end(), [&](const Solid* a, const Solid* b) {
    return distance(a->centre, eye) > distance(b->centre, eye);
  });
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const Solid* s : order) {
    const LitProgram& p = program_for(*s);
    // Bound for each solid, since neighbours in this order may need different programs.
    bind_lit(p, frame, g.shadow_map, g.grain);
    draw_solid(*s, frame, world, p.u);
  }
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void WorldPainter::draw_roads(const Frame& frame) {
  Gpu& g = *gpu_;
  if (frame.roads.empty()) return;
  bind_lit(g.asphalt, frame, g.shadow_map, g.grain);
  const Uniforms& u = g.asphalt.u;
  // The road mesh is uploaded without being wound outward, so both of its sides are drawn.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pulls the road slightly towards the eye, so that it wins over ground at the same height
  // without flicker. As it is drawn first, the ground under it then fails the depth test.
  glPolygonOffset(-1, -2);
  const Mat4 identity = Mat4::identity();
  const auto normals = normal_matrix(identity);
  // The road's points are already in world space, so the model matrix is the identity and the view
  // projection alone serves as the mvp.
  glUniformMatrix4fv(u.mvp, 1, GL_FALSE, frame.view_projection.m.data());
  glUniformMatrix4fv(u.model, 1, GL_FALSE, identity.m.data());
  glUniformMatrix3fv(u.normal_matrix, 1, GL_FALSE, normals.data());
  glUniformMatrix4fv(u.shadow, 1, GL_FALSE, g.sun_view_projection.m.data());
  glUniform4f(u.color, 1, 1, 1, 1);
  for (const Road& road : frame.roads) {
    GpuMesh& mesh = g.roads[road.id];
    // Rebuilt when the route's points change (an edited course), by a cheap fingerprint.
    std::size_t print = road.points.size();
    // Folds in each point to a tenth of a unit, in order. Points (1, 0, 0) and (2, 0, 0) start
    // from 2, then give 2 * 31 + 10 = 72 and 72 * 31 + 20 = 2252.
    for (const Vec3& p : road.points)
      print = print * 31 + static_cast<std::size_t>(std::lround((p.x + 3 * p.y + 7 * p.z) * 10));
    if (!mesh.vao || mesh.source_size != print) {
      if (mesh.vao) release(mesh);
      mesh = upload(road_mesh(road));
      mesh.source_size = print;
    }
    glBindVertexArray(mesh.vao);
    glDrawArrays(GL_TRIANGLES, 0, mesh.count);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldPainter::draw_sky(const Frame& frame) {
  Gpu& g = *gpu_;
  glUseProgram(g.sky);
  // Takes points of the screen back into the world, from which a direction of view for each pixel
  // can be had.
  const Mat4 inverse_vp = inverse(frame.view_projection);
  glUniformMatrix4fv(g.at(g.sky, "u_inverse_view_projection"), 1, GL_FALSE, inverse_vp.m.data());
  const Vec3 sun = sun_of(frame).direction.normalized();
  glUniform3f(g.at(g.sky, "u_sun"), sun.x, sun.y, sun.z);
  // The sky leaves the depth buffer as it was, so that the blended passes after it are hidden by
  // solids and not by the sky.
  glDepthMask(GL_FALSE);
  glBindVertexArray(g.empty_vao);
  // One triangle without vertex data: the shader has just the vertex's number to place it by.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

namespace {

// The foam trailing behind a vessel: metres.
float wake_trail(const Wake& w) {
  // At 10 m/s the trail is 25 m long; from 16 m/s on it stays at 40, and at rest or going
  // backwards there is none.
  return std::clamp(w.speed * 2.5f, 0.0f, 40.0f);
}

// A vessel's heading on the water: the sine and cosine of her course (along x and z).
std::array<float, 2> heading(const Wake& w) {
  const float across = std::hypot(w.forward.x, w.forward.z);
  // A vessel pointing straight up or down, or without a direction, counts as heading along +z,
  // which avoids dividing by zero.
  if (across <= 0) return {0, 1};
  return {w.forward.x / across, w.forward.z / across};
}

// Where a vessel's foam can show, as the foaming shader draws it: her hull's ring, and her
// trail behind her, widening to its end.
struct FoamArea {
  float x = 0, z = 0, fx = 0, fz = 1;  // her middle and heading
  float behind = 0, ahead = 0, half_width = 0;

  explicit FoamArea(const Wake& w) : x(w.position.x), z(w.position.z) {
    // For a length of 8 m at 10 m/s, `half` is 4 and `trail` 25, so the area runs 5.2 m ahead and
    // 29 m behind and is 4 m wide to each side. These factors have to cover what the foaming
    // shader draws, or foam would be cut off at a cell's edge.
    const float half = std::max(w.length, 0.01f) * 0.5f, trail = wake_trail(w);
    const std::array<float, 2> course = heading(w);
    fx = course[0], fz = course[1];
    ahead = 1.3f * half;
    behind = std::max(ahead, half + trail);
    half_width = std::max(0.585f * half, 0.25f * half + 0.12f * trail);
  }
  // A circle of this radius around the vessel holds the whole area, whatever the heading.
  float reach() const { return behind + half_width; }
  // Whether it reaches into the square from (x0, z0) to (x1, z1).
  bool touches(float x0, float z0, float x1, float z1) const {
    // Measures the square's corners along the heading and across it, and compares both spans with
    // the area's. Near a corner of the area it may say yes to a square that is just missed, which
    // costs some shading and loses no foam.
    float along[2] = {1e30f, -1e30f}, across[2] = {1e30f, -1e30f};
    for (float cx : {x0, x1})
      for (float cz : {z0, z1}) {
        const float a = (cx - x) * fx + (cz - z) * fz, b = (cx - x) * fz - (cz - z) * fx;
        along[0] = std::min(along[0], a), along[1] = std::max(along[1], a);
        across[0] = std::min(across[0], b), across[1] = std::max(across[1], b);
      }
    return along[1] >= -behind && along[0] <= ahead && across[1] >= -half_width &&
           across[0] <= half_width;
  }
};

}  // namespace

void WorldPainter::draw_water(const Frame& frame) {
  Gpu& g = *gpu_;
  if (frame.waters.empty()) return;
  const Vec3 eye = frame.camera.position;
  const LightSource& sun = sun_of(frame);
  const Vec3 sun_dir = sun.direction.normalized();
  // Four is what `places` and `shapes` hold, at four floats a wake; further vessels leave no foam.
  const std::size_t wakes = std::min<std::size_t>(frame.wakes.size(), 4);
  // Both programs get the same values, so that calm and foaming cells meet without a seam.
  // `g.foaming` comes last and stays in use, which the wake uniforms below rely on.
  for (GLuint p : {g.water, g.foaming}) {
    glUseProgram(p);
    glUniformMatrix4fv(g.at(p, "u_view_projection"), 1, GL_FALSE, frame.view_projection.m.data());
    glUniform1f(g.at(p, "u_time"), frame.time);
    glUniform3f(g.at(p, "u_eye"), eye.x, eye.y, eye.z);
    glUniform3f(g.at(p, "u_sun"), sun_dir.x, sun_dir.y, sun_dir.z);
    glUniform3f(g.at(p, "u_sun_colour"), sun.color.r * sun.intensity, sun.color.g * sun.intensity,
                sun.color.b * sun.intensity);
  }
  std::array<float, 16> places{}, shapes{};
  for (std::size_t i = 0; i < wakes; ++i) {
    const Wake& w = frame.wakes[i];
    const auto [fx, fz] = heading(w);
    const float half = std::max(w.length, 0.01f) * 0.5f, trail = wake_trail(w);
    const float place[4] = {w.position.x, w.position.z, fx, fz};
    // Half length, its inverse, the trail's inverse and the foam's strength: 8 m at 3 m/s gives 4,
    // 0.25, 0.133 and 0.3. Without a trail the last two are 0, which avoids dividing by zero.
    const float shape[4] = {half, 1 / half, trail > 0 ? 1 / trail : 0,
                            trail > 0 ? std::clamp(w.speed * 0.1f, 0.0f, 0.6f) : 0};
    std::copy_n(place, 4, &places[4 * i]);
    std::copy_n(shape, 4, &shapes[4 * i]);
  }
  glUniform1i(g.at(g.foaming, "u_wake_count"), static_cast<GLint>(wakes));
  if (wakes) {
    glUniform4fv(g.at(g.foaming, "u_wake_place"), static_cast<GLsizei>(wakes), places.data());
    glUniform4fv(g.at(g.foaming, "u_wake_shape"), static_cast<GLsizei>(wakes), shapes.data());
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glBindVertexArray(g.water_vao);
  const float cell = 2 * kWaterReach / kWaterCells;
  for (const Water& w : frame.waters) {
    // The grid follows the eye, in whole cells so that the swells do not slide, within the
    // plane's own area.
    const float x0 =
        std::max(w.centre.x - w.half_x, std::floor((eye.x - kWaterReach) / cell) * cell);
    // With the eye at x = 110, (110 - 600) / 25 is -19.6, rounded down to -20, so the grid runs
    // from -500 to 700. Where the plane ends sooner, the 48 cells shrink to fit.
    const float x1 = std::min(w.centre.x + w.half_x, x0 + 2 * kWaterReach);
    const float z0 =
        std::max(w.centre.z - w.half_z, std::floor((eye.z - kWaterReach) / cell) * cell);
    const float z1 = std::min(w.centre.z + w.half_z, z0 + 2 * kWaterReach);
    // The eye is so far outside the plane that none of it is within reach.
    if (x1 <= x0 || z1 <= z0) continue;
    // The cells each vessel's foam can reach, by row: [first, last) columns.
    std::array<std::pair<int, int>, kWaterCells> foams;
    // An empty range in each row: its start lies past its end, so the first cell that foams sets
    // both through the min and max below.
    foams.fill({kWaterCells, 0});
    const auto column = [&](float x, float from, float size) {
      return static_cast<int>(std::floor((x - from) / size * kWaterCells));
    };
    const float width = (x1 - x0) / kWaterCells, depth = (z1 - z0) / kWaterCells;
    for (std::size_t i = 0; i < wakes; ++i) {
      const FoamArea foam(frame.wakes[i]);
      const float reach = foam.reach();
      // Rows and columns are cut to the grid, with the ends exclusive. A reach of 33 m around a
      // vessel 120 m from `x0`, with cells of 25 m, covers columns 3 to 6.
      const int r0 = std::max(column(foam.z - reach, z0, z1 - z0), 0);
      const int r1 = std::min(column(foam.z + reach, z0, z1 - z0) + 1, kWaterCells);
      const int c0 = std::max(column(foam.x - reach, x0, x1 - x0), 0);
      const int c1 = std::min(column(foam.x + reach, x0, x1 - x0) + 1, kWaterCells);
      // A row keeps one span. Two vessels in the same row join into one, and the cells between
      // them go through the foaming program as well.
      for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
          if (const float cx = x0 + static_cast<float>(c) * width,
              cz = z0 + static_cast<float>(r) * depth;
              foam.touches(cx, cz, cx + width, cz + depth))
            foams[r] = {std::min(foams[r].first, c), std::max(foams[r].second, c + 1)};
    }
    g.calm_first.clear(), g.calm_count.clear(), g.foam_first.clear(), g.foam_count.clear();
    const auto run = [](std::vector<GLint>& first, std::vector<GLsizei>& count, int row, int from,
                        int to) {
      if (to <= from) return;
      // Six vertices a cell: columns 3 to 6 of row 2 start at vertex (2 * 48 + 3) * 6 = 594 and
      // take 24.
      first.push_back((row * kWaterCells + from) * 6);
      count.push_back((to - from) * 6);
    };
    // Every cell goes into exactly one of the two lists. A cell drawn twice would blend twice and
    // show as a darker or denser square.
    for (int r = 0; r < kWaterCells; ++r) {
      const auto [f0, f1] = foams[r];
      if (f0 >= f1) {
        run(g.calm_first, g.calm_count, r, 0, kWaterCells);
        continue;
      }
      run(g.calm_first, g.calm_count, r, 0, f0);
      run(g.foam_first, g.foam_count, r, f0, f1);
      run(g.calm_first, g.calm_count, r, f1, kWaterCells);
    }
    for (GLuint p : {g.water, g.foaming}) {
      const auto& first = p == g.water ? g.calm_first : g.foam_first;
      const auto& count = p == g.water ? g.calm_count : g.foam_count;
      if (first.empty()) continue;
      glUseProgram(p);
      glUniform2f(g.at(p, "u_origin"), x0, z0);
      glUniform2f(g.at(p, "u_extent"), x1 - x0, z1 - z0);
      glUniform1f(g.at(p, "u_height"), w.centre.y);
      // Draws all the runs of one program in a single call.
      glMultiDrawArrays(GL_TRIANGLES, first.data(), count.data(),
                        static_cast<GLsizei>(first.size()));
    }
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Moves the particles on to this frame's time and adds new ones. A negative `particle_time_`
// counts as no earlier frame, so no time passes then; a long gap counts as 0.1 s.
void WorldPainter::update_particles(const Frame& frame) {
  const float dt = particle_time_ < 0 ? 0 : std::clamp(frame.time - particle_time_, 0.0f, 0.1f);
  particle_time_ = frame.time;
  // Systems that are not in this frame stay unmarked and are dropped at the end, together with
  // their particles.
  for (auto& [id, state] : emitters_) state.seen = false;
  std::uniform_real_distribution<float> spread(-1, 1);
  for (const Emitter& e : frame.emitters) {
    EmitterState& state = emitters_[e.id];
    state.seen = true;
    for (Particle& p : state.particles) {
      // The velocity changes first and then moves the particle, so gravity and drag already act
      // within this step.
      p.age += dt;
      p.velocity.y -= e.gravity * dt;
      p.velocity = p.velocity * (1 - std::min(0.6f * dt, 1.0f));  // air slows them
      p.position = p.position + p.velocity * dt;
    }
    std::erase_if(state.particles, [](const Particle& p) { return p.age >= p.life; });
    // A system that has stopped adds nothing more, but its live particles go on until their time
    // is up.
    if (!e.playing) continue;
    const float life = std::max(e.start_lifetime, 0.05f);
    // A lifetime of 5 s gives 160 / 5 = 32 a second; one of 2 s would give 80, which the next line
    // holds to 40.
    const float rate = static_cast<float>(kMaxParticles) / life;  // as many as live at once
    // Fractions of a particle are saved up: at 32 a second and 60 frames a second about half a
    // particle is owed each frame, so one appears roughly every second frame.
    state.owed += std::min(rate, 40.0f) * dt;
    while (state.owed >= 1 && state.particles.size() < kMaxParticles) {
      state.owed -= 1;
      Particle p;
      const Vec3 jitter{spread(random_), spread(random_), spread(random_)};
      p.position = e.position + jitter * (e.size * 0.3f);
      p.velocity = (e.direction.normalized() + jitter * 0.35f) * e.start_speed;
      // Between 0.7 and 1 times `life`, so that particles born together do not vanish together. It
      // stays above zero, so `draw_particles` can divide by it.
      p.life = life * (0.7f + 0.3f * (spread(random_) + 1) / 2);
      state.particles.push_back(p);
    }
    // While the system is full the debt does not pile up, which would let out a burst once there
    // is room.
    state.owed = std::min(state.owed, 1.0f);
  }
  std::erase_if(emitters_, [](const auto& entry) { return !entry.second.seen; });
}

void WorldPainter::draw_particles(const Frame& frame) {
  Gpu& g = *gpu_;
  update_particles(frame);
  std::vector<float> data;
  for (const Emitter& e : frame.emitters) {
    const auto it = emitters_.find(e.id);
    if (it == emitters_.end()) continue;
    for (const Particle& p : it->second.particles) {
      // Below 1, since `update_particles` has just removed those that reached their full life.
      const float t = p.age / p.life;
      // Grows from 0.6 to 2 times the emitter's size over the particle's life.
      const float size = e.size * (0.6f + 1.4f * t);
      // Fades in over the first eighth of a second, so that particles do not pop up, and fades out
      // to nothing at the end. At age 1 of 4 with an alpha of 0.7 it is 0.7 * 0.75 = 0.525.
      const float alpha = e.color.a * (1 - t) * std::min(1.0f, p.age * 8);
      // Two triangles for each particle. The six vertices share its centre and differ in the signs
      // of their corner, which the shader needs to spread them into a square.
      for (auto [cx, cy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}})
        data.insert(data.end(),
                    {p.position.x, p.position.y, p.position.z, static_cast<float>(cx),
                     static_cast<float>(cy), size, e.color.r, e.color.g, e.color.b, alpha});
    }
  }
  if (data.empty()) return;
  const GLuint p = g.particles;
  glUseProgram(p);
  // The camera's own axes, so that the squares can be spread to face the viewer.
  const Vec3 right = frame.camera.rotation * Vec3::right(), up = frame.camera.rotation * Vec3::up();
  const LightSource& sun = sun_of(frame);
  glUniformMatrix4fv(g.at(p, "u_view_projection"), 1, GL_FALSE, frame.view_projection.m.data());
  glUniform3f(g.at(p, "u_right"), right.x, right.y, right.z);
  glUniform3f(g.at(p, "u_up"), up.x, up.y, up.z);
  glUniform3f(g.at(p, "u_eye"), frame.camera.position.x, frame.camera.position.y,
              frame.camera.position.z);
  glUniform3f(g.at(p, "u_ambient"), frame.ambient.r, frame.ambient.g, frame.ambient.b);
  glUniform3f(g.at(p, "u_sun_colour"), sun.color.r * sun.intensity, sun.color.g * sun.intensity,
              sun.color.b * sun.intensity);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The particles are not sorted, so none may write depth and cut a hole into another; solids
  // still hide them through the depth test.
  glDepthMask(GL_FALSE);
  glBindVertexArray(g.particle_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.particle_vbo);
  // The whole buffer is replaced in each frame that has particles, at whatever size they need.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(data.size() / kParticleFloats));
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace player
