#pragma once
// The main menu (scene 0): the first-run policy panel, the play gate, the vehicle buttons and
// carousel, the links, and the quit dialog on a held back (escape) key. Every motion is a tween
// on scaled time, so nothing moves while the first-run panel holds the time scale at 0.

#include <span>
#include <vector>

#include "platform/behaviour.h"
#include "platform/easing.h"

namespace game {

class MainMenu : public platform::Behaviour {
 public:
  static constexpr const char* kFirstOpeningKey = "FIRSTTIMEOPENING";
  static constexpr int kMenuFrameRate = 30;
  static constexpr float kPlayGateDelay = 0.5f;
  static constexpr float kBannerDelay = 1;
  static constexpr int kVehicles = 4;
  static constexpr float kCarouselStep = 14;

  std::vector<platform::ObjRef> levelpanel;
  std::vector<platform::ObjRef> menuPanel;  // entries 0 to 2 hide while the policy panel is open
  std::vector<platform::ObjRef> busOrder;
  platform::ObjRef tilt;
  std::vector<platform::ObjRef> bgs;
  std::vector<platform::ObjRef> quit_Panel;
  int truck_num = 1;
  int current_Screen = 1;
  bool check = false;  // play gate
  platform::ObjRef PolicyPanel;
  platform::ObjRef btnPolicy;

  void start() override;
  void update() override;

  void PlayBtnUp();
  void RateBtnUp();
  void FunBtnUp();
  void policy();
  void accept();
  void visitweb();
  void car1() { pick_vehicle(1); }
  void car2() { pick_vehicle(2); }
  void car3() { pick_vehicle(3); }
  void car4() { pick_vehicle(4); }
  void rightArrow();
  void leftArrow();
  void backBUtton();
  void Exit();
  void quit_Yes();
  void quit_No();
  void wait() { check = true; }
  void CustumDisplayBanner();
  void ok();
  void ok1();

  static void reflect(platform::TypeBuilder<MainMenu>& t);

  // One row of the menu's tween table.
  struct Slide;

 private:
  void slide(std::span<const Slide> slides, platform::Ease ease);
  void pick_vehicle(int number);
  void show_menu_panels(bool on);
  void close_policy_panel();
  void slide_carousel(float by);
};

}  // namespace game
