/*
 * Keeps a list of the live water planes and answers how high the water stands at a point. Planes
 * enter and leave the list as they are enabled and disabled.
 */
#include "platform/vehicles/water.h"

#include <algorithm>
#include <cmath>

namespace platform {

void WaterPlane::on_enable() {
  world().service<Waters>().add(*this);
}

void WaterPlane::on_disable() {
  if (auto* w = world().find_service<Waters>()) w->remove(*this);
}

// The object's rotation is ignored and the edges count as inside: a `size.x` of 20 reaches 10 m
// either way.
bool WaterPlane::covers(Vec3 point) const {
  const Vec3 at = object().transform().position();
  const bool in_x = size.x <= 0 || std::fabs(point.x - at.x) <= size.x * 0.5f;
  const bool in_z = size.z <= 0 || std::fabs(point.z - at.z) <= size.z * 0.5f;
  return in_x && in_z;
}

void WaterPlane::reflect(TypeBuilder<WaterPlane>& t) {
  t.RL_FIELD(size);
}
RUSHLINE_REGISTER(WaterPlane)

std::optional<float> Waters::height_at(Vec3 point) const {
  std::optional<float> best;
  for (const WaterPlane* p : planes_)
    if (p->covers(point)) {
      const float h = p->object().transform().position().y;
      // Where planes overlap, the highest surface wins.
      if (!best || h > *best) best = h;
    }
  return best;
}

void Waters::add(WaterPlane& plane) {
  // Adding a plane twice keeps one entry.
  if (std::find(planes_.begin(), planes_.end(), &plane) == planes_.end()) planes_.push_back(&plane);
}

void Waters::remove(WaterPlane& plane) {
  std::erase(planes_, &plane);
}

}  // namespace platform
