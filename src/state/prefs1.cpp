/*
 * Keeps the jet-ski and world locks as integers in saved progress. Numbered requests pass through
 * one range check that turns the number into a key, while the world lock uses its key directly.
 */
#include "state/prefs1.h"

#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"

namespace game {

namespace {
platform::Store& progress(platform::World& world) {
  return world.service<platform::Prefs>().store();
}
}  // namespace

prefs1::prefs1() : JETS{JETSKI1, JETSKI2, JETSKI3, JETSKI4, JETSKI5} {}

const std::string* prefs1::jetski_key(int i) const {
  // Numbers start at 1 and the list at 0, so jet ski 3 uses JETS[2].
  if (i >= 1 && static_cast<std::size_t>(i) <= JETS.size()) return &JETS[i - 1];
  platform::log::warning("prefs1: there is no jet ski " + std::to_string(i) +
                         " (1 to 5); request ignored");
  return nullptr;
}

// Overwrites the locks unconditionally, so calling it again locks jet skis 2 to 5 and the second
// world even if they were opened.
void prefs1::setFIRST() {
  platform::Store& store = progress(world());
  store.set_int(JETSKI1, 0);
  for (const char* key : {JETSKI2, JETSKI3, JETSKI4, JETSKI5}) store.set_int(key, 1);
  store.set_int(WORLD2, 1);
}

bool prefs1::check_jetski_locked(int i) {
  const std::string* key = jetski_key(i);
  return key && progress(world()).get_int(*key) == 1;
}

bool prefs1::check_world2() {
  return progress(world()).get_int(WORLD2) == 1;
}

void prefs1::unlock_jetski(int i) {
  if (const std::string* key = jetski_key(i)) progress(world()).set_int(*key, 0);
}

void prefs1::unlock_WORLD2() {
  progress(world()).set_int(WORLD2, 0);
}

void prefs1::reflect(platform::TypeBuilder<prefs1>& t) {
  t.RL_STATE(JETS)
      .RL_OP(setFIRST)
      .RL_OP(check_jetski_locked)
      .RL_OP(check_world2)
      .RL_OP(unlock_jetski)
      .RL_OP(unlock_WORLD2);
}
RUSHLINE_REGISTER(prefs1)

}  // namespace game
