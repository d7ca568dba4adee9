#pragma once
// What the renderer draws with: materials (shared assets by name, and runtime copies), the
// shaders and texture resources the game names, and cameras' image-effect passes. Plain data:
// the game writes it, a front end reads it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/world.h"

namespace platform {

// Material properties by name ("_MainTex", "_TimeX"); a property never set reads as its default
// (0, white, no texture, no offset).
class Material {
 public:
  std::string name;
  std::string shader;
  Color color = Color::white();
  // A runtime material: not listed among the assets and never saved.
  bool hide_and_dont_save = false;

  void set_float(std::string_view property, float value);
  float get_float(std::string_view property) const;
  void set_color(std::string_view property, Color value);
  Color get_color(std::string_view property) const;
  // The texture resource bound to a texture property, by name; empty when none.
  void set_texture(std::string_view property, std::string texture);
  const std::string& get_texture(std::string_view property) const;
  // Offset of a texture property in texture space (x, y; z unused).
  void set_texture_offset(std::string_view property, Vec3 offset);
  Vec3 get_texture_offset(std::string_view property) const;

  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::string, std::less<>> textures_;
  std::map<std::string, Vec3, std::less<>> offsets_;
};

// The shared material assets, by the names scene fields give them. An asset comes into being,
// with default values, the first time its name is used.
class Materials : public Service {
 public:
  explicit Materials(World&) {}
  Material& get(std::string_view name);
  const Material* find(std::string_view name) const;

 private:
  std::map<std::string, Material, std::less<>> by_name_;
};

struct Shader {
  std::string_view name;
};
// The shaders the game's materials and effects draw with ("ClayShader/Clay", "Standard" ...);
// null for a name outside that list.
const Shader* find_shader(std::string_view name);

enum class TextureKind { texture_2d, cube };
struct Texture {
  std::string_view name;
  TextureKind kind;
  int width, height;
};
// The game's texture resources by name ("ClayShader", the clay effect's background atlas);
// null for a name outside that list.
const Texture* load_texture(std::string_view name);

class Camera;

// A behaviour on a camera's object that redraws the camera's picture once it has rendered.
class ImageEffect {
 public:
  virtual ~ImageEffect() = default;
  // Calls either `copy_unchanged` or `draw_through` on the pass.
  virtual void on_render_image(class RenderPass& pass) = 0;
};

// One camera's picture handed to an image effect; the camera keeps what was done with it.
class RenderPass {
 public:
  explicit RenderPass(Camera& camera) : camera_(camera) {}
  void copy_unchanged();
  void draw_through(const Material& material);

 private:
  Camera& camera_;
};

// Renders the enabled cameras headless: after the frame's motions, each enabled image effect on
// an active camera object is given its camera's picture, and the camera keeps what it drew.
class Rendering : public Service {
 public:
  explicit Rendering(World& world) : world_(world) {
    effects_.reserve(kEffectsRoom);
    live_.reserve(kEffectsRoom);
  }

  // Whether the device runs image effects (headless: yes, unless a test says otherwise).
  bool supports_image_effects() const { return supports_image_effects_; }
  void set_supports_image_effects(bool on) { supports_image_effects_ = on; }

  // Effects add themselves when they go live and leave when they stop.
  void add(Component& effect);
  void remove(Component& effect);

  void late_phase(float dt) override;

 private:
  static constexpr std::size_t kEffectsRoom = 16;  // effects live at once, room made ahead
  World& world_;
  bool supports_image_effects_ = true;
  std::vector<std::uint64_t> effects_;  // component ids, in the order they went live
  std::vector<std::uint64_t> live_;     // this frame's copy of effects_, its storage kept
};

// Immediate-mode drawing: textures drawn over the whole screen during a frame, readable until
// the end of the next frame.
class Gui : public Service {
 public:
  explicit Gui(World&) {}
  void draw_full_screen(std::string texture) { drawing_.push_back(std::move(texture)); }
  // The textures drawn in the last complete frame, in drawing order.
  const std::vector<std::string>& drawn() const { return drawn_; }
  void end_of_frame() override;

 private:
  std::vector<std::string> drawing_;
  std::vector<std::string> drawn_;
};

}  // namespace platform
