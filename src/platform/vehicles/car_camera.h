#pragma once
// The car kit's following camera: each frame it moves toward a point `distance` behind
// `target` (along the target's heading) and `height` above it, and looks at the target.
// With no target it stays where it is. A target that carries an enabled CarCameraConfig naming
// this camera is followed at the config's height and distance instead (a vessel, long and seen
// over open water, from farther back and lower than a truck).

#include <cstdint>
#include <utility>

#include "platform/behaviour.h"
#include "platform/component_cache.h"

namespace platform {

class CarCameraConfig;

class CarCamera : public Behaviour {
 public:
  ObjRef target;
  float height = 5;
  float distance = 8;
  float smoothing = 6;  // per second: how fast it closes on its place (0: at once)

  void update() override;
  // Puts the camera at its place behind the target at once.
  void snap();
  Vec3 wanted_position() const;
  // The height and distance it follows its target at now.
  std::pair<float, float> follow_values() const;
  static void reflect(TypeBuilder<CarCamera>& t);

 private:
  // Farther than this many times its height and distance from its place, it snaps there.
  static constexpr float kSnapFactor = 3;
  // `behind` back along the heading of a target at `aim` facing `forward`, and `up` above it.
  static Vec3 place_behind(Vec3 aim, Vec3 forward, float up, float behind);
  std::pair<float, float> follow_values(const Object& followed) const;
  void place(Vec3 position, Vec3 aim);

  std::uint64_t followed_ = 0;  // the target it has been following
  // The target's config, read every frame.
  mutable ComponentCache<CarCameraConfig> config_;
};

}  // namespace platform
