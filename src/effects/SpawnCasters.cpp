/*
 * Fills a list with a named square and its random clones, then lowers them and a separate line by
 * a fixed step per frame. Whatever has dropped below the bottom limit is put back at its top
 * height; only the casters get a new x as well.
 */
#include "effects/SpawnCasters.h"

#include "platform/world.h"

namespace game {

void SpawnCasters::start() {
  casters.assign(kCasters, {});
  platform::Object* square = find("square");
  casters[0] = square;
  line = find("line");
  if (!square) return;
  for (int k = 1; k < kCasters; ++k) {
    const float a = world().random().range(-1.0f, 1.0f);
    const float b = world().random().range(-1.0f, 1.0f);
    casters[static_cast<std::size_t>(k)] =
        world().instantiate(*square, {kSpread * a, kSpread * b, 0}, platform::Quat::identity());
  }
}

float SpawnCasters::wrap_x() {
  const float r = kWrapSpread * world().random().range(-1.0f, 1.0f);
  // Pushes the random offset outward by the gap: 5 becomes 17 and -5 becomes -17, so a non-zero
  // result lies 12 to 27 units from the middle.
  if (r < 0) return r - kWrapGap;
  if (r > 0) return r + kWrapGap;
  return 0;
}

void SpawnCasters::update() {
  for (const platform::ObjRef& caster : casters) {
    if (!caster) continue;
    platform::Transform& t = caster->transform();
    const platform::Vec3 p = t.position();
    t.set_position(p.y < kBottom ? platform::Vec3{wrap_x(), kCasterTop, p.z}
                                 : platform::Vec3{p.x, p.y - kStep, p.z});
  }
  if (platform::Object* l = line.get()) {
    const platform::Vec3 p = l->transform().position();
    l->transform().set_position({p.x, p.y < kBottom ? kLineTop : p.y - kStep, p.z});
  }
}

void SpawnCasters::reflect(platform::TypeBuilder<SpawnCasters>& t) {
  t.RL_STATE(casters).RL_STATE(line);
  t.needs_name("square").needs_name("line");
}
RUSHLINE_REGISTER(SpawnCasters)

}  // namespace game
