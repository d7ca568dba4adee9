#pragma once
// The parking objective, on a parking spot: hold the vehicle on the spot, in the right heading,
// until the bar fills; then a camera shows the result and the level is won, or on the two-stage
// levels the second spot is revealed.

#include <vector>

#include "objectives/Headings.h"
#include "platform/behaviour.h"

namespace game {

class checkDistance : public platform::Behaviour {
 public:
  float speed = 1.25f;  // fill rate; 0.5 once started
  platform::ObjRef bar;
  platform::ObjRef filling;  // carries the bar's fill image
  platform::ObjRef player;
  platform::ObjRef map;
  platform::ObjRef cambtn;
  platform::ObjRef refers;  // the vehicle-reset button
  platform::ObjRef bar1;
  std::vector<platform::ObjRef> camers;  // cut-scene cameras 0 and 1
  std::vector<platform::ObjRef> anim;
  std::vector<platform::ObjRef> points;     // the stages' parking markers, 0 to 5
  std::vector<platform::ObjRef> controls;   // the four on-screen controls
  std::vector<platform::ObjRef> parkingmt;  // entry 0 carries the spot's colour (its renderer)
  std::vector<platform::ObjRef> arrowmt;
  float increse = 0;  // current fill
  float increse2 = 0;
  float zDist = 0;    // distance from the player to the spot
  float y_euler = 0;  // player's heading minus the spot's
  float xDist = 0;
  float X_euler = 0;
  bool check = false;
  bool check1 = false;  // this stage's end has run
  bool check2 = false;
  bool check3 = false;
  bool own_win = false;  // `gamewin` was set by this spot's parking (level 11)

  void start() override;
  void update() override;

  // End of a parking stage.
  void hide();
  // Start of the second stage.
  void unhide();
  void wait();
  void wait1();
  void wait2();
  void complete();
  void free();
  void free1();
  void free2();
  void showChart();

  static void reflect(platform::TypeBuilder<checkDistance>& t);

 private:
  void park_level11(bool may_show);
  void park(bool may_show);
  void add_fill(float rate);
  void set_bar(bool on);
  bool bar_shown() const;
  float fill_shown();
  void set_win(bool on);
  void end_stage_row();
  void show_after(float bonus_seconds, float after);

  SteadyYaw spot_yaw_;
};

}  // namespace game
