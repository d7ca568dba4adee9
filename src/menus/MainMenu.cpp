/*
 * Runs the main menu: start sets up the panels, frame rate and ads, then slides the buttons in.
 * Motion is described in tables of slides that one method turns into tweens, and some rows name a
 * method to run when they end. The check flag gates the play button: start and Exit close it, and
 * a delayed wait opens it again. Exit brings in the quit panel, and quit_No undoes that by sliding
 * the menu back to its resting places.
 */
#include "menus/MainMenu.h"

#include <span>

#include "platform/ads.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/refs.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "state/GameManager.h"
#include "state/SceneIndex.h"
#include "state/WebPages.h"

namespace game {

using platform::Ease;

namespace {

constexpr int kMenuPanels = 3;
constexpr int kX = 0;
constexpr int kY = 1;

}  // namespace

// One slide of a menu object along one axis.
struct MainMenu::Slide {
  // Looked up by name each time the slide is requested; a name the scene lacks is skipped.
  const char* object;
  int axis;
  float target;
  float time;
  float delay;
  bool local;                          // local position, else world position
  void (MainMenu::*then)() = nullptr;  // run on the menu when the slide ends
};

namespace {
using Slide = MainMenu::Slide;

// The quit panel takes 3 seconds and the title 1, so ok1 pauses the title's tweens only after the
// title has finished its own slide.
constexpr Slide kExitSlides[] = {
    {"BtnRate", kX, -13.03f, 1, 0, true},
    {"BtnPolicy", kY, -8, 1, 0, true},
    {"BtnPlay", kX, 10, 2, 0, true},
    {"Title", kX, 5, 1, 0, true},
    {"Quitpanel", kY, -0.475f, 3, 0, true, &MainMenu::ok1},
};

// Takes 0.5 seconds, after which ok starts the title's pulse again.
constexpr Slide kQuitPanelSlideOut[] = {
    {"Quitpanel", kY, 8, 0.5f, 0, true, &MainMenu::ok},
};

// The menu's resting places; the scene already puts the title there, so the start slides the
// buttons only.
constexpr Slide kReturnSlides[] = {
    {"Title", kX, -3.65f, 1, 0, true},
    {"BtnPlay", kX, -3.02f, 2, 0, true},
    {"BtnRate", kX, -5.43f, 3, 0, true},
    {"BtnPolicy", kY, -2.31f, 2.5f, 0, true},
};
// Drops the first row by position, so the title must stay first in kReturnSlides.
constexpr std::span<const Slide> kEntrySlides = std::span(kReturnSlides).subspan(1);

// These targets are world positions, unlike the local ones in the other tables. The play button
// waits 0.5 seconds and moves for 0.5, so the last motion ends after 1 second.
constexpr Slide kBackSlides[] = {
    {"BtnPlay", kX, -10, 0.5f, 0.5f, false},
    {"BtnRate", kX, -10, 0.5f, 0.25f, false},
    {"BtnPolicy", kX, -10, 0.5f, 0.25f, false},
};

}  // namespace

void MainMenu::start() {
  auto& store = world().service<platform::Prefs>().store();
  // An absent key reads as 1, so a fresh store counts as the first opening.
  const bool first_opening = store.get_int(kFirstOpeningKey, 1) == 1;
  platform::Object* panel = platform::require(PolicyPanel, *this, "PolicyPanel");
  platform::set_active(panel, first_opening);
  if (first_opening) {
    // Stays at 0 until close_policy_panel sets it back to 1.
    world().time().set_scale(0);
    // Cleared before the player answers, so the panel shows on the very first run only.
    store.set_int(kFirstOpeningKey, 0);
  }

  // Closed until wait runs; PlayBtnUp does nothing before then.
  check = false;
  truck_num = 1;
  current_Screen = 1;
  GameManager::Instance(world()).current_Color = 1;

  world().service<platform::AudioPause>().set_paused(false);
  auto& app = world().service<platform::App>();
  app.set_vsync_count(0);
  app.set_target_frame_rate(kMenuFrameRate);

  slide(kEntrySlides, Ease::in_out_quad);
  invoke(&MainMenu::wait, kPlayGateDelay);
  auto& ads = world().service<platform::Ads>();
  // The menu scene can be loaded again within one run, when the ads service may already be
  // initialised.
  if (!ads.initialised()) ads.initialise();
  invoke(&MainMenu::CustumDisplayBanner, kBannerDelay);
}

void MainMenu::update() {
  world().service<platform::App>().set_orientation(platform::Orientation::landscape_left);
  // Held, not pressed: Exit runs on every frame of the hold (its slides are then identical
  // requests, which the tweens ignore).
  const platform::Object* panel = PolicyPanel.get();
  // An open policy panel blocks the key, so the quit panel cannot slide in over an unanswered
  // policy.
  if (world().service<platform::Input>().key("escape") && !(panel && panel->active_self())) Exit();
}

void MainMenu::slide(std::span<const Slide> slides, Ease ease) {
  auto& tweens = world().service<platform::Tweens>();
  for (const Slide& s : slides) {
    platform::Object* moved = find(s.object);
    if (!moved) continue;
    auto request = tweens.move(*moved);
    if (s.axis == kX)
      request.x(s.target);
    else
      request.y(s.target);
    if (s.local)
      request.local();
    else
      request.world();
    request.time(s.time).delay(s.delay).ease(ease);
    // The follow-up is a member function pointer, run on this menu's own object once the tween
    // ends.
    if (s.then) request.then(s.then, object());
    request.start();
  }
}

void MainMenu::PlayBtnUp() {
  if (check) world().service<platform::Scenes>().load(scene_index::kSelection);
}

void MainMenu::RateBtnUp() {
  auto& app = world().service<platform::App>();
  app.open_url(WebPages::of(world()).store_page);
}

void MainMenu::FunBtnUp() {
  auto& app = world().service<platform::App>();
  app.open_url(WebPages::of(world()).developer_page);
}

// Opened from the menu, the panel leaves the time scale alone; only the first run stops time.
void MainMenu::policy() {
  platform::activate(PolicyPanel, true, *this, "PolicyPanel");
  show_menu_panels(false);
}

void MainMenu::accept() {
  close_policy_panel();
}

// Opening the privacy page also counts as an answer: the panel closes and time runs again.
void MainMenu::visitweb() {
  auto& app = world().service<platform::App>();
  app.open_url(WebPages::of(world()).privacy_page);
  close_policy_panel();
}

// Answering the policy panel lets time run again and brings the menu back.
void MainMenu::close_policy_panel() {
  platform::activate(PolicyPanel, false, *this, "PolicyPanel");
  world().time().set_scale(1);
  show_menu_panels(true);
}

void MainMenu::show_menu_panels(bool on) {
  for (int index = 0; index < kMenuPanels; ++index)
    platform::set_active(platform::require(menuPanel, index, *this, "menuPanel"), on);
}

// The number is stored before the load is requested. The play gate is not consulted here.
void MainMenu::pick_vehicle(int number) {
  GameManager::Instance(world()).bus_Number = number;
  world().service<platform::Scenes>().load(scene_index::kSelection);
}

// Counts first and then clamps: on vehicle 4 the count becomes 5, is put back to 4 and the row
// stays still. From 1 it becomes 2 and the row moves 14 to the left.
void MainMenu::rightArrow() {
  if (++truck_num > kVehicles) {
    truck_num = kVehicles;
    return;
  }
  slide_carousel(-kCarouselStep);
}

// Mirrors rightArrow: on vehicle 1 the count drops to 0, is put back to 1 and nothing slides.
void MainMenu::leftArrow() {
  if (--truck_num <= 0) {
    truck_num = 1;
    return;
  }
  slide_carousel(kCarouselStep);
}

// The target is relative to where the row stands at the call: from x = 0, a step of -14 aims for
// -14.
void MainMenu::slide_carousel(float by) {
  platform::Object* row = find("Experiment");
  if (!row) return;
  world()
      .service<platform::Tweens>()
      .move(*row)
      .x(row->transform().position().x + by)
      .world()
      .time(0.2f)
      .ease(Ease::out_elastic)
      .start();
}

void MainMenu::backBUtton() {
  --current_Screen;
  slide(kBackSlides, Ease::in_out_cubic);
}

// Closes the gate first, so the play button is dead while it slides away; quit_No opens it again.
void MainMenu::Exit() {
  check = false;
  slide(kExitSlides, Ease::in_out_quad);
}

void MainMenu::quit_Yes() {
  world().service<platform::App>().quit();
}

// Reverses Exit. The gate opens 0.5 seconds later through wait, as at start, while the return
// slides may still be running.
void MainMenu::quit_No() {
  slide(kQuitPanelSlideOut, Ease::in_out_quad);
  platform::activate(tilt, true, *this, "tilt");
  slide(kReturnSlides, Ease::in_out_quad);
  invoke(&MainMenu::wait, kPlayGateDelay);
}

void MainMenu::CustumDisplayBanner() {
  world().service<platform::Ads>().show_banner();
}

// Undoes ok1 once the quit panel is gone: enables the pulse script and resumes the title's paused
// tweens.
void MainMenu::ok() {
  platform::Object* title = find("Title");
  if (!title) return;
  // The title's pulse is the obstacle family's "scale" script, reached by its class name.
  if (auto* pulse = platform::require_component(title, "scale")) pulse->set_enabled(true);
  world().service<platform::Tweens>().resume(*title);
}

void MainMenu::ok1() {
  if (platform::Object* title = find("Title")) world().service<platform::Tweens>().pause(*title);
}

// The required names come from the slide tables themselves, so a new row is covered without a
// change here. kEntrySlides is left out because it is part of kReturnSlides.
void MainMenu::reflect(platform::TypeBuilder<MainMenu>& t) {
  t.RL_FIELD(levelpanel)
      .RL_FIELD(menuPanel)
      .RL_FIELD(busOrder)
      .RL_FIELD(tilt)
      .RL_FIELD(bgs)
      .RL_FIELD(quit_Panel)
      .RL_STATE(truck_num)
      .RL_STATE(current_Screen)
      .RL_STATE(check)
      .RL_FIELD(PolicyPanel)
      .RL_FIELD(btnPolicy)
      .RL_OP(PlayBtnUp)
      .RL_OP(RateBtnUp)
      .RL_OP(FunBtnUp)
      .RL_OP(policy)
      .RL_OP(accept)
      .RL_OP(visitweb)
      .RL_OP(car1)
      .RL_OP(car2)
      .RL_OP(car3)
      .RL_OP(car4)
      .RL_OP(rightArrow)
      .RL_OP(leftArrow)
      .RL_OP(backBUtton)
      .RL_OP(Exit)
      .RL_OP(quit_Yes)
      .RL_OP(quit_No)
      .RL_OP(wait)
      .RL_OP(CustumDisplayBanner)
      .RL_OP(ok)
      .RL_OP(ok1);

  // The scene contract: the objects the slides move, the carousel and the panels.
  for (std::span<const Slide> slides :
       {std::span<const Slide>(kExitSlides), std::span<const Slide>(kQuitPanelSlideOut),
        std::span<const Slide>(kReturnSlides), std::span<const Slide>(kBackSlides)})
    for (const Slide& s : slides) t.needs_name(s.object);
  t.needs_name("Title", {.component = "scale"})
      .needs_name("Experiment")
      .needs_list(RL_MEMBER_(menuPanel), kMenuPanels)
      .needs_ref(RL_MEMBER_(PolicyPanel))
      .needs_ref(RL_MEMBER_(tilt));
}
RUSHLINE_REGISTER(MainMenu)

}  // namespace game
