/*
 * Picks a pointer and a goal frame by frame and turns the pointer to face the goal. ArrowHandler
 * finds both by name from level tables, ArrowLookAt aims its own object at a scene reference, and
 * arrrows indexes two reference lists by GameManager's pointer mode and ring count. These three
 * share a helper that skips turns which would change nothing, while arrowmove just starts a
 * looping tween.
 */
#include "effects/GuideArrows.h"

#include <array>
#include <string>

#include "platform/refs.h"
#include "platform/tween.h"
#include "state/GameManager.h"

namespace game {

namespace {

// The record is written after look_at because it must hold the local rotation the turn produced.
// It keeps values, not the object, so it still works when the pointer changes: another pointer is
// skipped just when its direction, parent rotation and local rotation all match.
void turn_toward(SteadyTurn& turned, platform::Object& pointer, const platform::Object& goal) {
  const platform::Vec3 at = goal.transform().position();
  const platform::Vec3 way = at - pointer.transform().position();
  if (turned.unchanged(pointer, way)) return;
  pointer.transform().look_at(at);
  turned.remember(pointer, way);
}

// Goals of levels 1 to 7 and 10, whose goal does not depend on `i`.
constexpr std::array<ArrowHandler::Guide, 11> kFixedGuides = {{
    {},
    {"1", "Collider1"},
    {"1", "Collider2"},
    {"1", "Level3"},
    {"1", "Level4"},
    {"1", "Level5"},
    {"1", "Level6"},
    {"1", "Level7"},
    {},
    {},
    {"Arrow", "Collider17"},
}};
constexpr std::array<std::string_view, 3> kLevel8Goals = {"Level8", "Collider81", "Collider82"};
constexpr std::array<std::string_view, 4> kLevel9Goals = {"Collider13", "Collider14", "Collider15",
                                                          "Collider16"};

// Index into a goal list by `i`: 1 the first, 2 the second ...; any other value the last.
template <std::size_t N>
std::string_view by_stage(const std::array<std::string_view, N>& goals, int i) {
  // With the three goals of level 8, i = 1 gives index 0 and i = 2 index 1; i = 3 fails the i < 3
  // test and takes goals[2], as do 0 and 9.
  return i >= 1 && i < static_cast<int>(N) ? goals[static_cast<std::size_t>(i - 1)] : goals[N - 1];
}

}  // namespace

ArrowHandler::Guide ArrowHandler::guide_for(int level, int i) {
  // Levels 8 and 9 must be handled before the table lookup, because their slots in the table are
  // empty.
  if (level == 8) return {"1", by_stage(kLevel8Goals, i)};
  if (level == 9) return {"Arrow", by_stage(kLevel9Goals, i)};
  if (level >= 1 && level < static_cast<int>(kFixedGuides.size()))
    return kFixedGuides[static_cast<std::size_t>(level)];
  return {};
}

void ArrowHandler::update() {
  const GameManager& gm = GameManager::Instance(world());
  const platform::Object* holder = arrow.get();
  if (gm.i_GameMode != 1 || !holder || !holder->active_self() || !gm.b_IsTimeEnable) return;
  const Guide guide = guide_for(gm.i_CurrentLevel, gm.i);
  if (guide.arrow.empty()) return;
  platform::Object* pointer = find(guide.arrow);
  platform::Object* goal = find(guide.target);
  if (pointer && goal) turn_toward(turned_, *pointer, *goal);
}

void ArrowHandler::reflect(platform::TypeBuilder<ArrowHandler>& t) {
  t.RL_FIELD(arrow).needs_ref(RL_MEMBER_(arrow));
  // The scene contract: on each level with a guide, its arrow and every goal it can turn to.
  for (int level = 1; level <= 10; ++level) {
    // These counts must match the lengths of the level 8 and 9 goal lists, or a goal added there
    // would go undeclared.
    const int last_stage = level == 9 ? 4 : level == 8 ? 3 : 1;
    t.needs_name(std::string(guide_for(level, 1).arrow), {.from_level = level});
    for (int i = 1; i <= last_stage; ++i)
      t.needs_name(std::string(guide_for(level, i).target), {.from_level = level});
  }
}
RUSHLINE_REGISTER(ArrowHandler)

void ArrowLookAt::update() {
  if (const platform::Object* goal = point.get()) turn_toward(turned_, object(), *goal);
}

void ArrowLookAt::reflect(platform::TypeBuilder<ArrowLookAt>& t) {
  t.RL_FIELD(point);
}
RUSHLINE_REGISTER(ArrowLookAt)

void arrowmove::start() {
  world().service<platform::Tweens>().move(object()).y(kTop).local().speed(kSpeed).loop().start();
}

void arrowmove::reflect(platform::TypeBuilder<arrowmove>&) {}
RUSHLINE_REGISTER(arrowmove)

void arrrows::update() {
  const GameManager& gm = GameManager::Instance(world());
  if (gm.indicate != 1 && gm.indicate != 2) return;
  // From 0 to 16 the count is also the list index of the next ring; at 17 none is left and the
  // pointer is no longer turned.
  if (gm.rings_collected < 0 || gm.rings_collected >= kRings) return;
  platform::Object* pointer = platform::require(indicat, gm.indicate - 1, *this, "indicat");
  platform::Object* ring = platform::require(arrows, gm.rings_collected, *this, "arrows");
  if (pointer && ring) turn_toward(turned_, *pointer, *ring);
}

void arrrows::reflect(platform::TypeBuilder<arrrows>& t) {
  t.RL_FIELD(arrows).RL_FIELD(indicat);
}
RUSHLINE_REGISTER(arrrows)

}  // namespace game
