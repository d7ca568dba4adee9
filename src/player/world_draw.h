#pragma once
// Draws the 3D world of a frame with OpenGL 3.3 into the bound framebuffer: the sun's shadow
// map, the opaque solids and models, the roads, the sky, the water and the particles. Needs a
// current OpenGL context.
//
// Cost on software OpenGL (Mesa's llvmpipe) decides the techniques: opaque solids are drawn
// without blending, sorted nearest first so that hidden pixels fail the depth test before they
// are shaded, with the ground last, and closed ones from their fronts only; each surface has a
// program of its own, since llvmpipe pays for both sides of a branch; the sky fills only the
// pixels nothing covers; one shadow map of modest size covers the ground around the camera's
// view, cast by the sun alone; lighting is at the vertices (directional lights, a hemisphere
// ambient), the shadow, pattern and fog by distance per pixel; only the water cells around
// vessels are drawn with foam; models are low-poly, one buffer each, one draw per part;
// particles are one buffer of billboards.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "player/models.h"
#include "player/view.h"

namespace player {

struct Uniforms;
struct LitProgram;

class WorldPainter {
 public:
  // Models come from `models_folder` (content/models).
  explicit WorldPainter(std::filesystem::path models_folder);
  ~WorldPainter();
  WorldPainter(const WorldPainter&) = delete;
  WorldPainter& operator=(const WorldPainter&) = delete;

  // Draws the frame's world over the cleared framebuffer that is bound, of the frame's size.
  void draw(const Frame& frame, platform::World& world);

  // The sky's colour at the horizon, which distant things fade into.
  static Color horizon();

 private:
  struct Gpu;
  struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 1;
  };
  struct EmitterState {
    std::vector<Particle> particles;
    float owed = 0;  // particles due but not yet emitted
    bool seen = false;
  };
  struct Spin {
    float angle = 0;
    float time = 0;
  };

  void draw_shadow_map(const Frame& frame);
  void draw_opaque(const Frame& frame, platform::World& world);
  void draw_solid(const Solid& s, const Frame& frame, platform::World& world, const Uniforms& u);
  // The program of the solid's surface: plain, the course's ground or patterned.
  const LitProgram& program_for(const Solid& s) const;
  void draw_roads(const Frame& frame);
  void draw_see_through(const Frame& frame, platform::World& world);
  void draw_sky(const Frame& frame);
  void draw_water(const Frame& frame);
  void draw_particles(const Frame& frame);
  void update_particles(const Frame& frame);
  float wheel_spin(const PartMotion& motion, float time);

  std::unique_ptr<Gpu> gpu_;
  ModelLibrary models_;
  std::vector<const Solid*> order_;  // the opaque solids in drawing order, kept between frames
  std::unordered_map<std::uint64_t, Spin> spins_;
  std::unordered_map<std::uint64_t, EmitterState> emitters_;
  std::minstd_rand random_{12345};  // the look of particles only, never the game's draws
  float particle_time_ = -1;
};

}  // namespace player
