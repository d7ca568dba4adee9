#pragma once
// The shaders of the world's drawing (world_draw.cpp). A shader without its own version line
// is given the version and kCommon (noise, the sky's colours, fog) in front of it.

namespace player::world_shaders {

// Shared by every lit surface: hashing noise, the sky's colours and fog.
inline constexpr const char* kCommon = R"(
uniform vec3 u_eye;
uniform vec3 u_sun;  // the direction the sun shines to
const vec3 kHorizon = vec3(0.78, 0.86, 0.93);
const vec3 kZenith = vec3(0.27, 0.5, 0.86);
const float kFogStart = 40.0;
const float kFogDensity = 0.006;
float hash(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
             mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
vec3 fogged(vec3 colour, vec3 world) {
  float d = max(distance(world, u_eye) - kFogStart, 0.0);
  return mix(kHorizon, colour, exp(-d * kFogDensity));
}
)";

// Lit surfaces are lit at their vertices (directional lights only, so flat faces lose nothing);
// the pixel adds the sun's shadow, its surface's pattern and the fog. Software OpenGL pays for
// every value handed from vertex to pixel, so they are few, and it runs both sides of a branch,
// so each surface is a program of its own rather than a test in the shader: plain, GROUND (the
// course's broad blotches and fine grain), ASPHALT (the road's fine grain) and PATTERNED (a main
// texture's tiles). NO_SHADOWS when the shadow map could not be made.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;  // rgb, and 1 where the renderer's colour paints it
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_shadow;  // the sun's view of the model (orthographic)
uniform vec4 u_color;
uniform vec3 u_ambient;
uniform vec3 u_sun_colour;
uniform int u_light_count;  // further lights, besides the sun
uniform vec3 u_light_dir[3];
uniform vec3 u_light_colour[3];
out vec3 v_world;
out vec3 v_shadow;
out vec3 v_ambient;  // the colour as the light that shadows leave shows it
out vec3 v_sun;      // and as the sun adds to it where it is not in shadow
#ifdef PATTERNED
out vec3 v_local;
out vec3 v_normal;
#endif
void main() {
  v_world = (u_model * vec4(a_pos, 1.0)).xyz;
  vec3 n = normalize(u_normal_matrix * a_normal);
  // Open shapes are drawn from both sides: light the side that faces the eye.
  if (dot(n, u_eye - v_world) < 0.0) n = -n;
  v_shadow = (u_shadow * vec4(a_pos, 1.0)).xyz * 0.5 + 0.5;
  vec3 colour = mix(a_colour.rgb, a_colour.rgb * u_color.rgb, a_colour.a);
  vec3 light = u_ambient * (0.8 + 0.2 * n.y);
  for (int i = 0; i < u_light_count; ++i)
    light += u_light_colour[i] * max(dot(n, -u_light_dir[i]), 0.0);
  v_ambient = colour * light;
  v_sun = colour * u_sun_colour * max(dot(n, -u_sun), 0.0);
#ifdef PATTERNED
  v_local = a_pos;
  v_normal = n;
#endif
  gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 v_world;
in vec3 v_shadow;
in vec3 v_ambient;
in vec3 v_sun;
#ifdef PATTERNED
in vec3 v_local;
in vec3 v_normal;
uniform vec2 u_offset;
#endif
out vec4 o_color;
uniform sampler2DShadow u_shadow_map;  // lit (1) beyond its edges, by its border
uniform sampler2D u_grain;             // tiling noise: r broad, g fine
uniform vec4 u_color;                  // its alpha: see-through solids (a ghost)
void main() {
#ifdef NO_SHADOWS
  vec3 c = v_ambient + v_sun;
#else
  vec3 c = v_ambient + v_sun * texture(u_shadow_map, v_shadow);
#endif
#ifdef GROUND
  vec4 g = texture(u_grain, v_world.xz * (1.0 / 24.0));
  c *= 0.72 + 0.34 * g.r + 0.16 * g.g;
#endif
#ifdef ASPHALT
  c *= 0.86 + 0.2 * texture(u_grain, v_world.xz * 0.25).g;
#endif
#ifdef PATTERNED
  vec3 n = abs(v_normal);
  vec2 uv = (n.y > 0.5 ? v_local.xz : (n.x > 0.5 ? v_local.zy : v_local.xy)) * 4.0;
  uv += u_offset * 4.0;
  vec2 cell = floor(uv), f = fract(uv);
  float tone = mod(cell.x + cell.y, 2.0) < 1.0 ? 1.0 : 0.74;
  c *= tone * mix(0.6, 1.0, step(0.06, f.x) * step(0.06, f.y));
#endif
  o_color = vec4(fogged(c, v_world), u_color.a);
}
)";

inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); }
)";
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky: one triangle over the screen at the far plane, shaded only where nothing was drawn.
inline constexpr const char* kSkyVertex = R"(
out vec3 v_direction;
uniform mat4 u_inverse_view_projection;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 near = u_inverse_view_projection * vec4(p, -1.0, 1.0);
  vec4 far = u_inverse_view_projection * vec4(p, 1.0, 1.0);
  v_direction = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
