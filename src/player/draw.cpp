#include "player/draw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/log.h"
#include "platform/physics.h"

namespace player {

using platform::Vec3;

namespace {

constexpr const char* kSolidVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_mvp;
uniform mat4 u_model;
out vec3 v_normal;
out vec3 v_world;
out vec3 v_local;
void main() {
  v_local = a_pos;
  v_world = (u_model * vec4(a_pos, 1.0)).xyz;
  v_normal = mat3(transpose(inverse(u_model))) * a_normal;
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

constexpr const char* kSolidFragment = R"(#version 330 core
in vec3 v_normal;
in vec3 v_world;
in vec3 v_local;
out vec4 o_color;
uniform vec4 u_color;
uniform int u_textured;
uniform vec2 u_offset;  // the main texture's offset: moves the pattern across the shape
uniform vec3 u_ambient;
uniform int u_light_count;
uniform vec4 u_light_place[8];  // xyz: direction shone to (w 1) or position (w 0)
uniform vec4 u_light_color[8];  // rgb: colour times intensity, a: range of a point light
void main() {
  vec3 n = normalize(v_normal);
  vec3 lit = u_ambient;
  for (int i = 0; i < u_light_count; ++i) {
    vec3 l;
    float reach = 1.0;
    if (u_light_place[i].w > 0.5) {
      l = normalize(-u_light_place[i].xyz);
    } else {
      vec3 d = u_light_place[i].xyz - v_world;
      float dist = length(d);
      l = d / max(dist, 1e-4);
      reach = clamp(1.0 - dist / max(u_light_color[i].a, 1e-4), 0.0, 1.0);
    }
    lit += u_light_color[i].rgb * max(dot(n, l), 0.0) * reach;
  }
  float pattern = 1.0;
  if (u_textured == 1) {
    vec2 uv = (abs(n.y) > 0.5 ? v_local.xz : (abs(n.x) > 0.5 ? v_local.zy : v_local.xy)) * 4.0;
    vec2 cell = floor(uv + u_offset * 4.0);
    pattern = mod(cell.x + cell.y, 2.0) < 1.0 ? 1.0 : 0.7;
  }
  o_color = vec4(u_color.rgb * lit * pattern, u_color.a);
}
)";

constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFlatFragment = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_texture;
uniform int u_textured;
uniform vec4 u_color;
void main() {
  vec4 t = u_textured == 1 ? texture(u_texture, v_uv) : vec4(1.0);
  o_color = t * u_color;
}
)";

// The clay look: flat tones, a dot screen, a tint from the background atlas cell, a wobble by
// the distortion and time, and the inverse switch.
constexpr const char* kClayFragment = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_texture;
uniform vec2 u_screen;
uniform float u_time;
uniform float u_distortion;
uniform float u_dot_size;
uniform float u_inverse;
uniform vec2 u_cell;
void main() {
  vec2 uv = gl_FragCoord.xy / u_screen;
  uv += u_distortion * 0.01 * vec2(sin(uv.y * 40.0 + u_time), cos(uv.x * 40.0 + u_time));
  vec3 c = texture(u_texture, uv).rgb;
  c = floor(c * 5.0 + 0.5) / 5.0;
  float d = max(u_dot_size, 0.1) * 6.0;
  float r = length(mod(gl_FragCoord.xy, d) - d * 0.5) / (d * 0.5);
  c *= mix(1.0, 0.85, smoothstep(0.6, 1.0, r));
  vec3 tint = vec3(0.55 + u_cell.x * 0.5, 0.45 + u_cell.y * 0.8, 0.6);
  c = mix(c, c * tint, 0.35);
  if (u_inverse > 0.5) c = vec3(1.0) - c;
  o_color = vec4(c, 1.0);
}
)";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[1024];
    glGetShaderInfoLog(s, sizeof text, nullptr, text);
    platform::log::warning(std::string("shader: ") + text);
  }
  return s;
}

GLuint program(const char* vertex, const char* fragment) {
  GLuint p = glCreateProgram();
  GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// Triangles of position + normal.
struct MeshData {
  std::vector<float> vertices;  // x y z nx ny nz
  void add(Vec3 p, Vec3 n) { vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); }
  void triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
    add(a, n);
    add(b, n);
    add(c, n);
  }
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    triangle(a, b, c, n);
    triangle(a, c, d, n);
  }
};

