#pragma once
// Plays session scripts headless: one world per script, the saved-progress store shared.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/store.h"
#include "platform/world.h"

namespace app {

struct Options {
  std::vector<std::string> files;
  std::optional<std::filesystem::path> store;
  std::uint64_t seed = 1;
  float frame_time = 1.0f / 60.0f;
  bool quiet = false;
  bool verbose = false;  // debug lines too
  std::filesystem::path content;
  std::string selection_scene;  // the scene of build index 1, when not the default
  int level = 0;                // validate: check only this level's needs (0: every level)
  // Called by the session command `screen NAME`, which marks a screen state (content/ui/
  // screens.session): the layout check and the gallery look at the world there; a plain run
  // passes it by.
  std::function<void(platform::World&, const std::string&)> on_screen;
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
  virtual void dump(std::string_view text);
  // A failed expectation: "FILE:LINE: expected ..., got ...".
  void failure(std::string_view text);
  // A malformed script or a missing path or target (stderr).
  virtual void error(std::string_view text);
  void warning(std::string_view text);
  // A debug line (shown only when asked for with --verbose).
  void debug(std::string_view text);

 protected:
  bool quiet_;
};

// Exit status of a session: every expectation held / some failed / the script is malformed.
enum Status { kPassed = 0, kFailed = 1, kMalformed = 2 };

// Plays one script on a fresh world with `store` as its saved progress.
Status run_session(const std::filesystem::path& file, platform::Store& store,
                   const Options& options, Output& out);

// The saved progress the options name: --store FILE, refused when it is not a store (another
// program's file stays untouched), else `fallback`, the game's own place, where a broken file is
// moved aside for a fresh store. A refused store says why in problem(); the run stops there.
std::unique_ptr<platform::Store> open_store(const Options& options,
                                            const std::filesystem::path& fallback);

// Sets up a fresh world as every session starts it: the seed, saved progress, the content folder.
void prepare_world(platform::World& world, platform::Store& store, const Options& options);

// Plays one script on a world the caller owns (set up by prepare_world); `after_frame` runs
// after every frame the script runs and ends the play early by returning false.
Status play_session(platform::World& world, const std::filesystem::path& file,
                    platform::Store& store, const Options& options, Output& out,
                    std::function<bool()> after_frame);

// How a player's actions are told ("press BtnPlay -> PlayBtnUp").
using Tell = std::function<void(std::string_view)>;
// A click on the object's button, as `press NAME` does: ignored (and told) when the object is
// inactive or its button disabled.
void press(platform::Object& object, std::string_view name, const Tell& tell);
// Pointer down or up on the object's enabled behaviours, as `down NAME` / `up NAME` do.
void pointer(platform::Object& object, bool down, std::string_view name, const Tell& tell);

}  // namespace app
