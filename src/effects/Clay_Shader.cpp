/*
 * Draws a camera's picture through the clay shader and, separately, turns child objects toward a
 * light. For the image effect, start publishes this component's dot size and threshold to a
 * service shared across the world, and update copies the shared values back before they reach the
 * material. Enabling and disabling add the effect to rendering and take it out, and the material
 * moves between made_ and SCMaterial so that its storage is reused. The followers share one update
 * in LightFollower; the derived classes only say which child to turn.
 */
#include "effects/Clay_Shader.h"

#include <array>
#include <cmath>

#include "platform/log.h"
#include "platform/world.h"

namespace game {

namespace {

// The values every clay effect of the world shares.
struct ClayShared : platform::Service {
  explicit ClayShared(platform::World&) {}
  float dot_size = 1;
  float threshold = 0;
};

ClayShared& shared(const platform::Component& c) {
  return c.world().service<ClayShared>();
}

// Steps of a quarter, four cells to a row. Cell 0 is the last of the row at y 0.5, cells 1 to 4
// fill y 0.25 and cells 5 to 8 fill y 0.
constexpr std::array<platform::Vec3, 9> kAtlasCells = {{{0.75f, 0.5f, 0},
                                                        {0, 0.25f, 0},
                                                        {0.25f, 0.25f, 0},
                                                        {0.5f, 0.25f, 0},
                                                        {0.75f, 0.25f, 0},
                                                        {0, 0, 0},
                                                        {0.25f, 0, 0},
                                                        {0.5f, 0, 0},
                                                        {0.75f, 0, 0}}};

}  // namespace

// The exact comparison relies on update having rounded the value: 3 gives (0.5, 0.25), while an
// unrounded 2.5 would match no cell and give (0, 0), the same as cell 5.
platform::Vec3 Clay_Shader::atlas_offset(float background) {
  for (int cell = 0; cell < static_cast<int>(kAtlasCells.size()); ++cell)
    if (background == static_cast<float>(cell)) return kAtlasCells[static_cast<std::size_t>(cell)];
  return {};
}

float Clay_Shader::ChangeDotSize() const {
  return shared(*this).dot_size;
}
void Clay_Shader::set_ChangeDotSize(float v) {
  shared(*this).dot_size = v;
}
float Clay_Shader::ChangeThreshold() const {
  return shared(*this).threshold;
}
void Clay_Shader::set_ChangeThreshold(float v) {
  shared(*this).threshold = v;
}

Clay_Shader::Clay_Shader() {
  // These names must match the ones on_render_image sets; a property missing here would first be
  // added during play.
  for (const char* property :
       {"_TimeX", "_Distortion", "_DotSize", "_BackGroundX", "_BackGroundY", "_Inverse"})
    made_.set_float(property, 0);
  made_.set_texture("_MainTex2", {});
}

void Clay_Shader::start() {
  // Must run before the first update, which would otherwise replace the component's own values
  // with the shared ones. With several instances, the last to start decides for all.
  set_ChangeThreshold(Threshold);
  set_ChangeDotSize(DotSize);
  const platform::Texture* atlas = platform::load_texture(kAtlasName);
  if (atlas && atlas->kind == platform::TextureKind::texture_2d) Texture2 = atlas->name;
  // If the shader is not found, SCShader keeps its value; while that is empty, the picture is
  // passed on unchanged.
  if (const platform::Shader* shader = platform::find_shader(kShaderName)) SCShader = shader->name;
  if (!world().service<platform::Rendering>().supports_image_effects()) set_enabled(false);
}

void Clay_Shader::update() {
  // A value written straight to Threshold or DotSize after start is lost here; lasting changes go
  // through ChangeThreshold and ChangeDotSize.
  Threshold = ChangeThreshold();
  DotSize = ChangeDotSize();
  // Halves go to the even neighbour under the default rounding mode.
  Background = std::nearbyint(Background);
  Inverse = std::nearbyint(Inverse);
}

void Clay_Shader::on_enable() {
  world().service<platform::Rendering>().add(*this);
}

void Clay_Shader::on_disable() {
  world().service<platform::Rendering>().remove(*this);
  // Hands the storage back for the next enable. The reset is still needed, because a moved-from
  // optional still counts as holding a value.
  if (SCMaterial) made_ = std::move(*SCMaterial);
  SCMaterial.reset();
}

void Clay_Shader::on_render_image(platform::RenderPass& pass) {
  if (SCShader.empty()) {
    pass.copy_unchanged();
    return;
  }
  // Advances only when a picture is drawn through the shader, and restarts from 0 once past 100.
  TimeX += world().time().delta();
  if (TimeX > kTimeWrap) TimeX = 0;
  // The shader name is taken only here, so a later change of SCShader has no effect on the
  // material until the effect is disabled and enabled again.
  if (!SCMaterial) {
    SCMaterial.emplace(std::move(made_));
    SCMaterial->name = "Clay";
    SCMaterial->shader = SCShader;
    SCMaterial->hide_and_dont_save = true;
  }
  const platform::Vec3 cell = atlas_offset(Background);
  platform::Material& m = *SCMaterial;
  m.set_float("_TimeX", TimeX);
  m.set_float("_Distortion", Threshold);
  m.set_float("_DotSize", DotSize);
  m.set_float("_BackGroundX", cell.x);
  m.set_float("_BackGroundY", cell.y);
  m.set_texture("_MainTex2", Texture2);
  m.set_float("_Inverse", Inverse);
  pass.draw_through(m);
}

void Clay_Shader::reflect(platform::TypeBuilder<Clay_Shader>& t) {
  t.uses<platform::Rendering>()
      .uses<ClayShared>()
      .RL_FIELD(Background)
      .RL_FIELD(DotSize)
      .RL_FIELD(Inverse)
      .RL_STATE(SCShader)
      .RL_STATE(Texture2)
      .RL_FIELD(Threshold)
      .RL_STATE(TimeX)
      .property("ChangeDotSize", &Clay_Shader::ChangeDotSize, &Clay_Shader::set_ChangeDotSize)
      .property("ChangeThreshold", &Clay_Shader::ChangeThreshold,
                &Clay_Shader::set_ChangeThreshold);
}
RUSHLINE_REGISTER(Clay_Shader)

void LightFollower::start() {
  // Replaces any light reference the scene has set.
  LightTarget = world().find(kLightName);
  follower() = object().find_child(follower_name());
}

void LightFollower::update() {
  // Both references are searched for again while empty, so a light or child that appears later is
  // picked up.
  if (!LightTarget) LightTarget = world().find(kLightName);
  if (!LightTarget) {
    world().warn_once(object().path() + "#light",
                      std::string("light object \"") + kLightName + "\" not found");
    return;
  }
  platform::ObjRef& child = follower();
  if (!child) child = object().find_child(follower_name());
  if (!child) {
    world().warn_once(object().path() + "#child", "NOT Collider Found");
    return;
  }
  const platform::Vec3 toward =
      LightTarget->transform().position() - object().transform().position();
  // Skips the write while turned_ reports the same child and direction; remember below must get
  // the same pair that was just applied.
  if (turned_.unchanged(*child, toward)) return;
  child->transform().set_rotation(platform::Quat::from_to_rotation(platform::Vec3::up(), toward));
  turned_.remember(*child, toward);
}

void IntelliderCircle::reflect(platform::TypeBuilder<IntelliderCircle>& t) {
  t.RL_FIELD(LightTarget).RL_FIELD(mCollider);
}
RUSHLINE_REGISTER(IntelliderCircle)

void IntelliderCovenx::reflect(platform::TypeBuilder<IntelliderCovenx>& t) {
  t.RL_FIELD(LightTarget).RL_FIELD(mCollider).RL_FIELD(max).RL_FIELD(min);
}
RUSHLINE_REGISTER(IntelliderCovenx)

void SmoothShadowFollow::reflect(platform::TypeBuilder<SmoothShadowFollow>& t) {
  t.RL_FIELD(LightTarget).RL_FIELD(mShadow);
}
RUSHLINE_REGISTER(SmoothShadowFollow)

}  // namespace game
