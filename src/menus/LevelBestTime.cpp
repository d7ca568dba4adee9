/*
 * Fills the text on its own object with a level's best time, working out the level from the parent
 * object. The text is cleared first, so a button without a valid, open and timed level shows
 * nothing.
 */
#include "menus/LevelBestTime.h"

#include <charconv>

#include "menus/MapLevelButton.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/BestTimes.h"
#include "state/Levels.h"
#include "state/LockInApps.h"

namespace game {

namespace {

// The level a selection button picks: its button's argument, or the route map's level field.
int level_of_button(const platform::Object& self) {
  const platform::Object* button_object = self.parent();
  if (!button_object) return 0;
  if (const auto* map_button = button_object->get<MapLevelButton>()) return map_button->level;
  const auto* button = button_object->get<platform::Button>();
  if (!button) return 0;
  // When the argument does not begin with a number, from_chars leaves level at 0; "7" gives 7.
  int level = 0;
  const std::string& text = button->argument;
  std::from_chars(text.data(), text.data() + text.size(), level);
  return level;
}

}  // namespace

void LevelBestTime::start() {
  auto* label = object().get<platform::Text>();
  if (!label) return;
  level_ = level_of_button(object());
  label->text.clear();
  // The range check comes first, so level_locked is asked only about real levels.
  if (!is_level(level_) || level_locked(world(), level_)) return;
  if (auto ms = best_time_ms(world(), level_)) label->text = "Best " + time_text(*ms);
}

void LevelBestTime::reflect(platform::TypeBuilder<LevelBestTime>& t) {
  t.state("level", &LevelBestTime::level_);
}
RUSHLINE_REGISTER(LevelBestTime)

}  // namespace game