MeshData box_mesh() {
  MeshData m;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      Vec3 n, u, v;
      n[axis] = sign;
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      const Vec3 c = n * 0.5f;
      m.quad(c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  return m;
}

MeshData sphere_mesh() {
  MeshData m;
  constexpr int kRings = 12, kSegments = 20;
  auto at = [](int ring, int seg) {
    const float theta = platform::kPi * static_cast<float>(ring) / kRings;
    const float phi = 2 * platform::kPi * static_cast<float>(seg) / kSegments;
    return Vec3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
  };
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const Vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
      for (Vec3 p : {a, b, c, a, c, d}) m.add(p * 0.5f, p);
    }
  return m;
}

MeshData cylinder_mesh() {
  MeshData m;
  constexpr int kSegments = 24;
  for (int s = 0; s < kSegments; ++s) {
    const float a0 = 2 * platform::kPi * static_cast<float>(s) / kSegments;
    const float a1 = 2 * platform::kPi * static_cast<float>(s + 1) / kSegments;
    const Vec3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    const Vec3 up{0, 0.5f, 0};
    const Vec3 p0 = n0 * 0.5f, p1 = n1 * 0.5f;
    m.add(p0 - up, n0);
    m.add(p1 - up, n1);
    m.add(p1 + up, n1);
    m.add(p0 - up, n0);
    m.add(p1 + up, n1);
    m.add(p0 + up, n0);
    m.triangle(up, p1 + up, p0 + up, Vec3::up());
    m.triangle(-up, p0 - up, p1 - up, -Vec3::up());
  }
  return m;
}

MeshData plane_mesh() {
  MeshData m;
  m.quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, Vec3::up());
  return m;
}

MeshData triangle_mesh(const platform::Mesh& mesh) {
  MeshData m;
  const auto& v = mesh.vertices;
  const auto& t = mesh.triangles;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const auto in = [&](int k) { return k >= 0 && static_cast<std::size_t>(k) < v.size(); };
    if (!in(t[i]) || !in(t[i + 1]) || !in(t[i + 2])) continue;
    const Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
    m.triangle(a, b, c, cross(b - a, c - a).normalized());
  }
  return m;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0;
  GLsizei count = 0;
  std::size_t source_size = 0;  // vertex + index count of the Mesh it was made from
};

GpuMesh upload(const MeshData& data) {
  GpuMesh g;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  g.count = static_cast<GLsizei>(data.vertices.size() / 6);
  return g;
}

void release(GpuMesh& g) {
  glDeleteBuffers(1, &g.vbo);
  glDeleteVertexArrays(1, &g.vao);
}

Color darker(Color c) {
  return {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, c.a};
}

}  // namespace

struct Painter::Gpu {
  GLuint solid = 0, flat = 0, clay = 0;
  GLuint picture = 0;  // a copy of the camera's picture for the clay pass
  GpuMesh shapes[4];   // box, sphere, cylinder, plane
  std::unordered_map<std::uint64_t, GpuMesh> meshes;  // by Mesh component id
  GLuint quad_vao = 0, quad_vbo = 0;
  GLuint framebuffer = 0, colour = 0, depth = 0;

  GLint u(GLuint p, const char* name) const { return glGetUniformLocation(p, name); }
};

Painter::Painter() : gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.solid = program(kSolidVertex, kSolidFragment);
  g.flat = program(kFlatVertex, kFlatFragment);
  g.clay = program(kFlatVertex, kClayFragment);
  g.shapes[0] = upload(box_mesh());
  g.shapes[1] = upload(sphere_mesh());
  g.shapes[2] = upload(cylinder_mesh());
  g.shapes[3] = upload(plane_mesh());
  glGenVertexArrays(1, &g.quad_vao);
  glGenBuffers(1, &g.quad_vbo);
  glBindVertexArray(g.quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.quad_vbo);
  glBufferData(GL_ARRAY_BUFFER, 24 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<void*>(2 * sizeof(float)));
}

Painter::~Painter() {
  Gpu& g = *gpu_;
  for (auto& s : g.shapes) release(s);
  for (auto& [id, m] : g.meshes) release(m);
  for (auto& [key, t] : texts_) glDeleteTextures(1, &t.id);
  glDeleteBuffers(1, &g.quad_vbo);
  glDeleteVertexArrays(1, &g.quad_vao);
  glDeleteFramebuffers(1, &g.framebuffer);
  glDeleteTextures(1, &g.colour);
  glDeleteRenderbuffers(1, &g.depth);
  glDeleteProgram(g.solid);
  glDeleteProgram(g.flat);
  glDeleteProgram(g.clay);
  glDeleteTextures(1, &g.picture);
}

