#pragma once
// The second-world level selection screen (scene 1): a row of three level cards on the screen's
// canvas, paged one card at a time, opening on the page of the level played last. A locked
// card refuses; an open one loads the gameplay scene with its level.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"

namespace platform {
class SceneLoading;
}

namespace game {

class levelselection1 : public platform::Behaviour {
 public:
  static constexpr int kCards = 12;
  static constexpr int kBadges = 11;  // levels 2 to 12
  static constexpr float kLoadDelay = 0.1f;
  static constexpr float kFillPerFrame = 0.065f;

  std::vector<platform::ObjRef> levels;  // element j: the card of level j+1
  int i = 0;                             // page; page p shows cards p, p+1, p+2
  int a = 0;                             // forward steps taken
  int level = 1;                         // the level of the page's left card
  int levelselect = 1;                   // the level last picked with a card: the one that loads
  std::vector<platform::ObjRef> locked;  // element j: the lock badge of level j+2
  std::vector<platform::ObjRef> play;    // held for the scene
  platform::ObjRef loading;
  platform::ObjRef bg;
  platform::ObjRef sele;     // held for the scene
  platform::ObjRef filling;  // image meant as a loading bar
  platform::ObjRef back;
  platform::ObjRef next;
  platform::ObjRef play1;
  std::shared_ptr<const platform::SceneLoading> bar;  // held; the load is not kept here
  bool isok = false;                                  // shows the loading bar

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

  static void reflect(platform::TypeBuilder<levelselection1>& t);

 private:
  platform::Object* card(int index);
  void show_row(int page);
  void jump_to(int page, int shown_level);
  // Controls are hidden while the level loads by shrinking them to nothing.
  void shrink(const platform::ObjRef& control, std::string_view what);
  void start_loading();
};

}  // namespace game
