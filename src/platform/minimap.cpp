/*
 * Registers a map's target and an icon's visibility and colour as reflected fields.
 */
#include "platform/minimap.h"

namespace platform {

void MiniMap::reflect(TypeBuilder<MiniMap>& t) {
  t.RL_FIELD(target);
}
RUSHLINE_REGISTER(MiniMap)

void MapIcon::reflect(TypeBuilder<MapIcon>& t) {
  t.RL_FIELD(visible).RL_FIELD(color);
}
RUSHLINE_REGISTER(MapIcon)

}  // namespace platform
