#pragma once
// The first-world level selection screen (scene 1): reads the level locks, lets the player tap
// an open level's button or page through the levels one at a time, writes the pick into
// i_CurrentLevel and loads the gameplay scene in the background.

#include <memory>
#include <vector>

#include "platform/behaviour.h"
#include "state/Levels.h"

namespace platform {
class SceneLoading;
}

namespace game {

class levelselection : public platform::Behaviour {
 public:
  static constexpr int kLevels = kLevelCount;
  static constexpr int kLoadingImages = 36;
  static constexpr float kLoadDelay = 0.1f;

  platform::ObjRef next;
  platform::ObjRef back;
  platform::ObjRef play1;
  std::vector<platform::ObjRef> levels;   // element j: the button of level j+1
  std::vector<platform::ObjRef> leveimg;  // element j: the picture of level j+2
  int i = 0;                              // page; page p shows level p+1
  int a = 0;                              // forward steps taken
  int level = 1;                          // the level of the current page
  int levelselect = 1;  // the level picked with a level button: the one that is loaded
  std::vector<platform::ObjRef> locked;  // element j: the lock badge of level j+2
  platform::ObjRef loading;
  platform::ObjRef bg;
  platform::ObjRef sele;                              // sprite whose frame follows the page
  platform::ObjRef filling;                           // clipped sprite: the loading bar
  std::shared_ptr<const platform::SceneLoading> bar;  // the background load of scene 2
  bool isok = false;                                  // shows the loading bar
  int load = 1;                                       // next loading picture, 1 to 36
  std::vector<platform::ObjRef> loadingimage;

  void start() override;
  void update() override;

  void select(int pNum);
  void Play();
  void next1();
  void back1();
  void backlevl();
  void stop();
  void stop1();
  void stop2();
  void starting() {}
  void wait();
  void fadeIn();

  static void reflect(platform::TypeBuilder<levelselection>& t);

 private:
  platform::Object* button(int index);
  void set_button_input(int index, bool on);
  void enable_pulse(int index);
  void set_frame(int frame);
  void lock_check(int level, int picture);
  void row(int left, int middle, int right, bool activate_right);
  void show_loading();
  float load_progress() const;
  platform::Routine reveal_next_picture();
};

}  // namespace game
