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
// rushline bake-nav: opens every level of the gameplay scene and writes the navigation mesh of
// each that has agents to the content's nav/ folder; 0 when every one was written.
int bake_nav_command(const Options& options);

}  // namespace app
