/*
 * Holds two scene helpers that work on object trees. One walks a tree at start, giving rendered
 * objects a collider and stripping their animation components. The other records the leading
 * character codes of an object's children, then later moves those whose codes fall in a range
 * under a named parent, in code order. Its two steps run on separate delays and share the recorded
 * arrays.
 */
#include "utilities/mesher.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

namespace {

// Depth first, parent before children; false once the stop object has been reached.
bool prepare(platform::Object& o) {
  // The false passes up through every caller, so the whole walk ends here: the stop object, its
  // children and whatever follows it in the tree stay untouched.
  if (o.name() == mesher::kStopName) return false;
  // An object that already has a collider keeps it and gets no second one.
  if (o.get<platform::Renderer>() && !o.get<platform::Collider>()) o.add<platform::MeshCollider>();
  if (auto* animator = o.get<platform::Animator>()) o.remove(*animator);
  if (auto* animation = o.get<platform::Animation>()) o.remove(*animation);
  for (std::size_t i = 0; i < o.child_count(); ++i)
    if (!prepare(*o.child(i))) return false;
  return true;
}

// The first three UTF-16 code units of a UTF-8 name; missing ones are 0.
std::array<int, 3> first_codes(const std::string& name) {
  std::array<int, 3> codes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < name.size() && at < codes.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The lead byte gives the sequence length; a stray continuation byte counts as a single
    // character.
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Keeps only the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    std::uint32_t cp = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < name.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(name[i + static_cast<std::size_t>(k)]) & 0x3Fu);
    i += static_cast<std::size_t>(length);
    if (cp >= 0x10000) {  // a surrogate pair
      // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      codes[at++] = static_cast<int>(0xD800 + (cp >> 10));
      // A pair that starts in the third place keeps only its first half.
      if (at < codes.size()) codes[at++] = static_cast<int>(0xDC00 + (cp & 0x3FF));
    } else {
      codes[at++] = static_cast<int>(cp);
    }
  }
  return codes;
}

}  // namespace

void mesher::start() {
  if (platform::Object* root = platform::require(XXX, *this, "XXX")) prepare(*root);
}

void mesher::reflect(platform::TypeBuilder<mesher>& t) {
  t.RL_FIELD(XXX).needs_ref(RL_MEMBER_(XXX));
}
RUSHLINE_REGISTER(mesher)

void SortMyWayTav::start() {
  // The arrays are sized by this object's own children, while the recording reads those of
  // fromThis; the smaller count limits what is recorded.
  total_length = static_cast<int>(object().child_count());
  const auto n = static_cast<std::size_t>(total_length);
  array1.assign(n, {});
  array2.assign(n, 0);
  array3.assign(n, 0);
  array4.assign(n, 0);
  gameOBJS.assign(n, {});
  // The recording has to run before the move, which reads the arrays it fills.
  invoke(&SortMyWayTav::sorter_alpha, kRecordDelay);
  invoke(&SortMyWayTav::sorter_alpha_next2, kMoveDelay);
}

void SortMyWayTav::sorter_alpha() {
  platform::Object* from = platform::require(fromThis, *this, "fromThis");
  if (!from) return;
  const std::size_t n = std::min(static_cast<std::size_t>(total_length), from->child_count());
  for (std::size_t i = 0; i < n && i < array1.size(); ++i) {
    platform::Object* child = from->child(i);
    const std::array<int, 3> codes = first_codes(child->name());
    array1[i] = child->name();
    array2[i] = codes[0];
    array3[i] = codes[1];
    array4[i] = codes[2];
    gameOBJS[i] = child;
  }
  // Room for the move to come, which then allocates nothing.
  order_.reserve(gameOBJS.size());
  // The parent may be absent at this point; then only the reservation is skipped, and the move
  // looks it up again.
  if (platform::Object* parent = world().find(NameOfParent))
    parent->reserve_children(parent->child_count() + gameOBJS.size());
}

void SortMyWayTav::sorter_alpha_next2() {
  platform::Object* parent = find(NameOfParent);
  if (!parent) return;
  // The upper bound is excluded: 65 and 91 admit A to Z. All three codes must pass, so a name
  // shorter than three units, padded with 0, fails unless the range includes 0.
  const auto in_range = [this](int code) { return code >= min_ACCII && code < max_ACCII; };
  order_.clear();
  for (std::size_t i = 0; i < gameOBJS.size(); ++i)
    if (in_range(array2[i]) && in_range(array3[i]) && in_range(array4[i])) order_.push_back(i);
  // Ascending by the three codes; equal codes keep their recorded order (the index decides).
  std::ranges::sort(order_, {}, [this](std::size_t i) {
    return std::array{array2[i], array3[i], array4[i], static_cast<int>(i)};
  });
  // The indices point into the recorded list, not into the old parent's children, so moving one
  // child does not shift the rest. A reference that no longer resolves is skipped.
  for (std::size_t i : order_)
    if (platform::Object* child = gameOBJS[i].get()) child->set_parent(parent);
}

void SortMyWayTav::reflect(platform::TypeBuilder<SortMyWayTav>& t) {
  t.RL_FIELD(fromThis)
      .RL_FIELD(NameOfParent)
      .RL_FIELD(min_ACCII)
      .RL_FIELD(max_ACCII)
      .RL_STATE(total_length)
      .RL_STATE(array1)
      .RL_STATE(array2)
      .RL_STATE(array3)
      .RL_STATE(array4)
      .RL_STATE(gameOBJS)
      .RL_OP(sorter_alpha)
      .RL_OP(sorter_alpha_next2);
  t.needs_ref(RL_MEMBER_(fromThis));
}
RUSHLINE_REGISTER(SortMyWayTav)

}  // namespace game
