#pragma once
// Triggers that complete a level or a step of it: the mission colliders met by the player's
// vehicle, the finish-line mover of bike races, the cargo loader, and three small helpers.

#include <vector>

#include "platform/behaviour.h"

namespace game {

// On the player's vehicle: the cut-scene mission colliders of levels 3 to 8.
class characterCollider : public platform::Behaviour {
 public:
  void on_trigger_enter(platform::Collider& other) override;
  static void reflect(platform::TypeBuilder<characterCollider>& t);

  struct Mission {
    const char* trigger;
    int level;
    bool dialog;  // straight to the level-complete dialog, else the cut-scene
    bool staged;  // the finish script runs its stage fade at this trigger too
  };
  static const std::vector<Mission>& missions();
};

// Moves the finish effect "FXinish" to the numbered finish when a racer passes, and shows it
// the first time the player's vehicle passes.
class collider_to_create_finish_line : public platform::Behaviour {
 public:
  bool second = true;  // the finish effect may still be shown
  bool once = true;
  int rank = 0;  // racer passes counted

  void on_trigger_enter(platform::Collider& other) override;
  void fx1();
  static void reflect(platform::TypeBuilder<collider_to_create_finish_line>& t);
};

// The cargo loader, on the vehicle that also carries the finish script: the lifter's state
// moves the load through its stages.
class load : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> loads;  // the four load-stage objects
  platform::ObjRef up1;                 // the lifted part
  bool check = false;                   // stage 1 done
  bool check1 = false;                  // stage 2 done
  bool check2 = false;                  // stage 3 done

  void on_trigger_stay(platform::Collider& other) override;
  static void reflect(platform::TypeBuilder<load>& t);

 private:
  void Unhide();
  void swap_loads(int off, int on);
};

class ok : public platform::Behaviour {
 public:
  std::vector<platform::ObjRef> trye;  // five objects put away by `end`

  void end();
  static void reflect(platform::TypeBuilder<ok>& t);
};

// Switches off whatever tagged "tolve" enters it.
class active : public platform::Behaviour {
 public:
  void on_trigger_enter(platform::Collider& other) override;
  static void reflect(platform::TypeBuilder<active>& t);
};

// Spins its own body about the vertical when it hits something tagged "jump".
class newhadel : public platform::Behaviour {
 public:
  void on_collision_enter(const platform::Collision& collision) override;
  static void reflect(platform::TypeBuilder<newhadel>& t);
};

}  // namespace game
