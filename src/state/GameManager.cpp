#include "state/GameManager.h"

#include "platform/record.h"
#include "platform/world.h"
#include "state/Levels.h"

namespace game {

namespace {
// Each field by name ("state.timer"), read from the record of the run asked about; looking a
// field up makes the record, as any first use does.
[[maybe_unused]] const bool state_record_published = [] {
  auto& records = platform::Records::instance();
#define RUSHLINE_PUBLISH_STATE_FIELD(type, name, initial) \
  records.add("state", #name,                             \
              [](platform::World& w) -> type& { return GameManager::Instance(w).name; });
  RUSHLINE_GAME_STATE_FIELDS(RUSHLINE_PUBLISH_STATE_FIELD)
#undef RUSHLINE_PUBLISH_STATE_FIELD
  return true;
}();
}  // namespace

GameManager& GameManager::Instance(platform::World& world) {
  return world.run_state<GameManager>();
}

platform::ObjRef* GameManager::level_root(int level) {
  platform::ObjRef* roots[] = {&go_Level1,  &go_Level2,  &go_Level3,  &go_Level4,  &go_Level5,
                               &go_Level6,  &go_Level7,  &go_Level8,  &go_Level9,  &go_Level10,
                               &go_Level11, &go_Level12, &go_Level13, &go_Level14, &go_Level15};
  return is_level(level) ? roots[level - 1] : nullptr;
}

platform::ObjRef* GameManager::level_camera(int number) {
  platform::ObjRef* cameras[] = {
      &go_Level1Camera, &go_Level2Camera, &go_Level3Camera, &go_Level4Camera, &go_Level5Camera,
      &go_Level6Camera, &go_Level7Camera, &go_Level8Camera, &go_Level9Camera, &go_Level10Camera};
  return number >= 1 && number <= 10 ? cameras[number - 1] : nullptr;
}

}  // namespace game
