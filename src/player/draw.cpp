#include "player/draw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/log.h"
#include "platform/scene.h"
#include "player/world_draw.h"

namespace player {

using platform::Vec3;

namespace {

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

Color darker(Color c) {
  return {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f, c.a};
}

}  // namespace

struct Painter::Gpu {
  GLuint flat = 0, clay = 0;
  GLuint picture = 0;  // a copy of the camera's picture for the clay pass
  GLuint quad_vao = 0, quad_vbo = 0;

  GLint u(GLuint p, const char* name) const { return glGetUniformLocation(p, name); }
};

Painter::Painter() : gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.flat = program(kFlatVertex, kFlatFragment);
  g.clay = program(kFlatVertex, kClayFragment);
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
  world_.reset();
  for (auto& [key, t] : texts_) glDeleteTextures(1, &t.id);
  glDeleteBuffers(1, &g.quad_vbo);
  glDeleteVertexArrays(1, &g.quad_vao);
  glDeleteProgram(g.flat);
  glDeleteProgram(g.clay);
  glDeleteTextures(1, &g.picture);
}

// Straight into the window's picture: the clay pass copies what it needs of it.
void Painter::draw(const Frame& frame, platform::World& world) {
  ++frame_count_;
  width_ = std::max(frame.width, 1);
  height_ = std::max(frame.height, 1);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  glDepthMask(GL_TRUE);
  glClearColor(frame.clear.r, frame.clear.g, frame.clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (frame.has_world) {
    if (!world_)
      world_ = std::make_unique<WorldPainter>(world.service<platform::Scenes>().content_dir() /
                                              "models");
    world_->draw(frame, world);
  }
  if (frame.clay) draw_clay(*frame.clay);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const Element& e : frame.elements) draw_element(e);
  forget_unused_texts();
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

std::vector<unsigned char> Painter::read_pixels() const {
  std::vector<unsigned char> bottom_up(static_cast<std::size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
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
