#pragma once
// The level controller of the gameplay scene, on scene object "GamePlay": starts the chosen
// level, watches the countdown, opens the outcome dialogs, pauses, resumes and leaves the level,
// and resets the vehicle. Other scripts reach it by finding "GamePlay" and sending operation
// names. Its duties are split by file: start-up (GameController.cpp), outcomes
// (GameControllerOutcomes.cpp), pause and leaving (GameControllerLeaving.cpp), vehicle reset and
// cameras (GameControllerReset.cpp).

#include <span>
#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace platform {
class CarController;
}

namespace game {

class GameController : public platform::Behaviour {
 public:
  // Scene-set fields and the controller's own state, in declared order.
  bool andHandBrake = false;
  bool ontime = true;
  float guiWidth = 0;
  bool isChecked = true;
  platform::ObjRef cambtn;  // camera-switch button
  platform::ObjRef map;
  platform::ObjRef plane;  // root of the player's vehicle, placed at level start
  bool over = false;
  bool win = false;  // the level-complete operation has run in this scene
  // "gameover" and "levelcomplet": one pair for every controller of the run (see shared()).
  bool start_ = false;        // "start": the level's countdown has been set since the last restart
  platform::ObjRef position;  // the vehicle's physics body
  platform::ObjRef cam;
  platform::ObjRef cam1;
  std::vector<platform::ObjRef> controls;  // on-screen control buttons 0..4
  std::vector<platform::ObjRef> mapicon;   // mini-map icon per level 1..10
  std::vector<platform::ObjRef> levels;
  platform::ObjRef panel;  // start-up instruction panel
  platform::ObjRef storybg;
  platform::ObjRef truck;
  platform::ObjRef liftercontrol;
  std::vector<platform::ObjRef> cars;
  std::vector<platform::ObjRef> playericon;
  std::vector<platform::ObjRef> livebar;
  bool adscheck = false;     // the dialog freeze has run in this level
  platform::ObjRef crashed;  // crash message label
  platform::ObjRef tex;
  platform::ObjRef tex1;
  platform::ObjRef bar;
  platform::ObjRef ta;
  platform::ObjRef bar1;
  platform::ObjRef indicate;
  platform::ObjRef indicat1;
  platform::ObjRef loading;  // loading screen shown on the way back to the menu

  void start() override;
  void update() override;

  // Start-up and the start-up panel.
  void GetLevels();
  void SetLevels();
  void OnStartLevel();
  void checking();
  void okbtn();
  void indicat();
  void ShowNewLevelInstructions();

  // Outcome dialogs.
  void ShowLevelCompleteDialog();
  void ShowTimeOver();
  void ShowGameOverDialog();
  void ShowLevelOverDialog();
  void ShowAnimation();
  platform::Routine DialogTimer();
  platform::Routine Second_Animation();
  void waitg();
  void ads();
  void ads1();

  // Pause, resume and leaving.
  void PauseBtnUp();
  void ResumeBtnUp();
  void ReplayBtnUp();
  void NextLevelBtnUp();
  void NextBtnActive();
  void MenuBtnUp();
  platform::Routine waitforload();
  void FreeLevelUp();
  void EnableTimeScale();
  void times1();
  void DisableTimeScale();
  void times11();
  void timeing();
  void rateus();
  void wait();
  void hideControls();
  platform::Routine tweenDelay();

  // Vehicle reset and cameras.
  void resetcar();
  void camer();
  void camer11();
  void camercc();

  static void reflect(platform::TypeBuilder<GameController>& t);

  // The countdown of a level in seconds; 0 outside 1..15.
  static float level_countdown(int level);

  // Which control entries each step shrinks or restores, by control set `i`.
  enum class ControlStep { hide_on_win, hide_on_loss, restore_on_resume };
  static std::span<const int> control_entries(ControlStep step, int i);

 private:
  enum class Loss { time_over, game_over, level_over };

  void set_controls_scale(ControlStep step, float scale);
  // The per-frame outcome check (after the per-frame duties).
  void check_outcome();
  void show_loss(Loss loss);
  void slide_in_dialog(const char* name);
  void freeze_play();
  void set_play_time(bool frozen);
  void set_audio_paused(bool on);
  void set_time_scale(float scale);
  // Clears the outcome flags shared by the three ways of leaving a level.
  void clear_outcome_flags();
  void load_scene(int index);
  void request_interstitial();
  void set_body_frozen(bool frozen);
  // The controller on "GamePlay" (the outcome check calls through it), or null with a warning.
  GameController* gameplay_controller();
  // The car controller of the vehicle body (or of the vehicle root).
  platform::CarController* vehicle_controller() const;
  // Puts the vehicle root (in world coordinates) where level `level` starts it; level 1 keeps
  // the scene's placement.
  static void place_at_level_start(platform::Object& vehicle, int level);
  void end_cut_scene(int level);
  void resume_after_cut_scene();

  // The flags that every controller of the run shares; they last as long as the world.
  struct Shared {
    bool gameover = false;
    bool levelcomplet = false;
  };
  Shared& shared() const;
  bool get_gameover() const { return shared().gameover; }
  void set_gameover(bool on) { shared().gameover = on; }
  bool get_levelcomplet() const { return shared().levelcomplet; }
  void set_levelcomplet(bool on) { shared().levelcomplet = on; }
};

}  // namespace game
