#include "menus/BgSoundController.h"

#include "platform/world.h"

namespace game {

void BgSoundController::awake() {
  platform::ObjRef& instance = world().run_state<Keeper>().instance;
  platform::Object* keeper = instance.get();
  if (keeper && keeper != &object()) {
    // Switched off at once and gone at the end of the frame: destroying an object from inside
    // its own awake would pull it out from under the world's activation pass.
    object().set_active(false);
    world().destroy(object());
    return;
  }
  instance = object();
  world().keep_across_loads(object());
}

void BgSoundController::reflect(platform::TypeBuilder<BgSoundController>&) {}
RUSHLINE_REGISTER(BgSoundController)

}  // namespace game
