#pragma once
// The name entry: the player types a name and confirms; an accepted name is saved under
// "USER_NAME" and the gameplay scene starts, an empty one turns the prompt red for 5 s.

#include <string>

#include "platform/behaviour.h"

namespace game {

class textfield : public platform::Behaviour {
 public:
  static constexpr const char* kNameKey = "USER_NAME";
  static constexpr float kPromptRedFor = 5;

  platform::ObjRef name;      // carries the input field the player types into
  platform::ObjRef okbutton;  // hidden once a name is accepted
  platform::ObjRef text1;     // the prompt text
  std::string Uname;          // held for the scene
  bool check = false;         // held for the scene
  platform::ObjRef but;       // the scene object "ok", found at start

  void start() override;
  void Play();
  void menu();
  void wait();
  static void reflect(platform::TypeBuilder<textfield>& t);

 private:
  void set_prompt_color(platform::Color color);
};

}  // namespace game
