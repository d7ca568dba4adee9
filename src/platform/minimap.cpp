#include "platform/minimap.h"

namespace platform {

void MiniMap::reflect(TypeBuilder<MiniMap>& t) { t.field("target", &MiniMap::target); }
RUSHLINE_REGISTER(MiniMap)

void MapIcon::reflect(TypeBuilder<MapIcon>& t) {
  t.field("visible", &MapIcon::visible).field("color", &MapIcon::color);
}
RUSHLINE_REGISTER(MapIcon)

}  // namespace platform
