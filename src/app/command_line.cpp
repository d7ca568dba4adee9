/*
 * Turns argv into a chosen Command and its Options, then runs the command. run_command_line
 * answers help and version requests itself, finds the command by name and passes the remaining
 * arguments to parse_options, which offers each one to the command's own options first and to
 * take_shared second. Both fetch a value through the same callback, so an option that takes none
 * leaves the following argument alone. A fault travels back as text in one error string and ends
 * in usage_error.
 */
#include "app/command_line.h"

#include <cstdio>
#include <optional>
#include <system_error>

#include "app/commands.h"
#include "app/script.h"
#include "platform/scene.h"
#include "state/Levels.h"

#ifndef RUSHLINE_CONTENT_DIR
// Without a definition from the build this is a relative path, so it resolves against the folder
// the program is started in.
#define RUSHLINE_CONTENT_DIR "content"
#endif
#ifndef RUSHLINE_VERSION
#define RUSHLINE_VERSION "unknown"
#endif

namespace app {

const char* const kSharedOptions =
    R"(Options every command takes (write --store FILE or --store=FILE alike):
  --store FILE      saved-progress store (default: $XDG_DATA_HOME/rushline/progress.db, else
                    ~/.local/share/rushline/progress.db; the demo uses a fresh temporary store
                    unless this is given)
  --seed N          seed of the random generator (default 1)
  --frame-time S    unscaled frame time, 0.0001 to 10 seconds (default 1/60)
  --quiet           print only failed expectations, dumps and the closing lines
  --verbose         also print the engine's debug lines (a button with no operation, a tween
                    completion whose receiver is gone...)
  --content DIR     content folder (scenes/, sessions/); it must exist
  --selection NAME  the selection screen of build index 1: selection (default),
                    selection_world2, selection_cards or selection_map
  --help            this text
)";

namespace {

// Returns the status so that callers can print and leave in one return statement.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "rushline: %s\n(see rushline --help)\n", message.c_str());
  return kMalformed;
}

void print_usage(std::FILE* to, const std::vector<Command>& commands) {
  std::fprintf(to,
               "usage: rushline COMMAND [OPTIONS]\n"
               "       rushline COMMAND --help   that command's usage and options\n"
               "       rushline --version\n\nCommands:\n");
  for (const auto& c : commands)
    std::fprintf(to, "  %-10s %s\n", c.name.c_str(), c.summary.c_str());
}

