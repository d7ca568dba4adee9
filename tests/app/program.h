#pragma once
// Runs the rushline program itself as a user would from a shell: its exit status and all it
// printed, stdout and stderr together.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct ProgramRun {
  int status;
  std::string out;
};

// A shell command, stderr joined to stdout by the command itself where it asks for it.
inline ProgramRun run_shell(const std::string& command) {
  ProgramRun r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The program as the shell runs it. A run still going after a minute is stopped (status 124),
// so a run that would block or never end fails instead of hanging the suite.
inline std::string rushline_command() {
  return std::string("timeout 60 ") + RUSHLINE_BINARY;
}

// `env` goes before the program (variables to set or unset, as `env` takes them).
inline ProgramRun run_rushline(const std::string& args, const std::string& env = "") {
  return run_shell((env.empty() ? "" : "env " + env + " ") + rushline_command() + " " + args +
                   " 2>&1");
}
