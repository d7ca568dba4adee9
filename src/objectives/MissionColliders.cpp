/*
 * Answers physics contacts by matching tags and names, then switches scene objects or messages the
 * level controller. The mission part is driven by one table that also feeds its reflection, so a
 * new row covers both. The finish-line part counts racers and places an effect at a finish chosen
 * by a stored number. The cargo part acts on the up and down flags in GameManager and clears them
 * after a step, so one signal moves the load once.
 */
#include "objectives/MissionColliders.h"

#include <string>

#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

using platform::Object;

namespace {

constexpr const char* kMissionTag = "MissionCollider";

}  // namespace

// ---- mission colliders ----

const std::vector<characterCollider::Mission>& characterCollider::missions() {
  // Each row pairs a trigger name with the one level it counts in: "Collider4" does nothing in
  // level 3. A matching row ends the search.
  static const std::vector<Mission> table{
      {"Collider3", 3, false, false}, {"Collider4", 4, false, false},
      {"Collider5", 5, false, false}, {"Collider6", 6, false, true},
      {"Collider7", 7, false, false}, {"Collider8", 8, true, true},
  };
  return table;
}

void characterCollider::on_trigger_enter(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  // Cleared for whatever trigger is entered, because it comes before the tag test.
  gm.b_IsDialogOpened = false;
  const Object& trigger = other.object();
  if (trigger.tag() != kMissionTag) return;
  for (const Mission& row : missions()) {
    if (trigger.name() != row.trigger || gm.i_CurrentLevel != row.level) continue;
    // The finish script on the same vehicle runs its own stage fade at this trigger, which
    // leads on to the next stage or the dialog; ending the level here too would cut the
    // stage short and hide the level under it.
    if (row.staged)
      if (const platform::Component* finish = object().get("GameWin"); finish && finish->enabled())
        return;
    // The dialog flag picks the message: "Collider8" in level 8 asks for the dialog, "Collider3"
    // in level 3 for the cut-scene.
    if (Object* controller = find("GamePlay"))
      controller->send(row.dialog ? "ShowLevelCompleteDialog" : "ShowAnimation");
    if (platform::ObjRef* root = gm.level_root(row.level))
      platform::activate(*root, false, *this, "level root");
    return;
  }
}

void characterCollider::reflect(platform::TypeBuilder<characterCollider>& t) {
  for (const Mission& row : missions())
    t.compares_name(row.trigger, {.tag = kMissionTag, .from_level = row.level});
  t.needs_name("GamePlay", {.component = "GameController"});
}
RUSHLINE_REGISTER(characterCollider)

// ---- finish line of the bike races ----

void collider_to_create_finish_line::on_trigger_enter(platform::Collider& other) {
  const std::string& tag = other.object().tag();
  if (tag == "collider_bike") {
    ++rank;
    once = false;
    fx1();
  }
  // second is a latch, cleared before the effect is looked up, so the reveal is tried once even if
  // the effect or its child is missing.
  if (tag == "myCar" && second) {
    second = false;
    Object* effect = find("FXinish");
    Object* shown = effect ? effect->child(0) : nullptr;
    if (effect && !shown)
      world().warn_once(effect->path() + "#child", effect->path() + " has no child; step skipped");
    platform::set_renderer_enabled(shown, true);
  }
}

void collider_to_create_finish_line::fx1() {
  // With no stored value the number is 0, which gives the name "finish0".
  const int number = world().service<platform::Prefs>().store().get_int("levelConditions", 0);
  Object* finish = find("finish" + std::to_string(number));
  Object* effect = find("FXinish");
  // The effect takes both position and rotation from the finish, so neither is touched unless both
  // objects are found.
  if (!finish || !effect) return;
  effect->transform().set_position(finish->transform().position());
  effect->transform().set_rotation(finish->transform().rotation());
}

void collider_to_create_finish_line::reflect(
    platform::TypeBuilder<collider_to_create_finish_line>& t) {
  t.RL_STATE(second).RL_STATE(once).RL_STATE(rank).RL_OP(fx1);
  // Nothing writes "levelConditions", so the finish is "finish0".
  t.needs_name("FXinish").needs_name("finish0").compares_tag("collider_bike").compares_tag("myCar");
}
RUSHLINE_REGISTER(collider_to_create_finish_line)

// ---- cargo loader ----

void load::on_trigger_stay(platform::Collider& other) {
  GameManager& gm = GameManager::Instance(world());
  const std::string& tag = other.object().tag();
  // With down set, the trigger's tag picks the step; with up set, the tag is ignored and the first
  // step not yet done is taken. Three up signals in a row therefore show load 1 for 0, then 2 for
  // 1, then 1 for 3. Unhide clears both flags, so the blocks below do not fire in the same call.
  if ((tag == "up" && gm.down) || (gm.up && !check)) {
    swap_loads(0, 1);
    check = true;
    Unhide();
  }
  if ((tag == "down" && gm.down) || (gm.up && !check1)) {
    swap_loads(1, 2);
    check1 = true;
    Unhide();
  }
  if ((tag == "up1" && gm.down) || (gm.up && !check2)) {
    swap_loads(3, 1);
    check2 = true;
    Unhide();
  }
}

void load::swap_loads(int off, int on) {
  platform::set_active(platform::require(loads, off, *this, "loads"), false);
  platform::set_active(platform::require(loads, on, *this, "loads"), true);
}

void load::Unhide() {
  GameManager& gm = GameManager::Instance(world());
  object().send("unhide1");
  if (Object* lifted = platform::require(up1, *this, "up1"))
    world().service<platform::Tweens>().move(*lifted).y(0.1f).local().speed(0.05f).start();
  // Clearing both flags uses up the signal. This trigger callback repeats while the contact lasts,
  // and a flag left set would run further steps.
  gm.up = false;
  gm.down = false;
}

void load::reflect(platform::TypeBuilder<load>& t) {
  t.RL_FIELD(loads).RL_FIELD(up1).RL_STATE(check).RL_STATE(check1).RL_STATE(check2);
  t.needs_list(RL_MEMBER_(loads), 4).needs_ref(RL_MEMBER_(up1));
}
RUSHLINE_REGISTER(load)

// ---- small helpers ----

void ok::end() {
  // The bound matches the five entries that reflect asks for; a longer list would keep its extra
  // objects shown.
  for (int k = 0; k < 5; ++k)
    platform::set_active(platform::require(trye, k, *this, "trye"), false);
}

void ok::reflect(platform::TypeBuilder<ok>& t) {
  t.RL_FIELD(trye).RL_OP(end);
  t.needs_list(RL_MEMBER_(trye), 5);
}
RUSHLINE_REGISTER(ok)

void active::on_trigger_enter(platform::Collider& other) {
  if (other.object().tag() == "tolve") other.object().set_active(false);
}

void active::reflect(platform::TypeBuilder<active>&) {}
RUSHLINE_REGISTER(active)

void newhadel::on_collision_enter(const platform::Collision& collision) {
  // The new angular velocity replaces the old one as a whole, so spin about x and z becomes zero.
  if (collision.tag() != "jump") return;
  if (auto body = platform::require_component<platform::RigidBody>(&object(), "RigidBody"))
    body->set_angular_velocity({0, 20, 0});
}

void newhadel::reflect(platform::TypeBuilder<newhadel>&) {}
RUSHLINE_REGISTER(newhadel)

}  // namespace game
