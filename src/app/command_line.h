#pragma once
// The `rushline` command line: the commands, their usage texts, and the options every command
// shares. `--version` and `--help` come first; then COMMAND [OPTIONS], where `COMMAND --help`
// prints that command's usage, and an option with a value is written `--store FILE` or
// `--store=FILE` alike.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/runner.h"

namespace app {

// Hands out the value of the option being read: the text after '=', or the next argument;
// null (the fault told) when there is none.
using OptionValue = std::function<const char*()>;

// A command's own options beyond the shared ones: true when it took `arg`, reading its value
// through `value` (into `options`, or a store of the command's own); a bad value is told in
// `error`.
using OwnOptions = std::function<bool(std::string_view arg, const OptionValue& value,
                                      Options& options, std::string& error)>;

struct Command {
  std::string name;
  std::string summary;  // one line in the program's usage
  std::string usage;    // the command's own `--help`
  bool takes_files = false;
  OwnOptions own_options;
  std::function<int(const Options&)> run;
};

// The commands of every build: run, demo, validate.
std::vector<Command> headless_commands();

// The options every command takes, as the usage texts list them.
extern const char* const kSharedOptions;

// Plays the command line: the exit status of the command, 0 for --version and --help, 2 for a
// command line that is malformed (the reason on stderr).
int run_command_line(int argc, char** argv, const std::vector<Command>& commands);

}  // namespace app
