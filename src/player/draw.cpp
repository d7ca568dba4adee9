/*
 * Paints a frame in a fixed order: the letterbox, the canvas background, the 3D world, the
 * optional clay pass, then the interface. The clay pass samples a copy of what is already in the
 * bound framebuffer, so it has to come after the world and before the interface. The clay program
 * and its quad are made in the constructor, while the world painter, the icon set and the clay
 * texture wait until a frame needs them. draw() also records the window size that read_pixels()
 * uses afterwards.
 */
#include "player/draw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/log.h"
#include "platform/scene.h"
#include "player/gl_program.h"
#include "player/style.h"
#include "player/world_draw.h"

namespace player {

using platform::Vec3;

namespace {

// The clay pass's picture: one quad over the canvas.
constexpr const char* kScreenVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_screen;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The clay look: flat tones, a dot screen, a tint from the background atlas cell, a wobble by
// the distortion and time, and the inverse switch.
constexpr const char* kClayFragment = R"(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_texture;
uniform vec2 u_screen;
uniform vec2 u_origin;
uniform float u_time;
uniform float u_distortion;
uniform float u_dot_size;
uniform float u_inverse;
uniform vec2 u_cell;
void main() {
  vec2 uv = (gl_FragCoord.xy - u_origin) / u_screen;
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

// A shader that fails to compile is logged and its name still returned, so link_program() attaches
// and deletes it like any other. The log is cut to fit the 1024 byte buffer.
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

}  // namespace

GLuint link_program(const char* vertex, const char* fragment) {
  GLuint p = glCreateProgram();
  GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // GL keeps an attached shader alive until its program goes, so deleting here only marks it and
  // leaves nothing to track later.
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// Held through a pointer so that draw.h can declare it without including any GL header.
struct Painter::Gpu {
  GLuint clay = 0;
  GLuint picture = 0;  // a copy of the camera's picture for the clay pass
  GLuint quad_vao = 0, quad_vbo = 0;

  // Gives -1 for a name the linked program does not use, and glUniform calls ignore that location.
  GLint u(GLuint p, const char* name) const { return glGetUniformLocation(p, name); }
};

Painter::Painter() : gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.clay = link_program(kScreenVertex, kClayFragment);
  glGenVertexArrays(1, &g.quad_vao);
  glGenBuffers(1, &g.quad_vbo);
  glBindVertexArray(g.quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.quad_vbo);
  // Room for six vertices of four floats each (x, y, u, v); draw_clay() fills it on each pass.
  glBufferData(GL_ARRAY_BUFFER, 24 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<void*>(2 * sizeof(float)));
  set_up_interface();
}

Painter::~Painter() {
  Gpu& g = *gpu_;
  world_.reset();
  glDeleteBuffers(1, &ui_vbo_);
  glDeleteVertexArrays(1, &ui_vao_);
  glDeleteTextures(1, &atlas_);
  glDeleteProgram(ui_program_);
  glDeleteBuffers(1, &g.quad_vbo);
  glDeleteVertexArrays(1, &g.quad_vao);
  glDeleteProgram(g.clay);
  // Still 0 if no clay pass ever ran, and GL ignores the deletion of name 0.
  glDeleteTextures(1, &g.picture);
}

// Straight into the bound picture (the window's): the clay pass copies what it needs of it.
void Painter::draw(const Frame& frame, platform::World& world) {
  // At least one pixel each way, because the interface's vertex shader divides by this size.
  width_ = std::max(frame.width, 1);
  height_ = std::max(frame.height, 1);
  glViewport(0, 0, width_, height_);
  // glClear obeys the depth mask, so with depth writes left off the old depth values would
  // survive.
  glDepthMask(GL_TRUE);
  glClearColor(style::kLetterbox.r, style::kLetterbox.g, style::kLetterbox.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The canvas: the whole window, or the landscape part of a portrait one.
  const Rect& c = frame.canvas;
  const GLint cx = static_cast<GLint>(std::lround(c.x)), cy = static_cast<GLint>(std::lround(c.y));
  const GLsizei cw = static_cast<GLsizei>(std::lround(c.width)),
                ch = static_cast<GLsizei>(std::lround(c.height));
  // glClear ignores the viewport; only the scissor box keeps the canvas colour out of the
  // letterbox.
  glEnable(GL_SCISSOR_TEST);
  glScissor(cx, cy, cw, ch);
  glClearColor(frame.clear.r, frame.clear.g, frame.clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // The world and the clay pass both draw in this viewport, so their clip space spans the canvas
  // and not the window.
  glViewport(cx, cy, cw, ch);
  if (frame.has_world) {
    if (!world_)
      world_ = std::make_unique<WorldPainter>(world.service<platform::Scenes>().content_dir() /
                                              "models");
    world_->draw(frame, world);
  }
  if (frame.clay) draw_clay(*frame.clay, frame.canvas);
  // Interface positions are window pixels, so the viewport has to cover the whole window again.
  glViewport(0, 0, width_, height_);
  if (!icons_) icons_.emplace(world.service<platform::Scenes>().content_dir() / "ui");
  draw_interface(frame, world);
}

void Painter::draw_clay(const ClayPass& clay, const Rect& canvas) {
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
  // Rounded as in draw(), so that the copied area matches the viewport the quad is drawn in.
  const float w = std::round(canvas.width), h = std::round(canvas.height);
  const GLint x = static_cast<GLint>(std::lround(canvas.x)),
              y = static_cast<GLint>(std::lround(canvas.y));
  // A shader cannot reliably sample the framebuffer it is writing to, hence the copy. The texture
  // gets its storage anew on each pass and so follows any change in canvas size.
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, x, y, static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h), 0);
  glUseProgram(g.clay);
  glUniform1i(g.u(g.clay, "u_texture"), 0);
  glUniform2f(g.u(g.clay, "u_screen"), w, h);
  // gl_FragCoord counts from the window's corner, so the shader subtracts the canvas origin. With
  // a canvas starting at y 300 and 600 high, a pixel at y 450 samples at 150 / 600 = 0.25.
  glUniform2f(g.u(g.clay, "u_origin"), static_cast<float>(x), static_cast<float>(y));
  glUniform1f(g.u(g.clay, "u_time"), clay.time);
  glUniform1f(g.u(g.clay, "u_distortion"), clay.distortion);
  glUniform1f(g.u(g.clay, "u_dot_size"), clay.dot_size);
  glUniform1f(g.u(g.clay, "u_inverse"), clay.inverse);
  glUniform2f(g.u(g.clay, "u_cell"), clay.cell_x, clay.cell_y);
  // Two triangles in canvas pixels, with v growing upwards to match the copied picture, whose
  // first row is the bottom one.
  const float data[24] = {0, 0, 0, 0, w, 0, 1, 0, w, h, 1, 1, 0, 0, 0, 0, w, h, 1, 1, 0, h, 0, 1};
  glBindVertexArray(g.quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.quad_vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof data, data);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

std::vector<unsigned char> Painter::read_pixels() const {
  std::vector<unsigned char> bottom_up(static_cast<std::size_t>(width_) * height_ * 4);
  // The bound picture: the window's back buffer, or a test's own framebuffer.
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  // GL_BACK is valid only for the window's own framebuffer (binding 0); a framebuffer object is
  // read through its colour attachment.
  glReadBuffer(target ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<unsigned char> rows(bottom_up.size());
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  // GL returns the bottom row first, so output row 0 is taken from row height_ - 1.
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
