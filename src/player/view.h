#pragma once
// What one frame of the window shows, read from the world's plain data components: the world
// through the active camera as lit solids (shapes, or the models their renderers name), roads,
// water and particles, then the screen-space HUD and dialogs. Nothing
// here draws (draw.h does) or changes the world, so layout and projection can be checked without
// a window.
//
// Screen space: the canvases are laid out by the engine's canvas layout (platform/canvas_layout.h:
// the landscape canvas, anchors, the safe area, layers); texts of the world (text meshes) show
// where the camera projects them, under the canvases.
//
// Pixels count from the bottom-left corner, x right and y up, as the input service's pointer does.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas_layout.h"
#include "platform/math.h"
#include "platform/world.h"

namespace player {

using platform::Color;
using platform::Quat;
using platform::Vec3;

using platform::kCanvasHeight;
using Rect = platform::ScreenRect;
using platform::ElementKind;
using platform::Role;
using Element = platform::CanvasElement;

struct Mat4 {
  std::array<float, 16> m{};  // column-major, as OpenGL reads it
  static Mat4 identity();
  static Mat4 translation(Vec3 t);
  static Mat4 scaling(Vec3 s);
  static Mat4 rotation(Quat q);
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  // Looks from `eye` along `rotation`'s forward (+Z of the left-handed world).
  static Mat4 view(Vec3 eye, Quat rotation);
  static Mat4 perspective(float fov_y_degrees, float aspect, float near, float far);
  Mat4 operator*(const Mat4& o) const;
  // The point times this matrix, divided by w.
  std::array<float, 4> apply(Vec3 p, float w = 1) const;
};

// The camera the world is seen through.
struct CameraView {
  std::uint64_t camera = 0;  // component id; 0 when the scene has no enabled camera
  Vec3 position;
  Quat rotation;
  float field_of_view = 60;
};

enum class Shape { box, sphere, cylinder, plane, mesh };

// How a solid's surface is shaded: in its colour, or as the ground of a course (a procedural
// pattern of grass, sand or dirt in its colour, laid in world space).
enum class Surface { plain, ground };

// What turns the moving parts of a model: the vehicle kit's state this frame.
struct PartMotion {
  std::uint64_t vehicle = 0;  // component id of the kit; 0 when nothing drives the parts
  float speed = 0;            // m/s forward, which rolls the wheels
  float wheel_radius = 0.45f;
  float steer = 0;  // degrees, the front wheels' angle, positive to the right
  float lean = 0;   // degrees, the rider's lean, positive to the right
};

// A lit solid shape of the world, or a model of content/models in its place.
struct Solid {
  Shape shape = Shape::box;
  Mat4 model;
  Color color;
  std::uint64_t mesh = 0;  // Mesh component id, for Shape::mesh
  // The model file drawn (its name without ".gltf"); empty: the shape.
  std::string model_name;
  PartMotion motion;
  Surface surface = Surface::plain;
  bool casts_shadow = true;
  // A material with a main texture shows a pattern moved by the texture's offset.
  bool textured = false;
  float offset_x = 0, offset_y = 0;
  // A sphere around it in the world, for sorting and for what the shadow map must hold.
  Vec3 centre;
  float radius = 1;
};

// A road along a course: an asphalt ribbon through its points (on the ground), with kerbs.
struct Road {
  std::uint64_t id = 0;  // the renderer's component id
  std::vector<Vec3> points;
  float width = 8;
};

// A water surface at a height over an area (the plane's centre and half sizes); vessels on it
// leave a wake.
struct Water {
  Vec3 centre;
  float half_x = 2000, half_z = 2000;
};
struct Wake {
  Vec3 position;
  Vec3 forward;
  float speed = 0;  // m/s
  float length = 8;
};

// A particle system: where it emits from, along its object's forward axis, while playing.
struct Emitter {
  std::uint64_t id = 0;  // component id
  Vec3 position;
  Vec3 direction{0, 1, 0};
  bool playing = false;
  float start_speed = 5;
  float start_lifetime = 5;
  Color color{0.6f, 0.6f, 0.6f, 0.7f};
  float size = 1;
  float gravity = 0;  // m/s^2 down (splashes fall back, smoke rises)
};

// Lights shine along their object's forward axis; with no enabled light in the scene a sun from
// above lights the world.
struct LightSource {
  bool directional = true;
  Vec3 direction{0.3f, -1, 0.45f};  // where the light shines to
  Vec3 position;
  Color color = Color::white();
  float intensity = 1;
  float range = 10;
};

// The clay look of the camera's picture, as the camera's image effect last drew it through
// the clay shader this frame.
struct ClayPass {
  float time = 0, distortion = 0, dot_size = 1, inverse = 0;
  float cell_x = 0, cell_y = 0;  // the background atlas cell's offset
};

struct Frame {
  int width = 0, height = 0;
  Color clear;
  bool has_world = false;
  CameraView camera;
  Mat4 view_projection;
  std::optional<ClayPass> clay;
  std::vector<Solid> solids;
  std::vector<Road> roads;
  std::vector<Water> waters;
  std::vector<Wake> wakes;
  std::vector<Emitter> emitters;
  std::vector<LightSource> lights;
  float time = 0;  // the world's game time, for waves and rotors
  Color ambient{0.5f, 0.5f, 0.55f, 1};
  // The text meshes, then the canvases' elements in drawing order.
  std::vector<Element> elements;
  Rect canvas;  // the landscape canvas inside the window (letterboxed in a portrait one)
  Rect safe;
  float unit = 1;  // pixels per canvas unit

  // Where a world point shows on the screen, or nothing when it is behind the camera.
  std::optional<std::array<float, 2>> project(Vec3 world) const;
  // The topmost element under a pixel that catches the pointer.
  const Element* hit(float x, float y) const;
  const Element* element(std::string_view path) const;
};

// Reads the world as it is now.
Frame build_frame(platform::World& world, int width, int height);
// The camera the world is seen, and heard, through now.
CameraView camera_view(platform::World& world);

// Pixels of one canvas unit on a window of that size.
inline float canvas_scale(int width, int height) {
  return platform::canvas_rect(width, height).height / kCanvasHeight;
}

}  // namespace player
