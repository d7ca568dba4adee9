#include "objectives/Pickups.h"

#include <array>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

using platform::Object;

namespace {

constexpr const char* kRingTag = "mycar";
constexpr int kArrowedRings = 25;  // rings past the 25th sound but move no arrow

constexpr const char* kClockTag = "timer1";
constexpr float kReturnAfter = 20;
constexpr std::array<float, 3> kBonuses{10, 12, 15};

void play(const platform::ObjRef& ref, const platform::Component& owner) {
  if (auto sound = platform::require_component<platform::AudioSource>(
          platform::require(ref, owner, "sound"), "AudioSource"))
    sound->play();
}

}  // namespace

// ---- rings ----

void rings_collect::on_trigger_enter(platform::Collider& other) {
  if (other.object().tag() != kRingTag || once) return;
  once = true;
  GameManager& gm = GameManager::Instance(world());
  const int n = ++gm.rings_collected;
  play(sound, *this);
  if (n < 1 || n > kArrowedRings) return;
  if (Object* passed = platform::require(arrows, n - 1, *this, "arrows")) {
    passed->set_active(false);
    gm.poistion = passed->transform().position();
  }
  platform::set_active(platform::require(arrows, n, *this, "arrows"), true);
}

void rings_collect::pass() {
  once = true;
}

void rings_collect::reset() {
  if (GameManager::Instance(world()).rings_collected != 1) return;
  Object* vehicle = platform::require(car, *this, "car");
  Object* first = platform::require(arrows, 0, *this, "arrows");
  if (vehicle && first) vehicle->transform().set_position(first->transform().local_position());
}

void rings_collect::coins() {}
void rings_collect::levelClear() {}

void rings_collect::reflect(platform::TypeBuilder<rings_collect>& t) {
  t.RL_FIELD(arrows)
      .RL_FIELD(sound)
      .RL_FIELD(car)
      .RL_FIELD(indicat)
      .RL_STATE(once)
      .RL_OP(pass)
      .RL_OP(reset)
      .RL_OP(coins)
      .RL_OP(levelClear);
  // The first ring switches arrows 0 and 1; a course of n rings needs n + 1 arrows.
  t.compares_tag(kRingTag)
      .needs_list(RL_MEMBER_(arrows), 2)
      .needs_ref(RL_MEMBER_(sound), {.component = "AudioSource"})
      .needs_ref(RL_MEMBER_(car));
}
RUSHLINE_REGISTER(rings_collect)

// ---- clock pickups ----

void timerincrease::start() {
  a = world().random().range(0, static_cast<int>(kBonuses.size()) - 1);
  i = 0;
}

float timerincrease::bonus() const {
  return kBonuses[static_cast<std::size_t>(a) % kBonuses.size()];
}

void timerincrease::on_trigger_enter(platform::Collider& other) {
  Object& pickup = other.object();
  if (pickup.tag() != kClockTag) return;
  play(sound, *this);
  i = pickup.name() == "t1" ? 1 : pickup.name() == "t2" ? 2 : 3;
  pickup.set_active(false);
  // Onto the countdown itself: the clock's seconds are recomputed from it every frame, so
  // seconds added there alone would be gone by the next frame.
  GameManager::Instance(world()).timer += bonus();
  invoke(&timerincrease::wait, kReturnAfter);
}

void timerincrease::wait() {
  const int entry = i == 1 ? 0 : i == 2 ? 1 : 2;
  platform::set_active(platform::require(timers, entry, *this, "timers"), true);
}

void timerincrease::reflect(platform::TypeBuilder<timerincrease>& t) {
  t.RL_STATE(a).RL_STATE(i).RL_FIELD(timers).RL_FIELD(sound).RL_OP(wait);
  // The pickups belong to the levels that place them, so their tag and names are not required.
  t.needs_list(RL_MEMBER_(timers), 3).needs_ref(RL_MEMBER_(sound), {.component = "AudioSource"});
}
RUSHLINE_REGISTER(timerincrease)

}  // namespace game
