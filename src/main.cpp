// rushline: the game's program. Wires the headless commands (runner, demo, validator) and, when
// built, the window player into one command line.

#include <cstdio>
#include <vector>

#include "app/command_line.h"
#ifdef RUSHLINE_PLAYER
#include "player/player.h"
#endif

namespace {

#ifndef RUSHLINE_PLAYER
// A build without the window player still names the command, and says why it cannot play.
app::Command absent_player() {
  return {"play",
          "the game in a window (not in this build)",
          "usage: rushline play [OPTIONS]\n\nThis build has no window player: configure it with "
          "-DRUSHLINE_PLAYER=ON (SDL2, OpenGL, SDL2_ttf).\n",
          false,
          [](std::string_view, const app::OptionValue&, app::Options&, std::string&) {
            return true;  // whatever it is asked, the answer is the same
          },
          [](const app::Options&) {
            std::fprintf(stderr, "rushline: this build has no window player\n");
            return static_cast<int>(app::kMalformed);
          }};
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<app::Command> commands = app::headless_commands();
#ifdef RUSHLINE_PLAYER
  commands.push_back(player::play_command_line());
#else
  commands.push_back(absent_player());
#endif
  return app::run_command_line(argc, argv, commands);
}
