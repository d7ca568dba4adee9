/*
 * Gives the scripted obstacles their behaviour, mostly by looking up a row of the family table and
 * requesting it as a tween. A script calls run_leg with an operation name; the script's registered
 * type name, the current level and the stage complete the lookup. Legs that name a follow-up
 * operation are continued by that completion, while FinishMove alternates by timer. A few scripts
 * add work of their own, and moveTOO and collisionmove do without the table.
 */
#include "motion/TweenedObstacle.h"

#include <cmath>

#include "motion/family.h"
#include "platform/log.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "state/GameManager.h"
#include "state/Levels.h"

namespace game {

using platform::Vec3;

// An object named by the row wins over the one passed in, and this object is the last resort. If
// the named object is not found, nothing is requested and the result is false. This object is
// passed as the requester, so it receives the completion call even when another object moves.
bool TweenedObstacle::run_leg(std::string_view op, platform::Object* moved) {
  const GameManager& gm = GameManager::Instance(world());
  // The lookup uses the registered name, so renaming a class without its table rows leaves it with
  // no motion.
  const family::Leg* leg = family::find(type()->name, op, gm.i_CurrentLevel, gm.count);
  if (!leg) return false;
  if (!leg->moved.empty())
    moved = find(leg->moved);
  else if (!moved)
    moved = &object();
  return moved && family::request(*leg, *moved, object());
}

void SingleMotion::start() {
  run_leg(family::kStart);
}

namespace {
// The scene contract of a member: the objects its legs move by name, on the levels they run.
template <class T>
void needs_moved(platform::TypeBuilder<T>& t, std::string_view member) {
  // Every row of the member counts, whatever its operation, so both lids of animation_drop_garbage
  // are declared. A row limited to some levels declares its object once for each level in its set.
  for (const family::Leg& leg : family::legs()) {
    if (leg.member != member || leg.moved.empty()) continue;
    if (leg.on == family::kAllLevels) {
      t.needs_name(std::string(leg.moved));
      continue;
    }
    for (int level = 1; level <= kLevelCount; ++level)
      if (family::contains(leg.on, level))
        t.needs_name(std::string(leg.moved), {.from_level = level});
  }
}
}  // namespace

// Registered one per name: the members of a list expand on one line.
#define RUSHLINE_REGISTER_MEMBER(Name)                           \
  namespace {                                                    \
  [[maybe_unused]] const platform::TypeInfo& registered_##Name = \
      platform::register_type<Name>(#Name);                      \
  }
// Both operations are exposed by name because the table's completions refer to them as text.
#define RUSHLINE_REFLECT_SHUTTLE(Name)                 \
  void Name::reflect(platform::TypeBuilder<Name>& t) { \
    t.RL_OP(startMoving).RL_OP(moveDown);              \
    needs_moved(t, #Name);                             \
  }                                                    \
  RUSHLINE_REGISTER_MEMBER(Name)
#define RUSHLINE_REFLECT_SINGLE(Name)                  \
  void Name::reflect(platform::TypeBuilder<Name>& t) { \
    needs_moved(t, #Name);                             \
  }                                                    \
  RUSHLINE_REGISTER_MEMBER(Name)
// looproat and looproat1 start as single motions but use the shuttle form here, because their
// swing legs name startMoving and moveDown.
RUSHLINE_SHUTTLES(RUSHLINE_REFLECT_SHUTTLE)
RUSHLINE_SINGLE_MOTIONS(RUSHLINE_REFLECT_SINGLE)
RUSHLINE_REFLECT_SHUTTLE(looproat)
RUSHLINE_REFLECT_SHUTTLE(looproat1)
#undef RUSHLINE_REFLECT_SINGLE
#undef RUSHLINE_REFLECT_SHUTTLE
#undef RUSHLINE_REGISTER_MEMBER

void Wobble::wobble(float factor) {
  // The sine takes radians but its result is used as degrees, so the tilt stays within 1 degree
  // either way. Factor 7 repeats about every 0.9 s. Any other local rotation is overwritten.
  const float angle = std::sin(factor * world().time().now());
  object().transform().set_local_euler_angles({angle, 0, angle});
}

void container::reflect(platform::TypeBuilder<container>&) {}
RUSHLINE_REGISTER(container)

void moneybox::reflect(platform::TypeBuilder<moneybox>&) {}
RUSHLINE_REGISTER(moneybox)

void dogdown::start() {
  if (GameManager::Instance(world()).count == 2) {
    const Vec3 facing{-1.5f, 180, 0};
    const std::pair<platform::Object*, Vec3> places[] = {
        {platform::require(dog, *this, "dog"), {2.63f, 2, -10}},
        {platform::require(dog1, *this, "dog1"), {2.63f, 1.62f, -3.67f}}};
    for (auto [figure, place] : places) {
      // A missing figure is skipped and the other is still placed.
      if (!figure) continue;
      figure->transform().set_local_position(place);
      figure->transform().set_local_euler_angles(facing);
    }
  }
  SingleMotion::start();
}

void dogdown::reflect(platform::TypeBuilder<dogdown>& t) {
  t.RL_FIELD(dog).RL_FIELD(dog1);
}
RUSHLINE_REGISTER(dogdown)

void CYCLEMOVE::reflect(platform::TypeBuilder<CYCLEMOVE>& t) {
  needs_moved(t, "CYCLEMOVE");
}
RUSHLINE_REGISTER(CYCLEMOVE)

void FinishMove::MoveLeft() {
  run_leg("MoveLeft");
  // The timer, not the tween's completion, starts the next leg. kLegSeconds must match the 2 s
  // duration of both table rows, or the legs overlap or pause.
  invoke(&FinishMove::MoveRight, kLegSeconds);
}

void FinishMove::MoveRight() {
  run_leg("MoveRight");
  invoke(&FinishMove::MoveLeft, kLegSeconds);
}

void FinishMove::reflect(platform::TypeBuilder<FinishMove>& t) {
  t.RL_OP(MoveLeft).RL_OP(MoveRight);
}
RUSHLINE_REGISTER(FinishMove)

void animation_drop_garbage::start() {
  // The lids get their closed angles before init_drop requests the first swing; its completion
  // then calls drop2 for the second lid.
  const std::pair<const char*, float> lids[] = {{"dhakan1", -90}, {"dhakan2", 90}};
  for (auto [name, angle] : lids)
    if (platform::Object* lid = find(name)) lid->transform().set_local_euler_angles({angle, 0, 0});
  init_drop();
}

void animation_drop_garbage::reflect(platform::TypeBuilder<animation_drop_garbage>& t) {
  t.RL_OP(init_drop).RL_OP(drop2);
  needs_moved(t, "animation_drop_garbage");
}
RUSHLINE_REGISTER(animation_drop_garbage)

void moveTOO::start() {
  // An axis word that is not a single x, y or z in either case gives -1, which the check below
  // rejects.
  const int index = axis == "X" || axis == "x"   ? 0
                    : axis == "Y" || axis == "y" ? 1
                    : axis == "Z" || axis == "z" ? 2
                                                 : -1;
  if (index < 0 || (timeOrSpeed != "time" && timeOrSpeed != "speed")) {
    world().warn_once(object().path() + "#moveTOO",
                      object().path() +
                          ": moveTOO needs an axis X, Y or Z and a "
                          "duration word \"time\" or \"speed\"; nothing turns");
    return;
  }
  platform::TweenRequest r;
  r.kind = platform::TweenKind::rotate;
  r.set_axis(index, value);
  r.space = platform::Space::self;
  // This flag decides how ThatValueTime is read: 90 means 90 degrees per second with "speed" and
  // 90 seconds with "time".
  r.by_speed = timeOrSpeed == "speed";
  r.duration = ThatValueTime;
  r.delay = delay;
  world().service<platform::Tweens>().start(object(), std::move(r));
}

void moveTOO::reflect(platform::TypeBuilder<moveTOO>& t) {
  t.RL_FIELD(axis).RL_FIELD(value).RL_FIELD(timeOrSpeed).RL_FIELD(ThatValueTime).RL_FIELD(delay);
}
RUSHLINE_REGISTER(moveTOO)

void collisionmove::snap(const platform::Collision& c) {
  platform::Transform& t = object().transform();
  const Vec3 square{0, 90, 0};
  if (c.tag() == kMoveTag) {
    // A yaw of 130 becomes 90 and a yaw of 40 becomes 0, while exactly 90 is kept. Either snap
    // also clears the other two angles.
    if (t.euler_angles().y > 90) t.set_local_euler_angles(square);
    if (t.euler_angles().y < 90) t.set_local_euler_angles({});
  } else if (c.tag() == kWinTag) {
    // The yaw is read once, so a snap to 90 or 0 cannot trigger the other branch in the same call.
    // Yaws from 90 to 120 are kept.
    const float yaw = t.euler_angles().y;
    if (yaw < 90)
      t.set_local_euler_angles(square);
    else if (yaw > 120)
      t.set_local_euler_angles({});
  }
}

void collisionmove::reflect(platform::TypeBuilder<collisionmove>&) {}
RUSHLINE_REGISTER(collisionmove)

}  // namespace game
