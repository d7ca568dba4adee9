#pragma once
// The layout contract of the screens. At each screen state the scenes reach (the `screen` marks
// of content/ui/screens.session) and at each phone shape the game is played on (kPhoneShapes),
// every control the player can press or drag lies wholly inside the safe area of the canvas, no
// two overlap, and each shows a label or an icon. A control wholly off the screen is resting
// there (a dialog before it slides in, a level card waiting for its row) and is not held to it;
// one cut by the screen's edge is. And every scene file's Look fields name what exists: a role,
// an anchor, an icon of content/ui.

#include <filesystem>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/contract.h"

namespace app {

struct PhoneShape {
  const char* name;
  int width, height;
};
inline constexpr PhoneShape kPhoneShapes[] = {
    {"16:9", 1280, 720}, {"4:3", 1024, 768}, {"19.5:9", 2340, 1080}, {"3:2", 960, 640}};

// The layout problems of the world as it is now, told against `file`; `state` names the screen.
std::vector<platform::ContractProblem> check_layout(const platform::World& world,
                                                    const std::string& file,
                                                    const std::string& state);

// The Look fields of a freshly built scene that name nothing (an unknown role or anchor, an icon
// that `icons` does not hold).
std::vector<platform::ContractProblem> check_looks(const platform::World& world,
                                                   const platform::SceneOrigins& origins,
                                                   const std::filesystem::path& icons);

// Plays the screen states of `options.content` on a fresh store and checks each one, counting
// them in `states`. A failing or malformed states script is a problem of its own.
std::vector<platform::ContractProblem> check_screens(const Options& options, int& states);

}  // namespace app
