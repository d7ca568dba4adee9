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

// `env` goes before the program (variables to set or unset, as `env` takes them).
inline ProgramRun run_rushline(const std::string& args, const std::string& env = "") {
  const std::string command =
      (env.empty() ? "" : "env " + env + " ") + RUSHLINE_BINARY + " " + args + " 2>&1";
  ProgramRun r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
