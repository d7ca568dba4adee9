#pragma once
// On "GamePlay" of the ship levels: hides the control set that is showing when a level ends,
// plays level 2's hand-over to the second vessel (fade to black, swap, animation, controls
// back) and holds the common win step.

#include <vector>

#include "platform/behaviour.h"
#include "platform/routine.h"

namespace game {

class controlshide : public platform::Behaviour {
 public:
  static constexpr float kFadAfter = 1;     // after the level-2 end effect shows
  static constexpr float kEndingAfter = 4;  // the hand-over animation's length
  static constexpr float kFollowDistance = 10;
  static constexpr float kFollowHeight = 3;

  std::vector<platform::ObjRef> controls;  // the four ship controls
  platform::ObjRef toopcontrols;
  platform::ObjRef shipbtn;
  platform::ObjRef topobtn;
  platform::ObjRef ship;
  platform::ObjRef map;
  platform::ObjRef ani;
  platform::ObjRef came;
  platform::ObjRef boatship;
  platform::ObjRef cam1;
  platform::ObjRef cam2;
  platform::ObjRef playerbar;
  std::vector<platform::ObjRef> ships;
  std::vector<platform::ObjRef> fies;
  std::vector<platform::ObjRef> arr;
  std::vector<platform::ObjRef> playerarr;
  bool fir = false;
  bool check = false;
  platform::ObjRef Explosion;  // not used
  platform::ObjRef fadeImg;
  float tranparancy = 0;
  float tranparancy1 = 1;

  void update() override;
  void shipcontrols();
  void toopcontrol();
  void fire();
  void wait();
  void fad();
  void fadeOut();
  void fadeIn();
  void animation();
  void ending();
  void unhidecontrol();
  static void reflect(platform::TypeBuilder<controlshide>& t);

 private:
  void hide_hud_and_stop_ship();
  void hide_health_bar();
  void set_map_icon(const std::vector<platform::ObjRef>& list, bool visible, const char* what);
  void set_controls_scale(bool shown);
  int level() const;
};

}  // namespace game
