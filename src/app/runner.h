#pragma once
// Plays session scripts headless: one world per script, the saved-progress store shared.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store.h"

namespace app {

struct Options {
  std::vector<std::string> files;
  std::optional<std::filesystem::path> store;
  std::uint64_t seed = 1;
  float frame_time = 1.0f / 60.0f;
  bool quiet = false;
  std::filesystem::path content;
  std::string selection_scene;  // the scene of build index 1, when not the default
};

// Where a run's lines go. The plain form (run) stamps engine events with the scaled time; the
// demo tells the same events as a story.
class Output {
 public:
  explicit Output(bool quiet) : quiet_(quiet) {}
  virtual ~Output() = default;

  // An engine event or an operation the script sent, at scaled time `now`.
  virtual void event(double now, std::string_view text);
  virtual void echo(std::string_view text);
  void dump(std::string_view text);
  // A failed expectation: "FILE:LINE: expected ..., got ...".
  void failure(std::string_view text);
  // A malformed script or a missing path or target (stderr).
  void error(std::string_view text);
  void warning(std::string_view text);

 protected:
  bool quiet_;
};

// Exit status of a session: every expectation held / some failed / the script is malformed.
enum Status { kPassed = 0, kFailed = 1, kMalformed = 2 };

// Plays one script on a fresh world with `store` as its saved progress.
Status run_session(const std::filesystem::path& file, platform::Store& store,
                   const Options& options, Output& out);

}  // namespace app
