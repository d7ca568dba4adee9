#pragma once
// The subcommands of `rushline`.

#include "app/runner.h"

namespace app {

// rushline run FILE...: plays each script; the worst status of them all.
int run_command(const Options& options);
// rushline demo: plays the shipped demo session and tells what happens in plain words.
int demo_command(const Options& options);
// rushline validate: loads every scene file in a scratch world and checks it against the needs
// of the scripts it holds (only level `options.level`'s when set); 0 when all are clean.
int validate_command(const Options& options);

}  // namespace app
