/*
 * Prepares a level when the scene starts and switches level roots and panels afterwards. start()
 * resets the per-level fields of the shared GameManager, places the vehicle, stores references to
 * the scene's named objects, hides the level roots and level cameras, and in game mode 1 shows the
 * current level's root with a fresh countdown. The later handlers work from the same record's
 * i_CurrentLevel, and those that begin a level clear start_ before calling OnStartLevel().
 * reflect() declares the names and references that these steps rely on.
 */
#include "flow/GameController.h"

#include <array>
#include <optional>

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/refs.h"
#include "platform/screen.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Hud.h"
#include "state/Levels.h"

namespace game {

using platform::Object;
using platform::ObjRef;
using platform::Vec3;

GameController::Shared& GameController::shared() const {
  return world().run_state<Shared>();
}

namespace {

// The parts are separate so that a level can set one and leave the other as the scene has it:
// level 2 moves the vehicle without turning it. An empty heading differs from 0, which does turn
// the vehicle, as on levels 5 and 13.
struct Placement {
  std::optional<Vec3> position;
  std::optional<float> heading;
};

// Where each level puts the vehicle (index = level - 1); level 1 keeps the scene's placement.
const std::array<Placement, kLevelCount> kPlacements = {{
    {},
    {Vec3{240.9f, -4.52f, 1.7f}, {}},
    {Vec3{-13.75f, 1.8f, -2.97f}, -180.0f},
    {Vec3{-54.57f, -10.48f, 69.6f}, 180.0f},
    {Vec3{354.85f, -7.66f, 26.7f}, 0.0f},
    {Vec3{-49.23f, -4.46f, 123.0f}, 180.0f},
    {Vec3{78.37f, -1.39f, 73.17f}, 180.0f},
    {Vec3{-45.0f, -4.48f, 365.9f}, -90.0f},
    {Vec3{23.4f, 4.9f, -67.92f}, 90.0f},
    {Vec3{-97.5f, -19.06f, 126.7f}, 180.0f},
    {Vec3{170.5f, 9.65f, 132.55f}, -90.0f},
    {Vec3{233.38f, -16.3f, 65.4f}, 180.0f},
    {Vec3{284.4f, -10.62f, 108.3f}, 0.0f},
    {Vec3{353.85f, -4.6f, -334.5f}, 90.0f},
    {Vec3{184.2f, -16.2f, 180.0f}, -90.0f},
}};

// The countdown of each level in seconds (index = level - 1).
constexpr std::array<float, kLevelCount> kCountdowns = {130, 130, 120, 120, 100, 120, 90, 90,
                                                        100, 150, 170, 190, 150, 200, 200};

// The per-level fields of the state record, back to their values for a fresh level.
void reset_level_state(GameManager& gm) {
  // Level 10 still gets 10; level 11 is the first to get 6.
  gm.shoot = gm.i_CurrentLevel > 10 ? 6 : 10;
  gm.lives = 2;
  gm.a = gm.b = gm.c = 1;
  gm.playerhealth = gm.barfilling = 1.0f;
  gm.shootcheck = gm.explor = gm.up = gm.down = gm.blink = gm.falling = false;
  gm.enemy = gm.rings_collected = gm.popcheck = gm.cars = gm.check1 = 0;
  gm.firsttimetag = true;
  gm.count = 1;
  // The guide arrows read these fields: `i` = 1 selects the first goal on levels 8 and 9,
  // `indicate` = 1 the first pointer, and rings_collected = 0 the first ring.
  gm.i = 1;
  gm.indicate = 1;
  gm.b_IsTimeEnable = true;
}

}  // namespace

void GameController::place_at_level_start(platform::Object& vehicle, int level) {
  // Guards the table index below; a level outside the range leaves the vehicle where it is.
  if (!is_level(level)) return;
  const Placement& place = kPlacements[level - 1];
  if (place.position) vehicle.transform().set_position(*place.position);
  // Setting all three angles also levels the vehicle, as pitch and roll become 0. Level 3, for
  // example, reads index 2 and ends at a heading of -180.
  if (place.heading) vehicle.transform().set_euler_angles({0, *place.heading, 0});
}

float GameController::level_countdown(int level) {
  // Level 12 reads index 11 and gets 190 seconds; a number that is not a level gets 0.
  return is_level(level) ? kCountdowns[level - 1] : 0;
}

void GameController::start() {
  GameManager& gm = GameManager::Instance(world());
  // Comes first because the steps below build on the record; i_CurrentLevel is read but not
  // changed, so the level chosen earlier survives the reset.
  reset_level_state(gm);
  adscheck = false;
  set_audio_paused(false);
  // A screen 1280 wide gives 640 - 200 = 440.
  guiWidth = static_cast<float>(world().service<platform::Screen>().size().width / 2 - 200);

  set_clock_and_pause_visible(world(), true);

  if (Object* vehicle = platform::require(plane, *this, "plane"))
    place_at_level_start(*vehicle, gm.i_CurrentLevel);

  gm.b_IsDialogOpened = gm.b_GearBoxFlag1 = gm.b_GearBoxFlag2 = false;
  gm.b_HeadLightStatus = gm.b_IsGameOver = false;
  gm.i_AcceleratorValue = 0;

  // The order matters: the lookup finds active objects, and SetLevels() then deactivates the roots
  // and cameras through the references just stored. The other way round, the hidden ones would not
  // be found and their references would be empty. Calling GetLevels() again later has the same
  // effect on whatever is inactive by then.
  GetLevels();
  SetLevels();

  // Cleared so that OnStartLevel() below sets the countdown. In other game modes that call is left
  // out and the level roots stay hidden.
  start_ = false;
  world().time().set_fixed_step(0.03f);
  if (gm.i_GameMode == 1) OnStartLevel();

  // The banner is touched only after the service reports that it is available.
  if (auto& ads = world().service<platform::Ads>(); ads.available()) ads.hide_banner();
}

void GameController::GetLevels() {
  GameManager& gm = GameManager::Instance(world());
  // Only active objects are found; a missing one leaves the reference empty.
  auto look_up = [this](const std::string& name) { return ObjRef(find(name)); };
  gm.charCamera = look_up("M_Camera");
  for (int level = 1; level <= kLevelCount; ++level)
    *gm.level_root(level) = look_up("Level" + std::to_string(level));
  gm.go_SpeedText = look_up("BusSpeed");
  gm.go_Mission = look_up("CurrentMission");
  gm.go_MissionImage = look_up("BgMission");
  gm.go_MainCamera = look_up("DrvMainCamera");
  for (int number = 1; number <= 7; ++number)
    *gm.level_camera(number) = look_up("CameraLevel" + std::to_string(number));
  gm.go_HudCamera = look_up("hudCamera");
  gm.go_Timer = look_up("TimerBg");
}

void GameController::SetLevels() {
  GameManager& gm = GameManager::Instance(world());
  // A root that was not found has an empty reference, so the pointer passed here can be null. The
  // current level is hidden too; OnStartLevel() turns it back on.
  for (int level = 1; level <= kLevelCount; ++level)
    platform::set_active(gm.level_root(level)->get(), false);
  for (int number = 1; number <= 7; ++number)
    platform::set_active(gm.level_camera(number)->get(), false);
}

void GameController::OnStartLevel() {
  GameManager& gm = GameManager::Instance(world());
  // start_ makes this part run once per start: a repeated call leaves the running countdown alone
  // and just activates the root again. A caller that wants a full countdown must clear start_
  // first, as checking() and okbtn() do.
  if (!start_) {
    // Without this test, a number outside the level range would set the timer to 0; with it, the
    // timer keeps its value.
    if (is_level(gm.i_CurrentLevel)) gm.timer = level_countdown(gm.i_CurrentLevel);
    gm.b_IsDialogOpened = false;
    andHandBrake = false;
    start_ = true;
  }
  // The pointer itself is tested because i_CurrentLevel has not been limited to real levels at
  // this point.
  if (ObjRef* root = gm.level_root(gm.i_CurrentLevel))
    platform::activate(*root, true, *this, "level root");
}

void GameController::checking() {
  GameManager& gm = GameManager::Instance(world());
  // Outside game mode 1 there is no countdown to start, so the timer object is hidden and the
  // body's frozen state is left as it is.
  if (gm.i_GameMode != 1) {
    platform::activate(gm.go_Timer, false, *this, "go_Timer");
    return;
  }
  start_ = false;
  set_body_frozen(false);
  OnStartLevel();
}

void GameController::okbtn() {
  GameManager& gm = GameManager::Instance(world());
  platform::activate(panel, false, *this, "panel");
  // The icon list is declared with 10 entries, so level 1 uses index 0 and level 10 index 9; from
  // level 11 on no icon is shown.
  if (gm.i_CurrentLevel >= 1 && gm.i_CurrentLevel <= 10)
    if (Object* icon = platform::require(mapicon, gm.i_CurrentLevel - 1, *this, "mapicon"))
      icon->set_active(true);
  // Closing the panel and showing the icon happen in any game mode; starting the level is for mode
  // 1.
  if (gm.i_GameMode != 1) return;
  start_ = false;
  platform::activate(panel, false, *this, "panel");
  OnStartLevel();
}

void GameController::indicat() {
  platform::activate(indicate, false, *this, "indicate");
}

void GameController::ShowNewLevelInstructions() {
  GameManager& gm = GameManager::Instance(world());
  const int level = gm.i_CurrentLevel;
  // From level 3 this hides root 3, shows root 4 and leaves i_CurrentLevel at 4. At level 10 the
  // root is hidden and no other is shown; above 10 just the number goes up. The countdown is not
  // touched here.
  if (level >= 1 && level <= 10)
    platform::activate(*gm.level_root(level), false, *this, "level root");
  if (level >= 1 && level <= 9)
    platform::activate(*gm.level_root(level + 1), true, *this, "level root");
  ++gm.i_CurrentLevel;
}

void GameController::reflect(platform::TypeBuilder<GameController>& t) {
  t.RL_STATE(andHandBrake)
      .RL_STATE(ontime)
      .RL_STATE(guiWidth)
      .RL_STATE(isChecked)
      .RL_FIELD(cambtn)
      .RL_FIELD(map)
      .RL_FIELD(plane)
      .RL_STATE(over)
      .RL_STATE(win)
      .property("gameover", &GameController::get_gameover, &GameController::set_gameover)
      .property("levelcomplet", &GameController::get_levelcomplet,
                &GameController::set_levelcomplet)
      .state("start", &GameController::start_)
      .RL_FIELD(position)
      .RL_FIELD(cam)
      .RL_FIELD(cam1)
      .RL_FIELD(controls)
      .RL_FIELD(mapicon)
      .RL_FIELD(levels)
      .RL_FIELD(panel)
      .RL_FIELD(storybg)
      .RL_FIELD(truck)
      .RL_FIELD(liftercontrol)
      .RL_FIELD(cars)
      .RL_FIELD(playericon)
      .RL_FIELD(livebar)
      .RL_STATE(adscheck)
      .RL_FIELD(crashed)
      .RL_FIELD(tex)
      .RL_FIELD(tex1)
      .RL_FIELD(bar)
      .RL_FIELD(ta)
      .RL_FIELD(bar1)
      .RL_FIELD(indicate)
      .RL_FIELD(indicat1)
      .RL_FIELD(loading);
  t.RL_OP(GetLevels)
      .RL_OP(SetLevels)
      .RL_OP(OnStartLevel)
      .RL_OP(checking)
      .RL_OP(okbtn)
      .RL_OP(indicat)
      .RL_OP(ShowNewLevelInstructions)
      .RL_OP(ShowLevelCompleteDialog)
      .RL_OP(ShowTimeOver)
      .RL_OP(ShowGameOverDialog)
      .RL_OP(ShowLevelOverDialog)
      .RL_OP(ShowAnimation)
      .RL_OP(DialogTimer)
      .RL_OP(Second_Animation)
      .RL_OP(waitg)
      .RL_OP(ads)
      .RL_OP(ads1)
      .RL_OP(PauseBtnUp)
      .RL_OP(ResumeBtnUp)
      .RL_OP(ReplayBtnUp)
      .RL_OP(NextLevelBtnUp)
      .RL_OP(NextBtnActive)
      .RL_OP(MenuBtnUp)
      .RL_OP(waitforload)
      .RL_OP(FreeLevelUp)
      .RL_OP(EnableTimeScale)
      .RL_OP(times1)
      .RL_OP(DisableTimeScale)
      .RL_OP(times11)
      .RL_OP(timeing)
      .RL_OP(rateus)
      .RL_OP(wait)
      .RL_OP(hideControls)
      .RL_OP(tweenDelay)
      .RL_OP(resetcar)
      .RL_OP(camer)
      .RL_OP(camer11)
      .RL_OP(camercc);

  // The scene contract. Found as the level starts, before the level roots are switched:
  t.switches_levels("Level", kLevelCount);
  // These names, and the two loops after them, repeat the strings looked up in GetLevels(); a name
  // changed there must change here too. They are needed at the start because the lookup happens
  // once, in start(), before anything is hidden.
  for (const char* name : {"M_Camera", "BusSpeed", "CurrentMission", "BgMission", "DrvMainCamera",
                           "hudCamera", "TimerBg"})
    t.needs_name(name, {.at_start = true});
  for (int level = 1; level <= kLevelCount; ++level)
    t.needs_name("Level" + std::to_string(level), {.at_start = true});
  for (int number = 1; number <= 7; ++number)
    t.needs_name("CameraLevel" + std::to_string(number), {.at_start = true});
  // ... and while the level is played.
  t.needs_name("GamePlay", {.component = "GameController"})
      .needs_name("PauseDialog")
      .needs_name("LevelCompleteDialog", {.from_level = 1, .to_level = kLevelCount - 1})
      .needs_name("GameCompleteDialog", {.from_level = kLevelCount})
      .needs_name("TimeOverDialog")
      .needs_name("GameOverDialog")
      .needs_name("LevelOverDialog")
      .needs_name("Ice cream Cycle With Baby",
                  {.component = "Animation", .from_level = 1, .to_level = 8})
      .needs_name("Milk Animation", {.component = "Animation", .from_level = 9, .to_level = 10})
      .needs_name("DrvCanvas", {.component = "Canvas", .from_level = 8})
      .needs_name("Model_Truck", {.component = "RigidBody", .from_level = 8})
      .needs_name("Model_Trucks_Flatbed", {.component = "RigidBody", .from_level = 9})
      .needs_name("HelicopterOH58(Clone)", {.component = "RigidBody", .from_level = 4});
  // Covers the objects that start() makes visible through set_clock_and_pause_visible().
  needs_clock_and_pause(t);
  // The list sizes are tied to the indexes used in the code: okbtn() reaches mapicon index 9,
  // hence 10 entries.
  t.needs_ref(RL_MEMBER_(plane))
      .needs_ref(RL_MEMBER_(position), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(cambtn))
      .needs_ref(RL_MEMBER_(truck))
      .needs_ref(RL_MEMBER_(bar))
      .needs_ref(RL_MEMBER_(bar1))
      .needs_ref(RL_MEMBER_(ta))
      .needs_ref(RL_MEMBER_(crashed))
      .needs_ref(RL_MEMBER_(panel))
      .needs_ref(RL_MEMBER_(loading))
      .needs_ref(RL_MEMBER_(indicate))
      .needs_list(RL_MEMBER_(controls), 5)
      .needs_list(RL_MEMBER_(mapicon), 10)
      .needs_list(RL_MEMBER_(livebar), 1);
}
RUSHLINE_REGISTER(GameController)

}  // namespace game
