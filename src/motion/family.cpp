/*
 * Holds the constant table of motion legs and turns a chosen row into a tween request. A caller
 * passes a member name, operation, level and stage to find, then hands the row it gets to request,
 * which starts the tween on the moved object. A row's follow-up names an operation of the
 * requester, and that operation can look up the next row; this is how two legs alternate for ever.
 * The first fitting row wins, so rows bound to certain levels must stand before the general row of
 * the same member and operation.
 */
#include "motion/family.h"

#include <array>

namespace game::family {

namespace {

using platform::Ease;
using platform::Repeat;
using platform::Space;
using platform::TweenKind;
using platform::Vec3;

// One bit per vector component: bit 0 is x, bit 1 is y and bit 2 is z, the order resolved_target
// tests them in. Y | Z is 6 and leaves x alone. A target component counts there only if its bit is
// set, so a new row must set both.
constexpr std::uint8_t X = 1, Y = 2, Z = 4;
// The same set as kAllLevels; it means the other levels only through row order. For hamer, level
// 10 meets the row turning to -70 first, while level 12 falls through to the row turning to 70.
// With the two rows swapped, the -70 row would never be reached.
constexpr LevelSet kOtherLevels = kAllLevels;
// This constant hides any unqualified function called move in this namespace, so the move call in
// request has to keep its std:: prefix.
constexpr auto move = TweenKind::move;
constexpr auto rotate = TweenKind::rotate;
constexpr auto scale = TweenKind::scale;

// Rows of one member and operation are tried in order; the first that applies is requested.
constexpr std::array kLegs = std::to_array<Leg>({
    // Shuttles: two local linear legs on Y naming each other.
    {.member = "jack",
     .op = "startMoving",
     .axes = Y,
     .target = {0, -2.2f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "moveDown"},
    {.member = "jack",
     .op = "moveDown",
     .on = levels({3}),
     .axes = Y,
     .target = {0, -1.45f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "jack",
     .op = "moveDown",
     .axes = Y,
     .target = {0, -8.5f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "startMoving"},
    {.member = "jack1",
     .op = "startMoving",
     .on = levels({7}),
     .axes = Y,
     .target = {0, 0.7f, 0},
     .duration = 3,
     .delay = 0.2f,
     .then = "moveDown"},
    {.member = "jack1",
     .op = "startMoving",
     .on = levels({6}),
     .axes = Y,
     .target = {0, -0.2f, 0},
     .duration = 3,
     .delay = 0.2f,
     .then = "moveDown"},
    {.member = "jack1",
     .op = "startMoving",
     .axes = Y,
     .target = {0, -0.5f, 0},
     .duration = 3,
     .delay = 0.3f,
     .then = "moveDown"},
    {.member = "jack1",
     .op = "moveDown",
     .on = levels({7}),
     .axes = Y,
     .target = {0, -0.2f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "jack1",
     .op = "moveDown",
     .on = levels({6}),
     .axes = Y,
     .target = {0, -1.3f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "jack1",
     .op = "moveDown",
     .axes = Y,
     .target = {0, -1.25f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "noss",
     .op = "startMoving",
     .axes = Y,
     .target = {0, -17.5f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "moveDown"},
    {.member = "noss",
     .op = "moveDown",
     .on = levels({3}),
     .axes = Y,
     .target = {0, -1.45f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "noss",
     .op = "moveDown",
     .axes = Y,
     .target = {0, -22.8f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "startMoving"},
    {.member = "noss1",
     .op = "startMoving",
     .on = levels({11}),
     .axes = Y,
     .target = {0, -13.8f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "moveDown"},
    {.member = "noss1",
     .op = "startMoving",
     .axes = Y,
     .target = {0, -17.5f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "moveDown"},
    {.member = "noss1",
     .op = "moveDown",
     .on = levels({11}),
     .axes = Y,
     .target = {0, -8.1f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "noss1",
     .op = "moveDown",
     .axes = Y,
     .target = {0, -22.8f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "startMoving"},
    {.member = "ohyes",
     .op = "startMoving",
     .axes = Y,
     .target = {0, -8.5f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "moveDown"},
    {.member = "ohyes",
     .op = "moveDown",
     .on = levels({3}),
     .axes = Y,
     .target = {0, -1.45f, 0},
     .duration = 3,
     .then = "startMoving"},
    {.member = "ohyes",
     .op = "moveDown",
     .axes = Y,
     .target = {0, -2.2f, 0},
     .duration = 1.5f,
     .delay = 2,
     .then = "startMoving"},
    {.member = "loopro",
     .op = "startMoving",
     .axes = Y,
     .target = {0, 12.75f, 0},
     .duration = 2,
     .delay = 2,
     .then = "moveDown"},
    {.member = "loopro",
     .op = "moveDown",
     .axes = Y,
     .target = {0, 9.12f, 0},
     .duration = 2,
     .then = "startMoving"},

    // Single motions requested when the object starts.
    {.member = "looproat",
     .kind = rotate,
     .axes = X,
     .target = {1080, 0, 0},
     .duration = 30,
     .repeat = Repeat::loop},
    {.member = "looproat1", .axes = Y, .target = {0, 4, 0}, .duration = 1, .repeat = Repeat::loop},
    {.member = "hamer",
     .on = levels({10, 11, 13, 14, 15}),
     .kind = rotate,
     .axes = Y,
     .target = {0, -70, 0},
     .duration = 20,
     .repeat = Repeat::ping_pong},
    {.member = "hamer",
     .on = kOtherLevels,
     .kind = rotate,
     .axes = Y,
     .target = {0, 70, 0},
     .duration = 20,
     .repeat = Repeat::ping_pong},
    {.member = "cutter",
     .kind = rotate,
     .axes = Z,
     .target = {0, 0, 40},
     .duration = 7.5f,
     .repeat = Repeat::ping_pong},
    {.member = "MOVETRYE",
     .kind = rotate,
     .axes = X,
     .target = {-1080, 0, 0},
     .space = Space::world,
     .duration = 35,
     .repeat = Repeat::loop},
    {.member = "cartrye",
     .kind = rotate,
     .axes = X,
     .target = {-1080, 0, 0},
     .space = Space::world,
     .duration = 300,
     .repeat = Repeat::loop},
    {.member = "container",
     .axes = Y,
     .target = {0, 3.7f, 0},
     .duration = 0.25f,
     .repeat = Repeat::ping_pong},
    {.member = "moneybox",
     .axes = Y,
     .target = {0, -0.505f, 0},
     .duration = 0.05f,
     .repeat = Repeat::ping_pong},
    {.member = "scale",
     .kind = scale,
     .axes = X | Y | Z,
     .target = {0.7f, 0.7f, 0.7f},
     .by_speed = false,
     .duration = 1,
     .ease = Ease::in_out_quad,
     .repeat = Repeat::ping_pong},
    {.member = "updown",
     .on = levels({2, 11}),
     .axes = Y,
     .target = {0, 0.00034f, 0},
     .duration = 0.003f},
    {.member = "dogmove", .axes = Y | Z, .target = {0, 1.93f, -8}, .duration = 1.5f},
    {.member = "dogdown", .axes = Y | Z, .target = {0, 0.07f, -23}, .duration = 1.5f},
    {.member = "walk", .on = levels({1}), .axes = Z, .target = {0, 0, 778}},
    {.member = "walk", .on = levels({2}), .axes = X, .target = {221, 0, 0}},
    {.member = "walk", .on = levels({5}), .count = 1, .axes = Z, .target = {0, 0, 65}},
    {.member = "walk", .on = levels({5}), .count = 2, .axes = X, .target = {218, 0, 0}},
    {.member = "walk", .on = levels({6}), .count = 1, .axes = Z, .target = {0, 0, 778}},
    {.member = "walk", .on = levels({6}), .count = 2, .axes = Z, .target = {0, 0, 64}},
    {.member = "walk", .on = levels({8}), .count = 1, .axes = X, .target = {389, 0, 0}},
    {.member = "walk", .on = levels({8}), .count = 2, .axes = X, .target = {218, 0, 0}},
    {.member = "walk", .on = levels({9}), .count = 1, .axes = Z, .target = {0, 0, 64}},
    {.member = "walk", .on = levels({9}), .count = 2, .axes = Z, .target = {0, 0, 784}},
    {.member = "walk", .on = levels({10}), .count = 1, .axes = Z, .target = {0, 0, 69}},

    // Swing legs of looproat and looproat1, run only when another script names them.
    {.member = "looproat",
     .op = "startMoving",
     .kind = rotate,
     .axes = X,
     .target = {-20, 0, 0},
     .duration = 55,
     .delay = 0.5f,
     .then = "moveDown"},
    {.member = "looproat",
     .op = "moveDown",
     .kind = rotate,
     .axes = X,
     .target = {-70, 0, 0},
     .duration = 55,
     .then = "startMoving"},
    {.member = "looproat1",
     .op = "startMoving",
     .kind = rotate,
     .axes = X,
     .target = {-100, 0, 0},
     .duration = 55,
     .delay = 0.5f,
     .then = "moveDown"},
    {.member = "looproat1",
     .op = "moveDown",
     .kind = rotate,
     .axes = X,
     .target = {-160, 0, 0},
     .duration = 55,
     .then = "startMoving"},

    // Members with more to do than one motion.
    {.member = "CYCLEMOVE",
     .op = "update",
     .axes = Z,
     .target = {0, 0, 208},
     .by_speed = false,
     .duration = 90,
     .repeat = Repeat::loop,
     .moved = "Model_Truck"},
    {.member = "FinishMove",
     .op = "MoveLeft",
     .axes = X,
     .target = {-3.5f, 0, 0},
     .by_speed = false,
     .duration = 2},
    {.member = "FinishMove",
     .op = "MoveRight",
     .axes = X,
     .target = {3.5f, 0, 0},
     .by_speed = false,
     .duration = 2},
    {.member = "animation_drop_garbage",
     .op = "init_drop",
     .kind = rotate,
     .axes = X,
     .target = {-103, 0, 0},
     .by_speed = false,
     .duration = 5,
     .delay = 0.1f,
     .then = "drop2",
     .moved = "dhakan1"},
    // The second lid's swing ends the bin's opening: no script has an operation for its end, so
    // it names none (naming one would only be a call that every scene skips with a warning).
    {.member = "animation_drop_garbage",
     .op = "drop2",
     .kind = rotate,
     .axes = X,
     .target = {-161, 0, 0},
     .by_speed = false,
     .duration = 6,
     .delay = 0.1f,
     .moved = "dhakan2"},
    {.member = "liftercontroller",
     .op = "up",
     .axes = Y,
     .target = {0, 0.2f, 0},
     .duration = 0.05f},
    {.member = "liftercontroller",
     .op = "down",
     .axes = Y,
     .target = {0, 0.1f, 0},
     .duration = 0.05f},
    {.member = "moveup",
     .axes = Y,
     .target = {0, 15.68f, 0},
     .by_speed = false,
     .duration = 5,
     .ease = Ease::in_cubic,
     .then = "stop2"},
    {.member = "moveup",
     .op = "Down",
     .axes = Y,
     .target = {0, 14, 0},
     .by_speed = false,
     .duration = 5,
     .ease = Ease::in_cubic,
     .then = "stop3"},

    // Rotators.
    {.member = "LoopRotate",
     .kind = rotate,
     .axes = X,
     .target = {1080, 0, 0},
     .duration = 15,
     .repeat = Repeat::loop},
    {.member = "LoopRotateTav",
     .kind = rotate,
     .axes = Y,
     .target = {0, -45, 0},
     .duration = 20,
     .repeat = Repeat::ping_pong},
    {.member = "Rotation",
     .kind = rotate,
     .axes = Z,
     .target = {0, 0, -15000},
     .space = Space::world,
     .duration = 20},
    {.member = "LoopRotate_X",
     .kind = rotate,
     .axes = X,
     .target = {108000, 0, 0},
     .duration = 200,
     .repeat = Repeat::loop},
});

}  // namespace

// Works out where a pass from the given start ends. Components whose axis bit is clear keep their
// starting value: with axes Y | Z and target (0, 1.93, -8), a start of (5, 0, 2) ends at (5, 1.93,
// -8).
Vec3 Leg::resolved_target(Vec3 from) const {
  Vec3 to = from;
  for (int i = 0; i < 3; ++i) {
    if (!(axes & (1u << i))) continue;
    float value = target[i];
    if (kind == rotate) {
      // An angle is shifted by at most one full turn towards the start. From 90 to -161 the
      // difference is -251, so the target becomes 199 and the turn is 109 degrees forward. A
      // difference of exactly 180 is kept. Larger targets are not reduced completely: from 0, 1080
      // becomes 720, which is still two turns.
      if (value - from[i] > 180)
        value -= 360;
      else if (value - from[i] < -180)
        value += 360;
    }
    to[i] = value;
  }
  return to;
}

// For a leg by speed, duration is units or degrees per second; otherwise it is already the time in
// seconds. By speed, going from Y 9.12 to 12.75 at 2 takes 3.63 / 2, about 1.8 s. The delay is not
// included. A leg by speed needs a duration above zero, because it is the divisor.
float Leg::pass_time(Vec3 from) const {
  return by_speed ? platform::distance(from, resolved_target(from)) / duration : duration;
}

// The span views a constant array that lasts as long as the program, so callers may keep it or
// pointers to its rows.
std::span<const Leg> legs() {
  return kLegs;
}

// Scans the table from the top and returns the first row whose member, operation, level set and
// stage all fit; a row count of 0 fits every stage. For walk on level 5, stage 1 gives the Z leg
// to 65, stage 2 gives the X leg to 218, and stage 3 gives nothing.
const Leg* find(std::string_view member, std::string_view op, int level, int count) {
  // Order decides between overlapping rows: on level 3, moveDown of jack stops at the row to -1.45
  // and never reaches the general one to -8.5, which serves the other levels.
  for (const Leg& leg : kLegs)
    if (leg.member == member && leg.op == op && contains(leg.on, level) &&
        (leg.count == 0 || leg.count == count))
      return &leg;
  // No row is an ordinary outcome, not an error: the member has no such motion on this level or
  // stage, and run_leg reports false. Callers must check for null.
  return nullptr;
}

// The two objects have separate roles: moved gets the tween and requester gets the completion
// call. They are often the same, but for init_drop the lid "dhakan1" turns while the script's own
// object is told to run drop2.
bool request(const Leg& leg, platform::Object& moved, platform::Object& requester) {
  platform::TweenRequest r;
  r.kind = leg.kind;
  // The row's target goes out as written; the turn shift of resolved_target is not applied here.
  r.target = leg.target;
  r.axes = leg.axes;
  r.space = leg.space;
  // The flag and the duration belong together. The 90 of CYCLEMOVE is seconds because its row sets
  // by_speed to false; with the flag true it would be read as a speed.
  r.by_speed = leg.by_speed;
  r.duration = leg.duration;
  r.delay = leg.delay;
  r.ease = leg.ease;
  r.repeat = leg.repeat;
  // A row without a follow-up leaves both completion fields at their defaults. Otherwise they are
  // set as a pair, since the operation name has to be looked up on the object whose script has it,
  // which is the requester and not the moved prop.
  if (!leg.then.empty()) {
    // The name is copied into a string, so the request owns its text.
    r.on_complete = std::string(leg.then);
    r.receiver = platform::ObjRef(requester);
  }
  // The request is given up to the tween service of the moved object's world, and the service's
  // answer becomes the result that run_leg passes on.
  return moved.world().service<platform::Tweens>().start(moved, std::move(r));
}

}  // namespace game::family
