/*
 * Accepts any name that is not empty, storing it and flagging it in GameManager before the
 * gameplay scene loads, while an empty one only reddens the prompt until the delayed wait turns it
 * black.
 */
#include "menus/textfield.h"

#include "platform/refs.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "state/GameManager.h"
#include "state/SceneIndex.h"

namespace game {

void textfield::start() {
  but = find("ok");
}

void textfield::set_prompt_color(platform::Color color) {
  if (auto* prompt = platform::require_component<platform::Text>(
          platform::require(text1, *this, "text1"), "Text"))
    prompt->color = color;
}

void textfield::Play() {
  auto* field = platform::require_component<platform::InputField>(
      platform::require(name, *this, "name"), "InputField");
  // A missing input field gives an empty string, so it is handled like a player who typed nothing.
  const std::string typed = field ? field->text() : std::string{};
  if (typed.empty()) {
    set_prompt_color(platform::Color::red());
    // The early return leaves the stored name, the flag and the button untouched, so the player
    // can try again.
    invoke(&textfield::wait, kPromptRedFor);
    return;
  }
  // Saving comes before the load, so the name is already in the store when gameplay is requested.
  world().service<platform::Prefs>().store().set_string(kNameKey, typed);
  platform::set_active(platform::require(okbutton, *this, "okbutton"), false);
  GameManager::Instance(world()).playername = true;
  world().service<platform::Scenes>().load(scene_index::kGameplay);
}

void textfield::menu() {
  world().service<platform::Scenes>().load(scene_index::kMainMenu);
}

void textfield::wait() {
  set_prompt_color(platform::Color::black());
}

void textfield::reflect(platform::TypeBuilder<textfield>& t) {
  t.RL_FIELD(name)
      .RL_FIELD(okbutton)
      .RL_FIELD(text1)
      .RL_STATE(Uname)
      .RL_STATE(check)
      .RL_STATE(but)
      .RL_OP(Play)
      .RL_OP(menu)
      .RL_OP(wait);
  t.needs_name("ok")
      .needs_ref(RL_MEMBER_(name), {.component = "InputField"})
      .needs_ref(RL_MEMBER_(text1), {.component = "Text"})
      .needs_ref(RL_MEMBER_(okbutton));
}
RUSHLINE_REGISTER(textfield)

}  // namespace game
