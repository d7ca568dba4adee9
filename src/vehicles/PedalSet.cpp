/*
 * Switches the objects in `hides` on or off together, passing over references that are empty or
 * whose object is already destroyed.
 */
#include "vehicles/PedalSet.h"

#include "platform/refs.h"

namespace game {

void PedalSet::show_hidden(bool shown) {
  for (const platform::ObjRef& ref : hides)
    if (platform::Object* o = ref.get(); o && !o->destroyed()) o->set_active(shown);
}

void PedalSet::reflect(platform::TypeBuilder<PedalSet>& t) {
  t.RL_FIELD(hides);
  t.needs_list(RL_MEMBER_(hides), 1);
}
RUSHLINE_REGISTER(PedalSet)

}  // namespace game
