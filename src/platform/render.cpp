/*
 * Keeps material properties in maps, answers shader and texture lookups from fixed tables, and
 * runs image effects once a frame. Effects register by component id; the late phase turns each id
 * back into a component, finds the camera on the same object and hands the effect a pass that
 * records its choice on that camera. Full-screen textures are collected in one list while another
 * holds the finished frame.
 */
#include "platform/render.h"

#include <algorithm>
#include <array>

#include "platform/camera.h"

namespace platform {

namespace {

// Searches with the view first, so overwriting a known property builds no key string.
template <class Map, class V>
void put(Map& map, std::string_view key, V value) {
  auto it = map.find(key);
  if (it == map.end())
    map.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

// Never inserts, so reading an unset property leaves the map as it was.
template <class Map, class V>
V read(const Map& map, std::string_view key, V fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : it->second;
}

constexpr std::array kShaders = {
    Shader{"ClayShader/Clay"}, Shader{"Standard"},   Shader{"Unlit/Texture"},
    Shader{"Sprites/Default"}, Shader{"UI/Default"},
};

constexpr std::array kTextures = {
    Texture{"ClayShader", TextureKind::texture_2d, 1024, 1024},
};

}  // namespace

void Material::set_float(std::string_view property, float value) {
  put(floats_, property, value);
}
float Material::get_float(std::string_view property) const {
  return read(floats_, property, 0.0f);
}
void Material::set_color(std::string_view property, Color value) {
  put(colors_, property, value);
}
Color Material::get_color(std::string_view property) const {
  return read(colors_, property, Color::white());
}
void Material::set_texture(std::string_view property, std::string texture) {
  put(textures_, property, std::move(texture));
}
const std::string& Material::get_texture(std::string_view property) const {
  // The result is a reference, so the missing case needs a string that outlives the call.
  static const std::string none;
  auto it = textures_.find(property);
  return it == textures_.end() ? none : it->second;
}
void Material::set_texture_offset(std::string_view property, Vec3 offset) {
  put(offsets_, property, offset);
}
Vec3 Material::get_texture_offset(std::string_view property) const {
  return read(offsets_, property, Vec3{});
}

Material& Materials::get(std::string_view name) {
  auto it = by_name_.find(name);
  if (it != by_name_.end()) return it->second;
  Material m;
  m.name = std::string(name);
  m.shader = "Standard";
  // The pair builds its key from m.name before m is moved into the value. Map nodes stay put, so
  // references handed out earlier survive later additions.
  return by_name_.emplace(m.name, std::move(m)).first->second;
}

const Material* Materials::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &it->second;
}

const Shader* find_shader(std::string_view name) {
  auto it = std::ranges::find(kShaders, name, &Shader::name);
  return it == kShaders.end() ? nullptr : &*it;
}

const Texture* load_texture(std::string_view name) {
  auto it = std::ranges::find(kTextures, name, &Texture::name);
  return it == kTextures.end() ? nullptr : &*it;
}

void RenderPass::copy_unchanged() {
  // Clears what an earlier pass left, which the camera would otherwise still hold.
  camera_.image_effect_material.reset();
}
void RenderPass::draw_through(const Material& material) {
  camera_.image_effect_material = material;
}

void Rendering::add(Component& effect) {
  // Adding an effect twice keeps its first place in the order.
  if (std::ranges::find(effects_, effect.id()) == effects_.end()) effects_.push_back(effect.id());
}

void Rendering::remove(Component& effect) {
  std::erase(effects_, effect.id());
}

void Rendering::late_phase(float) {
  std::erase_if(effects_, [this](std::uint64_t id) { return world_.component(id) == nullptr; });
  // Calling remove() during the loop would upset iteration over effects_; an effect added
  // meanwhile waits for the next frame.
  live_.assign(effects_.begin(), effects_.end());  // an effect may switch itself off
  for (std::uint64_t id : live_) {
    Component* c = world_.component(id);
    // Casting null gives null, so one test covers a component gone since the copy and one that is
    // no image effect.
    auto* effect = dynamic_cast<ImageEffect*>(c);
    if (!effect || !c->enabled() || !c->object().active_in_hierarchy()) continue;
    Camera* camera = c->object().get<Camera>();
    if (!camera || !camera->enabled()) continue;
    // A skipped camera keeps its old values, and the frame number tells them apart. With two
    // effects on one camera, the later one's values remain.
    camera->image_effect = c->type_name();
    camera->image_effect_frame = static_cast<int>(world_.frame());
    RenderPass pass(*camera);
    effect->on_render_image(pass);
  }
}

void Gui::end_of_frame() {
  // A texture drawn in frame 1 is readable through frame 2 and dropped at its end; the swapped-out
  // list is emptied for reuse.
  drawn_.swap(drawing_);
  drawing_.clear();
}

}  // namespace platform
