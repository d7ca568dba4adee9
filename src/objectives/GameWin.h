#pragma once
// The finish of a level, on the player's vehicle: entering a trigger tagged "MissionCollider"
// runs the win sequence that the trigger's name and the current level call for, either straight
// to the level-complete dialog or through a fade, a rearranged stage and a second stage.

#include <vector>

#include "platform/behaviour.h"

namespace platform {
class AudioSource;
}

namespace game {

class GameWin : public platform::Behaviour {
 public:
  float tranparancy = 0;   // alpha of the fade to black
  float tranparancy1 = 1;  // alpha of the fade back in
  platform::ObjRef fadeImg;
  std::vector<platform::ObjRef> controls;  // entries 0 to 3: the driving controls
  platform::ObjRef map;
  platform::ObjRef timer;  // timer HUD, carrying its audio source
  platform::ObjRef man;    // also carries the car camera's configuration
  platform::ObjRef carcamer;
  platform::ObjRef bar;
  platform::ObjRef liftcontrol;
  std::vector<platform::ObjRef> stops;  // stage objects of the two-stage levels
  bool check = false;
  bool check1 = false;
  bool check2 = false;
  bool check3 = false;
  bool check4 = false;
  std::vector<platform::ObjRef> anima;
  std::vector<platform::ObjRef> chart;  // mini-map icon holders
  std::vector<platform::ObjRef> camers;

  void on_trigger_enter(platform::Collider& other) override;

  // Hides the driving HUD.
  void hide();
  // Switches to the cannon controls and moves to the lifter place of the current stage.
  void hide1();
  // Brings the HUD back and, on the two-stage levels, starts the second stage.
  void unhide1();
  // Raises the vehicle and shows the stage, then schedules the next step.
  void animation();
  // Opens the level-complete dialog, or the time-over dialog when a loss is pending.
  void wait();
  // Freezes the vehicle.
  void wait2();
  void fadeOut();
  void fadeIn();

  static void reflect(platform::TypeBuilder<GameWin>& t);

  // One row of the trigger dispatch: the first row whose trigger name, level and unset guard
  // match runs its action and sets its flag.
  using Flag = bool GameWin::*;
  using Action = void (GameWin::*)(Flag);
  struct Finish {
    const char* trigger;
    int level;
    Flag guard;
    Action action;
    Flag sets;
  };

 private:
  void complete(Flag sets);
  void fade_win(Flag sets);
  void map_icon_fade(Flag sets);
  void immediate_win(Flag sets);
  void truck_fade(Flag sets);
  void truck_stop(Flag sets);
  void finish_line(Flag sets);
  void level7_cut(Flag sets);

  void stage_step();
  void shrink_controls();
  void set_controls_scale(float scale);
  // The timer HUD's beep, or null with a warning.
  platform::AudioSource* timer_sound();
  void freeze_own_body(bool frozen);
  void freeze_truck();
  void set_camera_enabled(bool on);
  platform::Object* stop(int index);

  static const std::vector<Finish>& finishes();
};

}  // namespace game
