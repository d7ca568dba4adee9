#pragma once
// The tweened obstacle family: scripts that ask the tweening facility for the motions the family
// table (family.h) gives them. Most members are nothing but their name; the table holds their
// values, by level and stage.

#include <string>
#include <string_view>

#include "platform/behaviour.h"

namespace game {

class TweenedObstacle : public platform::Behaviour {
 public:
  // The shuttle legs (and the swing legs of looproat and looproat1); each names the other as its
  // completion.
  void startMoving() { run_leg("startMoving"); }
  void moveDown() { run_leg("moveDown"); }

 protected:
  // Requests this member's leg for `op` on the current level and stage, moving the table's named
  // scene object, else `moved`, else this object. False when nothing was requested.
  bool run_leg(std::string_view op, platform::Object* moved = nullptr);
};

// Starts by running its startMoving leg, and shuttles for ever.
class Shuttle : public TweenedObstacle {
 public:
  void start() override { startMoving(); }
};

// Starts its one motion (on the levels the table names; elsewhere it stays put).
class SingleMotion : public TweenedObstacle {
 public:
  void start() override;
};

// Members that are their table rows and nothing more.
#define RUSHLINE_SHUTTLES(X) X(jack) X(jack1) X(noss) X(noss1) X(ohyes) X(loopro)
#define RUSHLINE_SINGLE_MOTIONS(X) \
  X(hamer)                         \
  X(cutter)                        \
  X(MOVETRYE) X(cartrye) X(scale) X(updown) X(dogmove) X(walk) X(LoopRotate) X(LoopRotateTav)

#define RUSHLINE_DECLARE_MEMBER(Name, Base)              \
  class Name : public Base {                             \
   public:                                               \
    static void reflect(platform::TypeBuilder<Name>& t); \
  };
#define RUSHLINE_DECLARE_SHUTTLE(Name) RUSHLINE_DECLARE_MEMBER(Name, Shuttle)
#define RUSHLINE_DECLARE_SINGLE(Name) RUSHLINE_DECLARE_MEMBER(Name, SingleMotion)
RUSHLINE_SHUTTLES(RUSHLINE_DECLARE_SHUTTLE)
RUSHLINE_SINGLE_MOTIONS(RUSHLINE_DECLARE_SINGLE)
// A looping motion of its own, and a swing pair that other scripts on the object may start.
RUSHLINE_DECLARE_SINGLE(looproat)
RUSHLINE_DECLARE_SINGLE(looproat1)
#undef RUSHLINE_DECLARE_SINGLE
#undef RUSHLINE_DECLARE_SHUTTLE
#undef RUSHLINE_DECLARE_MEMBER

// A rising and falling prop that also wobbles: every frame its local Euler angles become
// (sin(f t), 0, sin(f t)) degrees, t the scaled time since the game began.
class Wobble : public SingleMotion {
 protected:
  void wobble(float factor);
};

class container : public Wobble {
 public:
  static constexpr float kFactor = 7;
  void update() override { wobble(kFactor); }
  static void reflect(platform::TypeBuilder<container>& t);
};

class moneybox : public Wobble {
 public:
  static constexpr float kFactor = 5;
  void update() override { wobble(kFactor); }
  static void reflect(platform::TypeBuilder<moneybox>& t);
};

// Walks its own object down; at stage 2 it first places the two figures of that variant.
class dogdown : public SingleMotion {
 public:
  platform::ObjRef dog;
  platform::ObjRef dog1;

  void start() override;
  static void reflect(platform::TypeBuilder<dogdown>& t);
};

// Asks every frame for the truck's looping pass; the running pass makes the repeats no-ops.
class CYCLEMOVE : public TweenedObstacle {
 public:
  void update() override { run_leg("update"); }
  static void reflect(platform::TypeBuilder<CYCLEMOVE>& t);
};

// Slides between two positions, each leg scheduling the other.
class FinishMove : public TweenedObstacle {
 public:
  static constexpr float kLegSeconds = 2;

  void start() override { MoveLeft(); }
  void MoveLeft();
  void MoveRight();
  static void reflect(platform::TypeBuilder<FinishMove>& t);
};

// Swings the two hinged lids "dhakan1" and "dhakan2" open, one after the other.
class animation_drop_garbage : public TweenedObstacle {
 public:
  void start() override;
  void init_drop() { run_leg("init_drop"); }
  void drop2() { run_leg("drop2"); }
  static void reflect(platform::TypeBuilder<animation_drop_garbage>& t);
};

// One rotation whose axis, target and timing the scene gives.
class moveTOO : public platform::Behaviour {
 public:
  std::string axis = "X";            // "X", "Y" or "Z"
  float value = 0;                   // target angle, degrees
  std::string timeOrSpeed = "time";  // "time": ThatValueTime is seconds; "speed": degrees/s
  float ThatValueTime = 1;
  float delay = 0;

  void start() override;
  static void reflect(platform::TypeBuilder<moveTOO>& t);
};

// Snaps its yaw to 0 or 90 degrees while it touches an object tagged "move" or "win".
class collisionmove : public platform::Behaviour {
 public:
  static constexpr const char* kMoveTag = "move";
  static constexpr const char* kWinTag = "win";

  void on_collision_enter(const platform::Collision& c) override { snap(c); }
  void on_collision_stay(const platform::Collision& c) override { snap(c); }
  static void reflect(platform::TypeBuilder<collisionmove>& t);

 private:
  void snap(const platform::Collision& c);
};

}  // namespace game
