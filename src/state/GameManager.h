#pragma once
// The state record shared by every script of every scene: created on first use, kept for the
// whole run (it survives every scene load), never saved. Fields are read and written directly
// by name. The run is the world: a script reaches the record through its own world
// (`GameManager::Instance(world())`), and a new world starts a new game from the initial values.

#include "platform/math.h"
#include "platform/value.h"

namespace platform {
class World;
}

namespace game {

// Each field once: type, name, initial value. The list is the record's shape; the same table
// declares the members and publishes them by name (record "state").
#define RUSHLINE_GAME_STATE_FIELDS(X)       \
  X(int, shoot, 15)                         \
  X(bool, shootcheck, false)                \
  X(int, enemy, 0)                          \
  X(platform::Vec3, poistion, {})           \
  X(int, lives, 3)                          \
  X(float, playerhealth, 1.0f)              \
  X(float, barfilling, 1.0f)                \
  X(bool, blink, false)                     \
  X(bool, startinggame, false)              \
  X(bool, distance, false)                  \
  X(bool, firsttimetag, true)               \
  X(bool, showtag, true)                    \
  X(bool, playername, false)                \
  X(bool, up, false)                        \
  X(bool, down, false)                      \
  X(bool, forwad, false)                    \
  X(int, rings_collected, 0)                \
  X(bool, falling, false)                   \
  X(bool, selection, false)                 \
  X(bool, b_ExitDialogEnable, false)        \
  X(bool, FadeProcess, false)               \
  X(int, popcheck, 0)                       \
  X(bool, b_IsFirstTime, false)             \
  X(bool, b_HeadLightStatus, false)         \
  X(bool, b_GearBoxFlag1, false)            \
  X(bool, b_GearBoxFlag2, false)            \
  X(bool, b_IsDialogOpened, false)          \
  X(bool, b_IsMenuDialogOpened, false)      \
  X(bool, b_IsTimeEnable, false)            \
  X(bool, b_IsGameOver, false)              \
  X(bool, b_IsDialogEnabled, false)         \
  X(int, a, 1)                              \
  X(int, count, 0)                          \
  X(int, check1, 0)                         \
  X(bool, time, false)                      \
  X(bool, gamemanger, false)                \
  X(bool, pause, false)                     \
  X(bool, timeover, false)                  \
  X(bool, check, false)                     \
  X(int, i_AcceleratorValue, 0)             \
  X(int, i_CurrentLevel, 1)                 \
  X(int, i_GameMode, 1)                     \
  X(bool, ARROW, false)                     \
  X(float, f_Munites, 0.0f)                 \
  X(float, f_Seconds, 0.0f)                 \
  X(float, timer, 30.0f)                    \
  X(float, f_Miliseconds, 0.0f)             \
  X(int, i, 1)                              \
  X(int, c, 1)                              \
  X(bool, explor, false)                    \
  X(platform::ObjRef, go_SpeedText, {})     \
  X(platform::ObjRef, go_Level1, {})        \
  X(platform::ObjRef, go_Level2, {})        \
  X(platform::ObjRef, go_Level3, {})        \
  X(platform::ObjRef, go_Level4, {})        \
  X(platform::ObjRef, go_Level5, {})        \
  X(platform::ObjRef, go_Level6, {})        \
  X(platform::ObjRef, go_Level7, {})        \
  X(platform::ObjRef, go_Level8, {})        \
  X(platform::ObjRef, go_Level9, {})        \
  X(platform::ObjRef, go_Level10, {})       \
  X(platform::ObjRef, go_Level11, {})       \
  X(platform::ObjRef, go_Level12, {})       \
  X(platform::ObjRef, go_Level13, {})       \
  X(platform::ObjRef, go_Level14, {})       \
  X(platform::ObjRef, go_Level15, {})       \
  X(platform::ObjRef, go_Mission, {})       \
  X(platform::ObjRef, go_MissionImage, {})  \
  X(platform::ObjRef, go_MainCamera, {})    \
  X(platform::ObjRef, go_Timer, {})         \
  X(platform::ObjRef, charCamera, {})       \
  X(platform::ObjRef, go_Level1Camera, {})  \
  X(platform::ObjRef, go_Level2Camera, {})  \
  X(platform::ObjRef, go_Level3Camera, {})  \
  X(platform::ObjRef, go_Level4Camera, {})  \
  X(platform::ObjRef, go_Level5Camera, {})  \
  X(platform::ObjRef, go_Level6Camera, {})  \
  X(platform::ObjRef, go_Level7Camera, {})  \
  X(platform::ObjRef, go_Level8Camera, {})  \
  X(platform::ObjRef, go_Level9Camera, {})  \
  X(platform::ObjRef, go_Level10Camera, {}) \
  X(platform::ObjRef, go_HudCamera, {})     \
  X(bool, gamewin, false)                   \
  X(bool, gameover, false)                  \
  X(int, indicate, 1)                       \
  X(int, bus_Number, 0)                     \
  X(int, current_Color, 1)                  \
  X(float, f_Timer, 0.0f)                   \
  X(int, b, 1)                              \
  X(int, cars, 0)                           \
  X(bool, level1, false)                    \
  X(bool, level2, false)

class GameManager {
 public:
  // The run's single record, constructed with the initial values on the first call.
  static GameManager& Instance(platform::World& world);

#define RUSHLINE_DECLARE_STATE_FIELD(type, name, initial) type name = initial;
  RUSHLINE_GAME_STATE_FIELDS(RUSHLINE_DECLARE_STATE_FIELD)
#undef RUSHLINE_DECLARE_STATE_FIELD

  // The level roots go_Level1 ... go_Level15 by level number; null outside 1..15.
  platform::ObjRef* level_root(int level);
  // The cut-scene cameras go_Level1Camera ... go_Level10Camera by number; null outside 1..10.
  platform::ObjRef* level_camera(int number);

  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

 private:
  friend class platform::World;  // the world owns the record (World::run_state)
  GameManager() = default;
};

}  // namespace game
