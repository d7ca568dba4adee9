#pragma once
// The clay look: a full-screen image effect on a camera that redraws the picture through the
// clay shader, blended with one cell of the background atlas. The dot size and the distortion
// are shared by every instance (ChangeDotSize, ChangeThreshold) and copied in each frame.

#include <optional>
#include <string>

#include "effects/SteadyTurn.h"
#include "platform/behaviour.h"
#include "platform/render.h"

namespace game {

class Clay_Shader : public platform::Behaviour, public platform::ImageEffect {
 public:
  static constexpr const char* kShaderName = "ClayShader/Clay";
  static constexpr const char* kAtlasName = "ClayShader";
  static constexpr float kTimeWrap = 100;

  float Background = 0;  // atlas cell 0 to 8, rounded every frame
  float DotSize = 1;
  float Inverse = 0;                             // rounded every frame
  std::optional<platform::Material> SCMaterial;  // made from the shader on first use
  std::string SCShader;                          // the shader's name once found; empty: none
  std::string Texture2;                          // the atlas's name once loaded; empty: none
  float Threshold = 0;
  float TimeX = 1;

  // The atlas offsets ("_BackGroundX", "_BackGroundY") of a cell; (0, 0) outside 0 to 8.
  static platform::Vec3 atlas_offset(float background);

  Clay_Shader();
  Clay_Shader(const Clay_Shader&) = default;

  void start() override;
  void update() override;
  void on_enable() override;
  void on_disable() override;
  void on_render_image(platform::RenderPass& pass) override;
  static void reflect(platform::TypeBuilder<Clay_Shader>& t);

 private:
  float ChangeDotSize() const;
  void set_ChangeDotSize(float v);
  float ChangeThreshold() const;
  void set_ChangeThreshold(float v);

  // The material's storage while there is none: made with the component, holding every
  // property the effect sets, so that the material made in play allocates nothing.
  platform::Material made_;
};

// Keeps a child turned so that its up axis points from the object toward "2DLight".
class LightFollower : public platform::Behaviour {
 public:
  static constexpr const char* kLightName = "2DLight";

  platform::ObjRef LightTarget;

  void start() override;
  void update() override;

 protected:
  // The turned child's field and name.
  virtual platform::ObjRef& follower() = 0;
  virtual const char* follower_name() const = 0;

 private:
  SteadyTurn turned_;
};

class IntelliderCircle : public LightFollower {
 public:
  platform::ObjRef mCollider;
  static void reflect(platform::TypeBuilder<IntelliderCircle>& t);

 protected:
  platform::ObjRef& follower() override { return mCollider; }
  const char* follower_name() const override { return "collider"; }
};

class IntelliderCovenx : public LightFollower {
 public:
  platform::ObjRef mCollider;
  float max = 0;  // kept for the scene; nothing reads it
  float min = 0;
  static void reflect(platform::TypeBuilder<IntelliderCovenx>& t);

 protected:
  platform::ObjRef& follower() override { return mCollider; }
  const char* follower_name() const override { return "collider"; }
};

class SmoothShadowFollow : public LightFollower {
 public:
  platform::ObjRef mShadow;
  static void reflect(platform::TypeBuilder<SmoothShadowFollow>& t);

 protected:
  platform::ObjRef& follower() override { return mShadow; }
  const char* follower_name() const override { return "smooth"; }
};

}  // namespace game
