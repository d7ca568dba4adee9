#include "ai/followers.h"

#include "platform/refs.h"
#include "platform/vehicles/navigation.h"

namespace game {

namespace {

// Points the agent at the target. An agent the scene leaves switched off goes live here: a
// level's agent that went live at scene load, with every level still open, would have the mesh
// built over all fifteen levels' ground.
void head_for(platform::NavMeshAgent& agent, const platform::Object& target) {
  if (!agent.enabled()) agent.set_enabled(true);
  agent.set_destination(target.transform().position());
}

}  // namespace

// ---- followcar ----

void followcar::start() {
  check = false;
}

void followcar::update() {
  platform::Object* chased = platform::require(truck, *this, "truck");
  if (!chased) return;
  zDist = platform::distance(chased->transform().position(), object().transform().position());
  if (!check) {
    if (zDist > kChaseDistance) return;
    platform::activate(bar, true, *this, "bar");
    chase(*chased);
    check = true;
    return;
  }
  chase(*chased);
}

void followcar::chase(platform::Object& target) {
  if (auto* agent = agent_.require(platform::require(car, *this, "car"), "NavMeshAgent"))
    head_for(*agent, target);
}

void followcar::reflect(platform::TypeBuilder<followcar>& t) {
  t.RL_FIELD(truck).RL_FIELD(car).RL_FIELD(bar).RL_STATE(check).RL_STATE(zDist);
  t.needs_ref(RL_MEMBER_(truck))
      .needs_ref(RL_MEMBER_(car), {.component = "NavMeshAgent"})
      .needs_ref(RL_MEMBER_(bar));
}
RUSHLINE_REGISTER(followcar)

// ---- finding ----

void finding::start() {
  has_agent_ = agent_.require(&object(), "NavMeshAgent") != nullptr;
}

void finding::update() {
  platform::NavMeshAgent* agent = has_agent_ ? agent_.get(&object()) : nullptr;
  if (!agent) return;
  if (platform::Object* goal = platform::require(target, *this, "target")) head_for(*agent, *goal);
}

void finding::reflect(platform::TypeBuilder<finding>& t) {
  t.RL_FIELD(target);
  t.needs_ref(RL_MEMBER_(target));
}
RUSHLINE_REGISTER(finding)

}  // namespace game
