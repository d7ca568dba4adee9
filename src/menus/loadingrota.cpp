/*
 * Requests one endless Z rotation when the object starts; the tween service turns it, so no update
 * is needed.
 */
#include "menus/loadingrota.h"

#include "platform/tween.h"
#include "platform/world.h"

namespace game {

void loadingrota::start() {
  world().service<platform::Tweens>().rotate(object()).z(kTurn).speed(kSpeed).loop().start();
}

void loadingrota::reflect(platform::TypeBuilder<loadingrota>&) {}
RUSHLINE_REGISTER(loadingrota)

}  // namespace game