// Splits "--name=value" into its name and the value it carries.
std::pair<std::string_view, std::optional<std::string_view>> split_inline(std::string_view arg) {
  // Only the first '=' splits: "--store=a=b" gives "--store" and "a=b", and "--store=" gives an
  // empty value, which differs from none. A file name such as "a=b.session" stays whole because it
  // lacks the dashes.
  const auto eq = arg.find('=');
  if (!arg.starts_with("--") || eq == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// The options every command shares; true when `name` is one of them.
bool take_shared(std::string_view name, const OptionValue& value, Options& o, std::string& error) {
  // The flags return without calling value(), which is how parse_options notices "--quiet=yes" and
  // refuses it.
  if (name == "--quiet" || name == "--verbose") {
    (name == "--quiet" ? o.quiet : o.verbose) = true;
    return true;
  }
  // Foreign names must leave before value() is called, because that call can consume the next
  // argument.
  if (name != "--store" && name != "--content" && name != "--selection" && name != "--seed" &&
      name != "--frame-time")
    return false;
  const char* v = value();
  // Still true, since the option was recognised and value() has already set the error. Returning
  // false would let parse_options replace that message with "unknown argument".
  if (!v) return true;
  if (name == "--store") {
    o.store = v;
  } else if (name == "--content") {
    o.content = v;
  } else if (name == "--selection") {
    if (!platform::Scenes::is_scene_name(v))
      error = "--selection takes a scene name";
    else
      o.selection_scene = v;
  } else if (name == "--seed") {
    if (auto n = parse_count(v))
      o.seed = static_cast<std::uint64_t>(*n);
    else
      error = "--seed takes a non-negative whole number";
  } else if (auto s = parse_frame_time(v)) {
    // Only --frame-time gets this far, as the other names were dealt with in the branches above.
    o.frame_time = *s;
  } else {
    error = "--frame-time takes 0.0001 to 10 seconds";
  }
  return true;
}

// Reads a command's options and file arguments; nothing when they are malformed (the reason
// in `error`).
std::optional<Options> parse_options(int argc, char** argv, const Command& command,
                                     std::string& error) {
  Options o;
  // Set before the arguments are read so that --content can replace it; the folder is checked only
  // after the loop, once the final value is known.
  o.content = RUSHLINE_CONTENT_DIR;
  // Starts at 2, past the program and the command name, and stops at the first argument that
  // leaves an error.
  for (int i = 2; i < argc && error.empty(); ++i) {
    const std::string_view arg = argv[i];
    // Plain names, not a structured binding: the fuzz build's clang 14 lets no lambda capture one.
    const auto split = split_inline(arg);
    const auto& name = split.first;
    const auto& inline_value = split.second;
    bool used_value = false;
    // For an inline value the callback returns a pointer into this string, which dies with the
    // iteration. An option must therefore copy the text and not keep the pointer.
    std::string held;  // the inline value, kept for the life of this argument
    const OptionValue value = [&]() -> const char* {
      used_value = true;
      if (inline_value) return (held = std::string(*inline_value)).c_str();
      // Moving i here is what consumes the argument: in "--seed 7" the loop goes on after the 7.
      if (i + 1 < argc) return argv[++i];
      error = std::string(name) + " needs a value";
      return nullptr;
    };
    // The command's own options come first, so a command could claim a shared name for itself;
    // take_shared is then not asked.
    const bool taken = (command.own_options && command.own_options(name, value, o, error)) ||
                       take_shared(name, value, o, error);
    if (taken) {
      if (inline_value && !used_value) error = std::string(name) + " takes no value";
    } else if (arg.starts_with("--") || !command.takes_files) {
      // A command without files refuses any word left over; one with files refuses only what
      // starts with two dashes.
      error = "unknown argument '" + std::string(arg) + "'";
    } else {
      o.files.emplace_back(arg);
    }
  }
  if (!error.empty()) return std::nullopt;
  // With an error code a missing or unreadable path counts as not a directory and does not throw.
  std::error_code ec;
  if (!std::filesystem::is_directory(o.content, ec)) {
    error = "no content folder " + o.content.string();
    return std::nullopt;
  }
  if (command.takes_files && o.files.empty()) {
    error = command.name + " needs a session file";
    return std::nullopt;
  }
  return o;
}

// Runs before the options are parsed, so "run --bad --help" prints the help and not a complaint
// about --bad.
bool wants_help(int argc, char** argv) {
  for (int i = 2; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") return true;
  return false;
}

}  // namespace

std::vector<Command> headless_commands() {
  std::vector<Command> commands;
  // The values follow the member order of Command: name, summary, usage, takes_files, own_options,
  // run. The empty braces leave own_options without a target, which parse_options tests before
  // calling it.
  commands.push_back({"run",
                      "play session scripts headless and tally them",
                      R"(usage: rushline run FILE... [OPTIONS]

Plays each session script headless, each on a fresh world (a new game), the saved progress
shared. Expectations that fail are printed as they fail; the run ends with the tally of its
scripts, "N passed, N failed" (a malformed script counts as failed).
Exit status: 0 when every expectation held, 1 when one failed, 2 when a script is malformed or
names a path or target that does not exist.
)",
                      true,
                      {},
                      run_command});
  commands.push_back({"demo",
                      "play the shipped demo session and tell what happens",
                      R"(usage: rushline demo [OPTIONS]

Plays content/sessions/demo.session headless on a fresh temporary store and tells what happens
in words; --quiet leaves the story out and prints only what went wrong and the closing line.
Exit status as for run.
)",
                      false,
                      {},
                      demo_command});
  // Built once from kLevelCount and used in both the usage text and the error of --level, so the
  // two agree.
  const std::string levels = "1 to " + std::to_string(game::kLevelCount);
  commands.push_back(
      {"validate", "hold every scene file to what its scripts need of it",
       R"(usage: rushline validate [--level N] [OPTIONS]

Loads every scene file of the content folder's scenes/ in a scratch world and checks it against
the needs of the scripts it holds: one line per problem, grouped by scene, then the total.
  --level N         check only the needs of level N ()" +
           levels + R"()
Exit status: 0 when every scene is clean, 1 when there is a problem, 2 for a malformed command
line (a content folder that does not exist, say).
)",
       false,
       [levels](std::string_view name, const OptionValue& value, Options& o, std::string& error) {
         // levels is captured by copy because this callback lives on in the returned command after
         // the function has ended.
         if (name != "--level") return false;
         const char* v = value();
         if (!v) return true;
         if (auto n = parse_count(v); n && game::is_level(*n))
           o.level = *n;
         else
           error = "--level takes a level from " + levels;
         return true;
       },
       validate_command});
  commands.push_back({"bake-nav",
                      "bake the navigation mesh of every level that has agents",
                      R"(usage: rushline bake-nav [OPTIONS]

Opens every level of the gameplay scene headless, builds the navigation mesh its agents walk on
and writes it to the content folder's nav/ folder (nav/<level root>.nav), where the game loads
it instead of building it as the level starts. Run it again after moving, adding or removing a
static collider of such a level: `rushline validate` reports a baked mesh that no longer matches.
Exit status: 0 when every mesh was written, 1 when one could not be.
)",
                      false,
                      {},
                      bake_nav_command});
  return commands;
}

int run_command_line(int argc, char** argv, const std::vector<Command>& commands) {
  // An empty first argument is treated like none at all.
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first.empty() || first == "--help" || first == "-h" || first == "help") {
    // Asked for, the usage is the answer (stdout); with no command at all it is an error.
    print_usage(first.empty() ? stderr : stdout, commands);
    if (!first.empty()) std::printf("\n%s", kSharedOptions);
    return first.empty() ? kMalformed : 0;
  }
  if (first == "--version") {
    std::printf("rushline %s\n", RUSHLINE_VERSION);
    return 0;
  }
  // Points into the caller's list, which stays unchanged for the whole call. The loop does not
  // stop at a match, so the last of two commands with the same name would win.
  const Command* command = nullptr;
  for (const auto& c : commands)
    if (c.name == first) command = &c;
  if (!command) return usage_error("unknown command '" + std::string(first) + "'");
  // Comes after the lookup because the usage belongs to a command: an unknown name followed by
  // --help is still an error.
  if (wants_help(argc, argv)) {
    std::printf("%s\n%s", command->usage.c_str(), kSharedOptions);
    return 0;
  }
  std::string error;
  auto options = parse_options(argc, argv, *command, error);
  if (!options) return usage_error(error);
  return command->run(*options);
}

}  // namespace app
