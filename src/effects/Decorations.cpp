/*
 * Small independent behaviours that dress up scene objects. The material pickers draw a name at
 * random and write it into a slot of their renderer's list, and the repeating ones schedule their
 * own next change. The track texture follows the speed band and gear of a vehicle, while the hint
 * tag is driven by flags in GameManager and by two tweens, the second started when the first ends.
 * The rest act on their own object: its light, lifetime, scale or animator. Where a needed
 * component is missing, the step is skipped.
 */
#include "effects/Decorations.h"

#include <algorithm>

#include "platform/animation.h"
#include "platform/lighting.h"
#include "platform/log.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"

namespace game {

namespace {

// A uniformly drawn entry among the first `count` of `candidates`, or null (with a warning)
// when there is none.
const std::string* random_entry(const std::vector<std::string>& candidates, int count,
                                const platform::Component& owner) {
  // The caller's count may be older than the list: 5 asked of 3 entries becomes 3, which keeps the
  // index in range.
  count = std::min(count, static_cast<int>(candidates.size()));
  if (count <= 0) {
    owner.world().warn_once(owner.object().path() + "#array",
                            owner.object().path() + ": no candidate materials; skipped");
    return nullptr;
  }
  // At least one entry is left here, so the range is never inverted; three candidates give
  // range(0, 2).
  const int k = owner.world().random().range(0, count - 1);
  // Points into the caller's list, so it holds only until that list changes.
  return &candidates[static_cast<std::size_t>(k)];
}

const std::string* random_entry(const std::vector<std::string>& candidates,
                                const platform::Component& owner) {
  return random_entry(candidates, static_cast<int>(candidates.size()), owner);
}

// Puts `material` into slot `slot` of the list, growing the list to reach it.
void put_material(std::vector<std::string>& list, int slot, const std::string& material) {
  // A negative slot is ignored. Slot 3 in a list of one grows it to four, with slots 1 and 2 left
  // as empty names.
  if (slot < 0) return;
  if (list.size() <= static_cast<std::size_t>(slot))
    list.resize(static_cast<std::size_t>(slot) + 1);
  list[static_cast<std::size_t>(slot)] = material;
}

}  // namespace

void randomize_by_num::start() {
  // Must come before pick, which draws among the first `size` entries; with size still 0 it would
  // find none. Entries added to the array later are not drawn.
  size = static_cast<int>(array.size());
  auto* renderer = platform::require_component<platform::Renderer>(&object(), "Renderer");
  if (const std::string* m = pick(); m && renderer) put_material(renderer->materials, no, *m);
  invoke(&randomize_by_num::change, kPeriod);
}

void randomize_by_num::change() {
  const std::string* m = pick();
  // Scheduled before the checks below, so an empty list or a missing renderer skips one change and
  // does not end the series.
  invoke(&randomize_by_num::change, kPeriod);
  auto* renderer = platform::require_component<platform::Renderer>(&object(), "Renderer");
  if (!m || !renderer) return;
  // Starts from the renderer's current list, so materials in the other slots are kept.
  mats = renderer->materials;
  put_material(mats, no, *m);
  renderer->materials = mats;
}

const std::string* randomize_by_num::pick() {
  return random_entry(array, size, *this);
}

void randomize_by_num::reflect(platform::TypeBuilder<randomize_by_num>& t) {
  t.RL_FIELD(array)
      .RL_FIELD(no)
      .RL_STATE(size)
      .RL_FIELD(arrayx)
      .RL_FIELD(MPAT)
      .RL_STATE(mats)
      .RL_OP(change);
}
RUSHLINE_REGISTER(randomize_by_num)

void randomize_color::start() {
  auto* renderer = platform::require_component<platform::Renderer>(&object(), "Renderer");
  // The draw happens even without a renderer, so the world's random sequence moves on either way.
  if (const std::string* m = random_entry(array, *this); m && renderer)
    put_material(renderer->materials, 0, *m);
}

void randomize_color::reflect(platform::TypeBuilder<randomize_color>& t) {
  t.RL_FIELD(array);
}
RUSHLINE_REGISTER(randomize_color)

void randomize_color_everysec::start() {
  size = static_cast<int>(array.size());
  auto* renderer = platform::require_component<platform::Renderer>(&object(), "Renderer");
  if (const std::string* m = random_entry(array, *this); m && renderer)
    put_material(renderer->materials, 0, *m);
  invoke(&randomize_color_everysec::change, kPeriod);
}

void randomize_color_everysec::change() {
  auto* renderer = platform::require_component<platform::Renderer>(&object(), "Renderer");
  if (const std::string* m = random_entry(array, *this); m && renderer)
    put_material(renderer->materials, 0, *m);
  // Reached whether or not a material was set, which keeps the changes coming.
  invoke(&randomize_color_everysec::change, kPeriod);
}

void randomize_color_everysec::reflect(platform::TypeBuilder<randomize_color_everysec>& t) {
  t.RL_FIELD(array).RL_STATE(size).RL_OP(change);
}
RUSHLINE_REGISTER(randomize_color_everysec)

void repeattex::start() {
  rend = platform::require_component<platform::Renderer>(&object(), "Renderer");
}

void repeattex::update() {
  auto* controller = platform::require_component<platform::CarController>(
      platform::require(tank, *this, "tank"), "CarController");
  if (!controller) return;
  const float speed = controller->current_speed;
  const int gear = controller->gear;
  // A speed of exactly 10 is still slow. Below 0.1 neither slow nor fast applies, so the texture
  // rests in any gear.
  const bool slow = speed >= kMoving && speed <= kSlowTop;
  float direction = 0;
  if (gear > 0 && slow) {
    scrollSpeed = kSlowRate;
    direction = 1;
  } else if (gear > 0 && speed > kSlowTop) {
    scrollSpeed = kFastRate;
    direction = 1;
  } else if (gear == 0 && slow) {
    scrollSpeed = kSlowRate;
    direction = -1;
  } else {
    return;  // standing, or reversing fast: the texture stays where it is
  }
  // From the total time, not accumulated: a change of band jumps to the new rate's place.
  offset = world().time().now() * scrollSpeed;
  // The offset itself stays positive and only the direction gives the sign. At 40 s, speed 5 gives
  // 40 * 0.05 = 2 forward or -2 in reverse, and speed 12 gives 4.
  if (rend && rend->enabled())
    rend->material().set_texture_offset("_MainTex", {0, direction * offset, 0});
}

void repeattex::reflect(platform::TypeBuilder<repeattex>& t) {
  t.RL_STATE(scrollSpeed).RL_STATE(offset).RL_FIELD(tank);
  t.needs_ref(RL_MEMBER_(tank), {.component = "CarController"});
}
RUSHLINE_REGISTER(repeattex)

void tagScrript::update() {
  GameManager& gm = GameManager::Instance(world());
  // All three must hold: the tag not yet shown, showing allowed, and level 1 current.
  if (!gm.firsttimetag || !gm.showtag || gm.i_CurrentLevel != 1) return;
  platform::Object* tag = find(kTagName);
  // Returns with firsttimetag still set, so the search is repeated every frame until the tag
  // exists.
  if (!tag) return;
  world()
      .service<platform::Tweens>()
      .scale(*tag)
      .to(platform::Vec3::one())
      .time(kShowSeconds)
      .then(&tagScrript::hidetags, object())
      .start();
  // Without this a new tween would start every frame. The flag belongs to GameManager, so it also
  // holds back other tagScrript objects.
  gm.firsttimetag = false;
}

// Runs when the growing tween ends and looks the tag up again, as it may be gone by then. In all
// the tag grows for 1 s, stands for 7 s and shrinks for 1 s.
void tagScrript::hidetags() {
  platform::Object* tag = find(kTagName);
  if (!tag) return;
  world()
      .service<platform::Tweens>()
      .scale(*tag)
      .to(platform::Vec3::zero())
      .time(kShowSeconds)
      .delay(kHideDelay)
      .start();
}

void tagScrript::reflect(platform::TypeBuilder<tagScrript>& t) {
  t.RL_OP(hidetags).needs_name(kTagName);
}
RUSHLINE_REGISTER(tagScrript)

void misc_toogleshadows::Toggle() {
  auto* light = platform::require_component<platform::Light>(&object(), "Light");
  if (!light) return;
  // Any kind of shadow other than none turns to none, and the next toggle gives soft, whatever
  // kind was there before.
  light->shadows =
      light->shadows == platform::Shadows::none ? platform::Shadows::soft : platform::Shadows::none;
}

void misc_toogleshadows::reflect(platform::TypeBuilder<misc_toogleshadows>& t) {
  t.RL_OP(Toggle);
}
RUSHLINE_REGISTER(misc_toogleshadows)

void DeleteOverTime::start() {
  // With deleteAfterChilderen set, deleteAfter is ignored and update decides instead.
  if (!deleteAfterChilderen) world().destroy(object(), deleteAfter);
}

void DeleteOverTime::update() {
  // An object that never had children also counts as empty and goes at its first update.
  if (deleteAfterChilderen && object().child_count() == 0) world().destroy(object());
}

void DeleteOverTime::reflect(platform::TypeBuilder<DeleteOverTime>& t) {
  t.RL_FIELD(deleteAfter).RL_FIELD(deleteAfterChilderen);
}
RUSHLINE_REGISTER(DeleteOverTime)

void timescale::start() {
  // Changes the size of this object only; the speed of world time is not touched.
  world()
      .service<platform::Tweens>()
      .scale(object())
      .to({kTarget, kTarget, kTarget})
      .time(1)
      .ease(platform::Ease::out_elastic)
      .ping_pong()
      .start();
}

void timescale::reflect(platform::TypeBuilder<timescale>&) {}
RUSHLINE_REGISTER(timescale)

void Testscript::start() {
  anim = platform::require_component<platform::Animator>(&object(), "Animator");
  if (anim) anim->set_bool("Runing", false);
}

void Testscript::reflect(platform::TypeBuilder<Testscript>& t) {
  t.RL_FIELD(counter).RL_OP(animation);
}
RUSHLINE_REGISTER(Testscript)

}  // namespace game
