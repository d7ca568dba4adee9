// rushline: the game's program. Wires the headless commands (runner, demo, validator) and, when
// built, the window player into one command line. The window player is a module beside the
// program, loaded only when `rushline play` runs: the headless commands never map its libraries
// (SDL2, OpenGL, cairo, pango, ICU), which take their memory as they load, window or not.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#ifdef RUSHLINE_PLAYER
#include <dlfcn.h>
#endif

namespace {

constexpr const char* kPlaySummary = "the game in a window";

// `play` when this program cannot play: the same answer whatever it is asked.
app::Command unplayable(std::string summary, const std::string& reason, const std::string& told,
                        int status) {
  return {"play",
          std::move(summary),
          "usage: rushline play [OPTIONS]\n\n" + reason + "\n",
          false,
          [](std::string_view, const app::OptionValue&, app::Options&, std::string&) {
            return true;  // whatever it is asked, the answer is the same
          },
          [told, status](const app::Options&) {
            std::fprintf(stderr, "rushline: %s\n", told.c_str());
            return status;
          }};
}

#ifdef RUSHLINE_PLAYER
std::filesystem::path player_module() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path() : self.parent_path()) / RUSHLINE_PLAYER_MODULE;
}

// Loads the window player and takes its `play`. The module stays loaded for the program's life:
// the command's code is its own.
app::Command load_player() {
  const std::filesystem::path file = player_module();
  using Entry = void (*)(app::Command&);
  Entry entry = nullptr;
  if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
    entry = reinterpret_cast<Entry>(dlsym(module, "rushline_player_command"));
  if (!entry) {
    // The loader's reason names the file.
    const char* why = dlerror();
    const std::string told = "cannot load the window player: " +
                             (why ? std::string(why) : file.string() + ": no player in it");
    return unplayable(kPlaySummary, "This program " + told + ".", told, 1);
  }
  app::Command play;
  entry(play);
  return play;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<app::Command> commands = app::headless_commands();
#ifdef RUSHLINE_PLAYER
  // Only `play` loads the player; the program's usage lists it by its summary.
  if (argc > 1 && std::string_view(argv[1]) == "play")
    commands.push_back(load_player());
  else
    commands.push_back(unplayable(kPlaySummary, "", "", 1));
#else
  // A build without the window player still names the command, and says why it cannot play.
  commands.push_back(unplayable(std::string(kPlaySummary) + " (not in this build)",
                                "This build has no window player: configure it with "
                                "-DRUSHLINE_PLAYER=ON (SDL2, OpenGL, SDL2_ttf).",
                                "this build has no window player", app::kMalformed));
#endif
  return app::run_command_line(argc, argv, commands);
}
