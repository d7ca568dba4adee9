#pragma once
// The mini-map: a map that follows a target, and the icons that objects show on it. An icon is a
// component of its object; removing the component takes the object off the map.

#include "platform/object.h"

namespace platform {

class MiniMap : public Component {
 public:
  ObjRef target;  // the object the map is centred on
  static void reflect(TypeBuilder<MiniMap>& t);
};

class MapIcon : public Component {
 public:
  bool visible = true;
  Color color = Color::white();
  static void reflect(TypeBuilder<MapIcon>& t);
};

}  // namespace platform
