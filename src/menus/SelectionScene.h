#pragma once
// The card-strip selection screen (scene 1): the first eight levels as a strip of cards ("Item")
// slid one card at a time by a 2-second tween while the cards' sprite animations play; play
// starts the level of the card in view when it is unlocked.

#include <vector>

#include "platform/behaviour.h"

namespace game {

class SelectionScene : public platform::Behaviour {
 public:
  static constexpr int kCards = 8;
  static constexpr float kCardWidth = 8;
  static constexpr float kSlideTime = 2;

  int pNum = 1;                          // the level of the card in view
  std::vector<platform::ObjRef> locked;  // element j: the lock badge of level j+2
  platform::ObjRef loading;
  platform::ObjRef back;
  platform::ObjRef next;
  platform::ObjRef play;
  platform::ObjRef backlev;
  bool check1 = false;  // a slide is running (or the strip rests on the last card): next refused
  bool check2 = false;  // a backward slide is running: back refused

  void start() override;

  void nextB();
  void backb();
  void finals();
  void final();
  void finalss();
  void finalsss();
  void LoadNextlevel();
  void backlevel();
  void arrowmethod() {}

  static void reflect(platform::TypeBuilder<SelectionScene>& t);

 private:
  void show(const platform::ObjRef& control, bool on, std::string_view what);
  void slide_strip(float by, const char* completion);
  void play_cards();
  // Stops the sprite animation of the objects "animation<first>" to "animation<last>".
  void stop_cards(int first, int last);
  float strip_x();
};

}  // namespace game
