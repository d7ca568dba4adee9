/*
 * Switches a ship level between its ship controls and its cannon controls. toop1 and ship1 are
 * opposites: each records its set in GameManager's i, then changes buttons, cameras, control
 * scales, the cannon's position, the truck's physics and sound, and the barrel effect. This class
 * stores no mode of its own, so what one method switches the other has to switch back.
 */
#include "flow/controlshift.h"

#include <array>

#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"

namespace game {

using platform::Object;

namespace {
constexpr std::array kAllControls{0, 1, 2, 3};
constexpr std::array kSmallControls{0, 1};
constexpr std::array kLargeControls{2, 3};
}  // namespace

void controlshift::set_vessel_sound(bool on) {
  auto* vessel = platform::require_component<platform::CarController>(
      platform::require(truck, *this, "truck"), "CarController");
  if (!vessel) return;
  // Silenced in cannon mode; the vessel's sailing limits in ship mode.
  const float k = on ? 1.0f : 0.0f;
  // Each limit is a fixed sailing value times k: the highest engine pitch is 2 with sound on and 0
  // with it off. Nothing is read back from the vessel first, so ship1 overwrites whatever limits
  // it had before.
  vessel->max_brake_sound_volume = 0.2f * k;
  vessel->max_crash_sound_volume = 0.5f * k;
  vessel->max_engine_sound_pitch = 2 * k;
  vessel->max_engine_sound_volume = 0.05f * k;
  vessel->min_engine_sound_volume = 0.85f * k;
  vessel->min_engine_sound_pitch = 0.75f * k;
}

void controlshift::set_barrel_effect(bool on) {
  if (platform::Component* wobble =
          platform::require_component(platform::require(boat, *this, "boat"), "BarrelEffect"))
    wobble->set_enabled(on);
}

void controlshift::toop1() {
  GameManager::Instance(world()).i = kCannonSet;
  platform::activate(toopbtn, false, *this, "toopbtn");
  platform::activate(camer, false, *this, "camer");
  platform::activate(top1, false, *this, "top1");
  // ship1 doesn't touch the lever, so it is put at rest here and stands at 0.35 when the ship set
  // comes back.
  if (auto* lever = platform::require_component<platform::Slider>(
          platform::require(truckcontrol, 3, *this, "truckcontrol"), "Slider"))
    lever->value = kLeverRest;
  // Copies the world position only, not the rotation. If either object is absent, the cannon stays
  // where it is.
  Object* cannon = platform::require(too2, *this, "too2");
  if (Object* point = platform::require(canopoint, *this, "canopoint"); cannon && point)
    cannon->transform().set_position(point->transform().position());
  platform::activate(boatsaver, false, *this, "boatsaver");
  set_barrel_effect(false);
  platform::set_kinematic(platform::require(truck, *this, "truck"), true);
  platform::set_scale(truckcontrol, kAllControls, 0, *this, "truckcontrol");
  set_vessel_sound(false);
  platform::activate(toopcontrol, true, *this, "toopcontrol");
  platform::activate(cam1, true, *this, "cam1");
  platform::activate(cam, false, *this, "cam");
  platform::activate(shipbtn, true, *this, "shipbtn");
}

void controlshift::ship1() {
  GameManager& gm = GameManager::Instance(world());
  gm.i = kShipSet;
  platform::activate(toopcontrol, false, *this, "toopcontrol");
  // controlshide::ending sets cars to 1, so after that hand-over camer stays off when the ship set
  // returns.
  if (gm.cars == 0) platform::activate(camer, true, *this, "camer");
  // A local position is relative to the parent, so the cannon returns to the same place on it
  // wherever the parent has moved.
  if (Object* cannon = platform::require(too2, *this, "too2"))
    cannon->transform().set_local_position(kCannonOnDeck);
  platform::activate(top1, true, *this, "top1");
  platform::activate(shipbtn, false, *this, "shipbtn");
  platform::activate(cam, true, *this, "cam");
  platform::activate(cam1, false, *this, "cam1");
  // Undoes the zero scale from toop1 with the same sizes as controlshide::set_controls_scale; keep
  // the two in step if both are wired to the same controls.
  platform::set_scale(truckcontrol, kSmallControls, 1, *this, "truckcontrol");
  platform::set_scale(truckcontrol, kLargeControls, 2, *this, "truckcontrol");
  set_vessel_sound(true);
  platform::set_kinematic(platform::require(truck, *this, "truck"), false);
  set_barrel_effect(true);
  platform::activate(toopbtn, true, *this, "toopbtn");
  platform::activate(boatsaver, true, *this, "boatsaver");
}

void controlshift::reflect(platform::TypeBuilder<controlshift>& t) {
  t.RL_FIELD(truck)
      .RL_FIELD(cam)
      .RL_FIELD(cam1)
      .RL_FIELD(boat)
      .RL_FIELD(boatsaver)
      .RL_FIELD(top1)
      .RL_FIELD(too2)
      .RL_FIELD(canopoint)
      .RL_FIELD(camer)
      .RL_FIELD(toopcontrol)
      .RL_FIELD(shipbtn)
      .RL_FIELD(toopbtn)
      .RL_FIELD(truckcontrol)
      .RL_OP(toop1)
      .RL_OP(ship1);
  // too2 and canopoint name no component because only their transforms are used. Four controls are
  // needed since indexes 0 to 3 are scaled and entry 3 must hold the Slider.
  t.needs_ref(RL_MEMBER_(truck), {.component = "CarController"})
      .needs_ref(RL_MEMBER_(boat), {.component = "BarrelEffect"})
      .needs_ref(RL_MEMBER_(too2))
      .needs_ref(RL_MEMBER_(canopoint))
      .needs_list(RL_MEMBER_(truckcontrol), 4);
}
RUSHLINE_REGISTER(controlshift)

}  // namespace game