void Painter::resize(int width, int height) {
  if (width == width_ && height == height_ && gpu_->framebuffer) return;
  Gpu& g = *gpu_;
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (!g.framebuffer) {
    glGenFramebuffers(1, &g.framebuffer);
    glGenTextures(1, &g.colour);
    glGenRenderbuffers(1, &g.depth);
  }
  glBindTexture(GL_TEXTURE_2D, g.colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, g.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.colour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    platform::log::warning("the offscreen picture could not be made");
}

void Painter::draw(const Frame& frame, platform::World& world) {
  ++frame_count_;
  resize(frame.width, frame.height);
  glBindFramebuffer(GL_FRAMEBUFFER, gpu_->framebuffer);
  glViewport(0, 0, width_, height_);
  glClearColor(frame.clear.r, frame.clear.g, frame.clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (frame.has_world) draw_world(frame, world);
  if (frame.clay) draw_clay(*frame.clay);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const Element& e : frame.elements) draw_element(e);
  forget_unused_texts();
}

void Painter::draw_world(const Frame& frame, platform::World& world) {
  Gpu& g = *gpu_;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(g.solid);
  glUniform3f(g.u(g.solid, "u_ambient"), frame.ambient.r, frame.ambient.g, frame.ambient.b);
  const int count = static_cast<int>(std::min<std::size_t>(frame.lights.size(), 8));
  glUniform1i(g.u(g.solid, "u_light_count"), count);
  std::vector<float> places, colours;
  for (int i = 0; i < count; ++i) {
    const LightSource& l = frame.lights[i];
    const Vec3 p = l.directional ? l.direction : l.position;
    places.insert(places.end(), {p.x, p.y, p.z, l.directional ? 1.0f : 0.0f});
    colours.insert(colours.end(), {l.color.r * l.intensity, l.color.g * l.intensity,
                                   l.color.b * l.intensity, l.range});
  }
  if (count) {
    glUniform4fv(g.u(g.solid, "u_light_place"), count, places.data());
    glUniform4fv(g.u(g.solid, "u_light_color"), count, colours.data());
  }
  // Opaque shapes first; see-through ones (water) after them, over what they cover.
  for (bool see_through : {false, true}) {
    glDepthMask(see_through ? GL_FALSE : GL_TRUE);
    for (const Solid& s : frame.solids)
      if ((s.color.a < 0.999f) == see_through) draw_solid(s, frame, world);
  }
  glDepthMask(GL_TRUE);
}

void Painter::draw_solid(const Solid& s, const Frame& frame, platform::World& world) {
  Gpu& g = *gpu_;
  const GpuMesh* mesh = &g.shapes[static_cast<int>(s.shape) % 4];
  if (s.shape == Shape::mesh) {
    auto* source = dynamic_cast<platform::Mesh*>(world.component(s.mesh));
    if (!source) return;
    GpuMesh& cached = g.meshes[s.mesh];
    const std::size_t size = source->vertices.size() + source->triangles.size();
    if (!cached.vao || cached.source_size != size) {
      if (cached.vao) release(cached);
      cached = upload(triangle_mesh(*source));
      cached.source_size = size;
    }
    mesh = &cached;
  }
  const Mat4 m = frame.view_projection * s.model;
  glUniformMatrix4fv(g.u(g.solid, "u_mvp"), 1, GL_FALSE, m.m.data());
  glUniformMatrix4fv(g.u(g.solid, "u_model"), 1, GL_FALSE, s.model.m.data());
  glUniform4f(g.u(g.solid, "u_color"), s.color.r, s.color.g, s.color.b, s.color.a);
  glUniform1i(g.u(g.solid, "u_textured"), s.textured ? 1 : 0);
  glUniform2f(g.u(g.solid, "u_offset"), s.offset_x, s.offset_y);
  glBindVertexArray(mesh->vao);
  glDrawArrays(GL_TRIANGLES, 0, mesh->count);
}

void Painter::draw_clay(const ClayPass& clay) {
  Gpu& g = *gpu_;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  if (!g.picture) glGenTextures(1, &g.picture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.picture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, width_, height_, 0);
  glUseProgram(g.clay);
  glUniform1i(g.u(g.clay, "u_texture"), 0);
  glUniform2f(g.u(g.clay, "u_screen"), static_cast<float>(width_), static_cast<float>(height_));
  glUniform1f(g.u(g.clay, "u_time"), clay.time);
  glUniform1f(g.u(g.clay, "u_distortion"), clay.distortion);
  glUniform1f(g.u(g.clay, "u_dot_size"), clay.dot_size);
  glUniform1f(g.u(g.clay, "u_inverse"), clay.inverse);
  glUniform2f(g.u(g.clay, "u_cell"), clay.cell_x, clay.cell_y);
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  const float data[24] = {0, 0, 0, 0, w, 0, 1, 0, w, h, 1, 1, 0, 0, 0, 0, w, h, 1, 1, 0, h, 0, 1};
  glBindVertexArray(g.quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.quad_vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof data, data);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Painter::quad(const Rect& r, Color color, unsigned texture, float u0, float v0, float u1,
                   float v1) {
  Gpu& g = *gpu_;
  const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  // Texture rows run from the top, screen rows from the bottom.
  const float data[24] = {x0, y0, u0, v1, x1, y0, u1, v1, x1, y1, u1, v0,
                          x0, y0, u0, v1, x1, y1, u1, v0, x0, y1, u0, v0};
  glUseProgram(g.flat);
  glUniform2f(g.u(g.flat, "u_screen"), static_cast<float>(width_), static_cast<float>(height_));
  glUniform4f(g.u(g.flat, "u_color"), color.r, color.g, color.b, color.a);
  glUniform1i(g.u(g.flat, "u_textured"), texture ? 1 : 0);
  if (texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(g.u(g.flat, "u_texture"), 0);
  }
  glBindVertexArray(g.quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.quad_vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof data, data);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Painter::rect(const Rect& r, Color color) {
  quad(r, color);
}

const Painter::Texture* Painter::text_texture(const std::string& text, int pixel_height) {
  const std::string key = std::to_string(pixel_height) + '\n' + text;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TextPicture picture = fonts_.render(text, pixel_height);
    Texture t;
    if (picture.width > 0) {
      glGenTextures(1, &t.id);
      glBindTexture(GL_TEXTURE_2D, t.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, picture.rgba.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      t.width = picture.width;
      t.height = picture.height;
    }
    it = texts_.emplace(key, t).first;
  }
  it->second.used = frame_count_;
  return it->second.id ? &it->second : nullptr;
}

// Texts not drawn for a while (a countdown's old values) give their textures back.
void Painter::forget_unused_texts() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_count_ - it->second.used > 120) {
      glDeleteTextures(1, &it->second.id);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

float Painter::text(float x, float y, const std::string& text, float pixel_height, Color color,
                    Align align) {
  const Texture* t = text_texture(text, static_cast<int>(std::lround(pixel_height)));
  if (!t) return 0;
  const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
  const float left = align == Align::centre ? x - w / 2 : x;
  // A shadow of the opposite brightness keeps the text readable on any background.
  const float shadow = std::max(1.0f, std::round(pixel_height / 16));
  const float back = color.r * 0.3f + color.g * 0.59f + color.b * 0.11f > 0.5f ? 0.0f : 1.0f;
  quad({left + shadow, y - shadow, w, h}, {back, back, back, 0.6f * color.a}, t->id);
  quad({left, y, w, h}, color, t->id);
  return w;
}

void Painter::draw_element(const Element& e) {
  if (!e.visible || e.rect.width <= 0 || e.rect.height <= 0) {
    if (!e.visible || e.text.empty()) return;
  }
  Rect r = e.rect;
  switch (e.kind) {
    case ElementKind::text:
      break;
    case ElementKind::clipped_sprite:
      r = {r.x + r.width * e.clip_x, r.y + r.height * e.clip_y, r.width * e.clip_width,
           r.height * e.clip_height};
      quad(r, e.color);
      break;
    case ElementKind::slider: {
      quad(r, darker(e.color));
      quad({r.x, r.y, r.width * e.fill, r.height}, e.color);
      const float knob = r.height * 1.6f;
      quad({r.x + r.width * e.fill - knob / 2, r.centre_y() - knob / 2, knob, knob}, e.color);
      break;
    }
    default: {
      const bool outlined = e.color.a >= 0.999f && e.fill >= 1 && r.width > 6 && r.height > 6;
      if (outlined) {
        quad(r, darker(e.color));
        r = {r.x + 2, r.y + 2, r.width - 4, r.height - 4};
      }
      quad({r.x, r.y, r.width * e.fill, r.height}, e.color);
    }
  }
  if (!e.text.empty() && e.text_height > 0)
    text(e.rect.centre_x(), e.rect.centre_y() - e.text_height * 0.6f, e.text, e.text_height,
         e.text_color, Align::centre);
}

void Painter::present(int window_width, int window_height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu_->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, window_width, window_height, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, gpu_->framebuffer);
}

std::vector<unsigned char> Painter::read_pixels() const {
  std::vector<unsigned char> bottom_up(static_cast<std::size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, gpu_->framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<unsigned char> rows(bottom_up.size());
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y)
    std::copy_n(&bottom_up[static_cast<std::size_t>(height_ - 1 - y) * stride], stride,
                &rows[static_cast<std::size_t>(y) * stride]);
  return rows;
}

bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba) {
  return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace player
