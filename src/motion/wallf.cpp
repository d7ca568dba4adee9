/*
 * Frees wall pieces that are found by name. While explor is set, update picks the table row for
 * the level and stage, rebuilds the name list if the row has changed, then clears the kinematic
 * state of each piece it finds.
 */
#include "motion/wallf.h"

#include "platform/log.h"
#include "platform/physics.h"
#include "state/GameManager.h"

namespace game {

namespace {

// Prefixes must match the scene's object names letter for letter; tidying a spelling would make
// find miss the pieces.
constexpr wallf::Pieces kPieces[] = {
    {3, 0, "Brick", 30},   {4, 0, "Bricks", 30}, {5, 0, "Cubes", 16},  {6, 0, "Boxs", 16},
    {7, 0, "Brickes", 30}, {8, 0, "Boxes", 16},  {9, 1, "Brikes", 30}, {9, 3, "barrell", 6},
    {10, 2, "Bxes", 16},   {10, 3, "barrel", 6}, {11, 1, "Brkes", 30}, {11, 3, "barre", 6},
    {12, 3, "barr", 6},    {13, 2, "Bxs", 16},   {13, 3, "brr", 6},    {14, 2, "Bxs", 16},
};

}  // namespace

// The first matching row wins: level 9 at count 3 passes over the Brikes row and gets barrell, and
// at count 2 gets null.
const wallf::Pieces* wallf::pieces_for(int level, int count) {
  for (const Pieces& p : kPieces)
    if (p.level == level && (p.count == 0 || p.count == count)) return &p;
  return nullptr;
}

void wallf::update() {
  const GameManager& gm = GameManager::Instance(world());
  if (!gm.explor) return;
  const Pieces* pieces = pieces_for(gm.i_CurrentLevel, gm.count);
  if (!pieces) return;
  // Comparing addresses is enough, because the rows live in one constant table.
  if (pieces != named_) {  // names are built once per list, not every frame
    named_ = pieces;
    names_.clear();
    for (int n = 1; n <= pieces->number; ++n)
      names_.push_back(std::string(pieces->prefix) + std::to_string(n));
  }
  for (const std::string& name : names_) {
    platform::Object* piece = find(name);
    if (!piece) continue;
    if (auto* body = piece->get<platform::RigidBody>())
      body->set_kinematic(false);
    else
      world().warn_once(name, "wall piece '" + name + "' has no rigid body; skipped");
  }
}

void wallf::reflect(platform::TypeBuilder<wallf>& t) {
  // The scene contract: the pieces each level releases, found by name.
  for (const Pieces& p : kPieces)
    for (int n = 1; n <= p.number; ++n)
      t.needs_name(std::string(p.prefix) + std::to_string(n),
                   {.component = "RigidBody", .from_level = p.level});
}
RUSHLINE_REGISTER(wallf)

}  // namespace game
