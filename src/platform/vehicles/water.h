#pragma once
// Water for the vessels: a level's water plane is a horizontal surface at its object's height,
// over `size` (x by z, centred on the object; 0 = without end).

#include <optional>
#include <vector>

#include "platform/object.h"
#include "platform/world.h"

namespace platform {

class WaterPlane : public Component {
 public:
  Vec3 size;  // x and z extent; y unused
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override { on_disable(); }
  bool covers(Vec3 point) const;
  static void reflect(TypeBuilder<WaterPlane>& t);
};

// The live water planes of the world.
class Waters : public Service {
 public:
  explicit Waters(World&) { planes_.reserve(16); }
  // Height of the highest surface above or below the point, or none where there is no water.
  std::optional<float> height_at(Vec3 point) const;
  void add(WaterPlane& plane);
  void remove(WaterPlane& plane);

 private:
  std::vector<WaterPlane*> planes_;
};

}  // namespace platform