inline constexpr const char* kSkyFragment = R"(
in vec3 v_direction;
out vec4 o_color;
void main() {
  vec3 d = normalize(v_direction);
  vec3 c = d.y > 0.0 ? mix(kHorizon, kZenith, sqrt(d.y)) : kHorizon * (1.0 - 0.18 * min(-d.y * 3.0, 1.0));
  float s = max(dot(d, -u_sun), 0.0);
  float glow = s * s;
  glow *= glow;
  glow *= glow;
  c += vec3(1.0, 0.9, 0.7) * (smoothstep(0.9994, 0.9997, s) * 1.5 + glow * 0.2);
  o_color = vec4(c, 1.0);
}
)";

// Water: long swells move the grid, short waves the light; foam rings the hulls and trails
// behind them as a wake; the sky shows in it at grazing angles. The foam costs more than the
// rest of the water, so only the grid cells around the vessels are drawn with it (FOAM).
inline constexpr const char* kWaterVertex = R"(#version 330 core
layout(location = 0) in vec2 a_xz;  // on the grid's unit square
uniform mat4 u_view_projection;
uniform vec2 u_origin;
uniform vec2 u_extent;
uniform float u_height;
uniform float u_time;
out vec3 v_world;
float swell(vec2 p, float t) {
  return 0.18 * sin(dot(p, vec2(0.11, 0.05)) + t * 0.9) + 0.1 * sin(dot(p, vec2(-0.04, 0.13)) + t * 1.3);
}
void main() {
  vec2 xz = u_origin + a_xz * u_extent;
  vec3 w = vec3(xz.x, u_height + swell(xz, u_time), xz.y);
  v_world = w;
  gl_Position = u_view_projection * vec4(w, 1.0);
}
)";
inline constexpr const char* kWaterFragment = R"(
in vec3 v_world;
out vec4 o_color;
uniform float u_time;
uniform vec3 u_sun_colour;
#ifdef FOAM
uniform int u_wake_count;
uniform vec4 u_wake_place[4];  // x, z, and the heading's sine and cosine (along x and z)
uniform vec4 u_wake_shape[4];  // half the hull's length, its inverse, the trail's inverse
                               // length (0 without a trail) and the trail's foam
float foam_of(vec2 p) {
  float foam = 0.0;
  for (int i = 0; i < u_wake_count; ++i) {
    vec2 d = p - u_wake_place[i].xy;
    vec2 fwd = u_wake_place[i].zw;
    vec4 shape = u_wake_shape[i];
    float along = dot(d, fwd), across = abs(d.x * fwd.y - d.y * fwd.x);
    float hull = length(vec2(across * (shape.y / 0.45), along * shape.y));
    foam = max(foam, smoothstep(1.3, 1.0, hull) * 0.6);
    float behind = -along - shape.x;
    float spread = max(shape.x * 0.25 + behind * 0.12, 1e-3);
    float edge = smoothstep(spread, spread * 0.5, across);
    float trail = edge * (1.0 - behind * shape.z) * shape.w;
    if (behind > 0.0) foam = max(foam, trail);
  }
  return foam * (0.55 + 0.45 * noise(p * 1.7 + u_time));
}
#endif
void main() {
  vec2 p = v_world.xz;
  float t = u_time;
  vec3 n = normalize(vec3(0.08 * sin(p.x * 0.9 + t * 2.1) + 0.05 * sin(p.y * 1.7 - t * 1.6),
                          1.0,
                          0.08 * cos(p.y * 0.8 + t * 1.9) + 0.05 * cos(p.x * 1.4 + t * 1.2)));
  vec3 eye = normalize(u_eye - v_world);
  float facing = 1.0 - max(dot(n, eye), 0.0);
  float fresnel = facing * facing * facing;
  vec3 deep = vec3(0.05, 0.25, 0.38), sky = kHorizon;
  vec3 c = mix(deep * (0.7 + 0.5 * max(dot(n, -u_sun), 0.0)), sky, 0.25 + 0.6 * fresnel);
  vec3 h = normalize(eye - u_sun);
  // The glint, x to the 180th by squaring (128 + 32 + 16 + 4), dearer as pow in software.
  float x = max(dot(n, h), 0.0), x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
  float x32 = x16 * x16, x128 = x32 * x32 * x32 * x32;
  c += u_sun_colour * (x128 * x32 * x16 * x4) * 0.8;
#ifdef FOAM
  c = mix(c, vec3(0.92, 0.95, 0.97), foam_of(p));
#endif
  o_color = vec4(fogged(c, v_world), 0.88);
}
)";

// Particles: camera-facing quads, round and soft, lit by the sun and the ambient light.
inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_corner;  // x, y: -1 or 1; z: the particle's size
layout(location = 2) in vec4 a_colour;
uniform mat4 u_view_projection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_colour;
out vec3 v_world;
void main() {
  v_corner = a_corner.xy;
  v_colour = a_colour;
  v_world = a_pos;
  vec3 offset = (u_right * a_corner.x + u_up * a_corner.y) * a_corner.z;
  gl_Position = u_view_projection * vec4(a_pos + offset, 1.0);
}
)";
inline constexpr const char* kParticleFragment = R"(
in vec2 v_corner;
in vec4 v_colour;
in vec3 v_world;
out vec4 o_color;
uniform vec3 u_ambient;
uniform vec3 u_sun_colour;
void main() {
  float alpha = v_colour.a * smoothstep(1.0, 0.3, length(v_corner));
  vec3 lit = v_colour.rgb * (u_ambient + u_sun_colour * 0.6);
  o_color = vec4(fogged(lit, v_world), alpha);
}
)";

}  // namespace player::world_shaders
