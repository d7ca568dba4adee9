// rushline: the game's command line (headless runner, demo, scene validator).

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/script.h"
#include "platform/scene.h"
#ifdef RUSHLINE_PLAYER
#include "player/player.h"
#endif

#ifndef RUSHLINE_CONTENT_DIR
#define RUSHLINE_CONTENT_DIR "content"
#endif

namespace {

constexpr const char* kUsage = R"(usage: rushline COMMAND [OPTIONS]

Commands:
  run FILE...    play session scripts headless; exit 0 when every expectation held,
                 1 when one failed, 2 when a script is malformed
  demo           play the shipped demo session and tell what happens
  validate       check every scene file against the scripts it holds: one line per
                 problem, grouped by scene (exit 0 when clean)
  play           the game in a window (when built with the player):
                   --frames N          stop after N frames
                   --screenshot FILE   write the last frame as a PNG (draws offscreen)
                   --session FILE      drive the frames by a session script
                   --record FILE       write the player's input as a session script
                   --size WxH          window size (default 1280x720)
  --help         show this text

Options:
  --store FILE     saved-progress store (default: $XDG_DATA_HOME/rushline/progress.db;
                   the demo uses a fresh temporary store unless this is given)
  --seed N         seed of the random generator (default 1)
  --frame-time S   unscaled frame time, 0.0001 to 10 seconds (default 1/60)
  --quiet          print only failed expectations and dumps
  --verbose        also print the engine's debug lines (a button with no operation, a tween
                   completion whose receiver is gone...)
  --content DIR    content directory (scenes/, sessions/)
  --selection NAME the selection screen of build index 1: selection (default), selection_world2,
                   selection_cards or selection_map
  --level N        validate: check only the needs of level N (1 to 15)
)";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "rushline: %s\n(see rushline --help)\n", message.c_str());
  return app::kMalformed;
}

// A command's own options: true when it took `arg` (reading its value through `value`).
using ExtraOptions =
    std::function<bool(std::string_view arg, const std::function<const char*()>& value)>;

// Reads options and file arguments; nothing when they are malformed (the reason in `error`).
std::optional<app::Options> parse_options(int argc, char** argv, bool takes_files,
                                          std::string& error, const ExtraOptions& extra = {}) {
  app::Options o;
  o.content = RUSHLINE_CONTENT_DIR;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 < argc) return argv[++i];
      error = std::string(arg) + " needs a value";
      return nullptr;
    };
    if (extra && extra(arg, value)) {
      if (!error.empty()) return std::nullopt;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--store" || arg == "--content") {
      const char* v = value();
      if (!v) return std::nullopt;
      if (arg == "--store")
        o.store = v;
      else
        o.content = v;
    } else if (arg == "--selection") {
      const char* v = value();
      if (!v) return std::nullopt;
      if (!platform::Scenes::is_scene_name(v))
        return error = "--selection takes a scene name", std::nullopt;
      o.selection_scene = v;
    } else if (arg == "--seed") {
      const char* v = value();
      if (!v) return std::nullopt;
      auto n = app::parse_count(v);
      if (!n) return error = "--seed takes a non-negative whole number", std::nullopt;
      o.seed = static_cast<std::uint64_t>(*n);
    } else if (arg == "--frame-time") {
      const char* v = value();
      if (!v) return std::nullopt;
      auto s = app::parse_frame_time(v);
      if (!s) return error = "--frame-time takes 0.0001 to 10 seconds", std::nullopt;
      o.frame_time = *s;
    } else if (arg == "--level" && !takes_files) {
      const char* v = value();
      if (!v) return std::nullopt;
      auto n = app::parse_count(v);
      if (!n || *n < 1 || *n > 15)
        return error = "--level takes a level from 1 to 15", std::nullopt;
      o.level = static_cast<int>(*n);
    } else if (arg.starts_with("--") || !takes_files) {
      error = "unknown argument '" + std::string(arg) + "'";
      return std::nullopt;
    } else {
      o.files.emplace_back(arg);
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command.empty() || command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, command.empty() ? stderr : stdout);
    return command.empty() ? app::kMalformed : 0;
  }
#ifdef RUSHLINE_PLAYER
  if (command == "play") {
    player::PlayOptions play;
    std::string error;
    auto options =
        parse_options(argc, argv, false, error, [&](std::string_view arg, const auto& value) {
          return player::take_play_option(arg, value, play, error);
        });
    if (!options) return usage_error(error);
    return player::play_command(*options, play);
  }
#endif
  using Command = int (*)(const app::Options&);
  Command run = command == "run"        ? app::run_command
                : command == "demo"     ? app::demo_command
                : command == "validate" ? app::validate_command
                                        : nullptr;
  if (!run) return usage_error("unknown command '" + std::string(command) + "'");
  std::string error;
  auto options = parse_options(argc, argv, command == "run", error);
  if (!options) return usage_error(error);
  if (command == "run" && options->files.empty()) return usage_error("run needs a session file");
  return run(*options);
}
