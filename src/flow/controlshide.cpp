/*
 * Hides the ship levels' controls and plays a timed hand-over to a second vessel. shipcontrols and
 * toopcontrol each clear a set of controls, hide the HUD and stop the ship. fire only raises a
 * flag; update acts on it and on level 2 starts the chain fad, fadeOut, fadeIn, animation, ending,
 * where each step leads to the next by a call, a delay or a fade callback. ending then uses
 * unhidecontrol to bring back camera, map and controls, with boatship as the new target.
 */
#include "flow/controlshide.h"

#include <array>

#include "platform/audio.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"
#include "state/Hud.h"
#include "state/ScreenFade.h"
#include "state/WinStep.h"

namespace game {

using platform::Object;

namespace {
constexpr std::array kAllControls{0, 1, 2, 3};
constexpr std::array kSmallControls{0, 1};
constexpr std::array kLargeControls{2, 3};
bool has_health_bar(int level) {
  return level == 7 || level == 10;
}
}  // namespace

int controlshide::level() const {
  return GameManager::Instance(world()).i_CurrentLevel;
}

void controlshide::set_map_icon(const std::vector<platform::ObjRef>& list, bool visible,
                                const char* what) {
  // Only entry 0 of the list is used, and only its icon changes; the object itself is not
  // switched. The later entries of arr are whole objects that ending activates.
  if (auto* icon = platform::require_component<platform::MapIcon>(
          platform::require(list, 0, *this, what), "MapIcon"))
    icon->visible = visible;
}

void controlshide::set_controls_scale(bool shown) {
  // Hiding works by scale, so the controls stay active and can be brought back: entries 0 and 1
  // return at scale 1, entries 2 and 3 at scale 2.
  if (!shown) {
    platform::set_scale(controls, kAllControls, 0, *this, "controls");
    return;
  }
  platform::set_scale(controls, kSmallControls, 1, *this, "controls");
  platform::set_scale(controls, kLargeControls, 2, *this, "controls");
}

void controlshide::hide_hud_and_stop_ship() {
  set_clock_and_pause_visible(world(), false);
  // A kinematic body no longer answers to forces, so physics stops moving the ship. Nothing in
  // this class makes it dynamic again.
  platform::set_kinematic(platform::require(ship, *this, "ship"), true);
}

void controlshide::hide_health_bar() {
  if (has_health_bar(level())) platform::activate(playerbar, false, *this, "playerbar");
}

// Mirrors toopcontrol: here topobtn is always hidden and shipbtn only on level 1, there it is the
// other way round. This one also scales the ship controls away and shows the arr icon, while
// toopcontrol switches toopcontrols off and hides both icons.
void controlshide::shipcontrols() {
  hide_hud_and_stop_ship();
  platform::activate(topobtn, false, *this, "topobtn");
  if (level() == 1) platform::activate(shipbtn, false, *this, "shipbtn");
  platform::activate(cam2, false, *this, "cam2");
  set_map_icon(arr, true, "arr");
  platform::activate(map, false, *this, "map");
  set_controls_scale(false);
  hide_health_bar();
}

void controlshide::toopcontrol() {
  hide_hud_and_stop_ship();
  if (level() == 1) platform::activate(topobtn, false, *this, "topobtn");
  platform::activate(shipbtn, false, *this, "shipbtn");
  platform::activate(cam2, false, *this, "cam2");
  set_map_icon(arr, false, "arr");
  set_map_icon(playerarr, false, "playerarr");
  platform::activate(map, false, *this, "map");
  platform::activate(toopcontrols, false, *this, "toopcontrols");
  hide_health_bar();
}

void controlshide::fire() {
  fir = true;
}

void controlshide::update() {
  // fir is not cleared in this class, so after fire this runs on every frame. Level 1 simply sets
  // its effect active each time; level 2 needs check, or every frame would queue another fad.
  if (!fir) return;
  if (level() == 1) {
    if (Object* effect = platform::require(fies, 0, *this, "fies")) effect->set_active(true);
  } else if (level() == 2 && !check) {
    check = true;
    if (Object* effect = platform::require(fies, 1, *this, "fies")) effect->set_active(true);
    invoke(&controlshide::fad, kFadAfter);
  }
}

void controlshide::fad() {
  if (Object* first = platform::require(ships, 0, *this, "ships")) first->set_active(false);
  fadeOut();
}

void controlshide::fadeOut() {
  start_routine(
      ScreenFade::out_step(*this, fadeImg, tranparancy, true, &controlshide::fadeOut, [this] {
        // These run before fadeIn, so the old camera object and ship are already off when the
        // picture returns.
        platform::activate(came, false, *this, "came");
        platform::activate(ship, false, *this, "ship");
        fadeIn();
      }));
}
void controlshide::fadeIn() {
  start_routine(ScreenFade::in_step(*this, fadeImg, tranparancy1, &controlshide::fadeIn, [this] {
    ScreenFade::finish(*this, fadeImg, tranparancy, tranparancy1);
    animation();
  }));
}

void controlshide::animation() {
  platform::activate(ani, true, *this, "ani");
  invoke(&controlshide::ending, kEndingAfter);
}

void controlshide::ending() {
  platform::activate(ani, false, *this, "ani");
  GameManager& gm = GameManager::Instance(world());
  // Must come before unhidecontrol, which switches cam2 on only while cars is 0.
  // controlshift::ship1 reads cars too, and the 1 in i is the value it writes for the ship set.
  gm.cars = 1;
  gm.i = 1;
  unhidecontrol();
  platform::activate(boatship, true, *this, "boatship");
  if (auto* minimap = platform::require_component<platform::MiniMap>(
          platform::require(map, *this, "map"), "MiniMap"))
    minimap->target = boatship;
  auto& audio = world().service<platform::AudioPause>();
  if (level() == 2) {
    // Level 2 needs at least three entries in arr and level 11 needs six, though reflect asks for
    // only one, the entry used as the map icon.
    for (int n : {1, 2})
      if (Object* o = platform::require(arr, n, *this, "arr")) o->set_active(true);
    audio.set_paused(true);
  } else if (level() == 11) {
    for (int n : {3, 4, 5})
      if (Object* o = platform::require(arr, n, *this, "arr")) o->set_active(true);
    audio.set_paused(false);
  }
}

void controlshide::unhidecontrol() {
  platform::activate(cam1, true, *this, "cam1");
  // After ending, cars is 1 and cam2 goes off. Called as an operation of its own while cars is 0,
  // this leaves cam1 and cam2 both on.
  platform::activate(cam2, GameManager::Instance(world()).cars == 0, *this, "cam2");
  if (auto* follow = platform::require_component<platform::CarCamera>(
          platform::require(cam1, *this, "cam1"), "CarCamera")) {
    follow->target = boatship;
    follow->distance = kFollowDistance;
    follow->height = kFollowHeight;
  }
  set_clock_and_pause_visible(world(), true);
  set_controls_scale(true);
  platform::activate(map, true, *this, "map");
}

void controlshide::wait() {
  wait_for_win(world(), find("GamePlay"));
}

void controlshide::reflect(platform::TypeBuilder<controlshide>& t) {
  t.RL_FIELD(controls)
      .RL_FIELD(toopcontrols)
      .RL_FIELD(shipbtn)
      .RL_FIELD(topobtn)
      .RL_FIELD(ship)
      .RL_FIELD(map)
      .RL_FIELD(ani)
      .RL_FIELD(came)
      .RL_FIELD(boatship)
      .RL_FIELD(cam1)
      .RL_FIELD(cam2)
      .RL_FIELD(playerbar)
      .RL_FIELD(ships)
      .RL_FIELD(fies)
      .RL_FIELD(arr)
      .RL_FIELD(playerarr)
      .RL_STATE(fir)
      .RL_STATE(check)
      .RL_FIELD(Explosion)
      .RL_FIELD(fadeImg)
      .RL_STATE(tranparancy)
      .RL_STATE(tranparancy1)
      .RL_OP(shipcontrols)
      .RL_OP(toopcontrol)
      .RL_OP(fire)
      .RL_OP(wait)
      .RL_OP(fad)
      .RL_OP(fadeOut)
      .RL_OP(fadeIn)
      .RL_OP(animation)
      .RL_OP(ending)
      .RL_OP(unhidecontrol);
  needs_clock_and_pause(t);
  // wait looks "GamePlay" up by name, not through a field, so the name is declared as a need here.
  // The four controls match the indexes 0 to 3 that set_controls_scale uses.
  t.needs_name("GamePlay", {.component = "GameController"})
      .needs_ref(RL_MEMBER_(ship), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(map), {.component = "MiniMap"})
      .needs_ref(RL_MEMBER_(fadeImg), {.component = "Image"})
      .needs_list(RL_MEMBER_(controls), 4)
      .needs_list(RL_MEMBER_(arr), 1)
      .needs_list(RL_MEMBER_(playerarr), 1);
}
RUSHLINE_REGISTER(controlshide)

}  // namespace game
