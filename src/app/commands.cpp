/*
 * Carries out the run, demo, validate and bake-nav commands and returns their exit statuses. The
 * first two share play, which counts session results and keeps the highest status; the demo swaps
 * the plain output for a Story that retells engine events as sentences. Validation goes in stages,
 * scene files, then screen states, then navigation, and the later stages run only while no problem
 * has been counted. It shares open_levels with the baking command, which loads gameplay levels and
 * collects what the navigation service reports.
 */
#include "app/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/layout_check.h"
#include "platform/contract.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/vehicles/navigation.h"
#include "state/Levels.h"

namespace app {

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The sink keeps a reference to out, so out must be alive whenever a line is logged through it.
// Levels other than warning all go to debug.
void route_log(Output& out, const Options& options) {
  log::set_sink(
      [&out](log::Level level, std::string_view text) {
        if (level == log::Level::warning)
          out.warning(text);
        else
          out.debug(text);
      },
      options.verbose);
}

// How the scripts of a run ended: a malformed script counts as failed.
struct Tally {
  int passed = 0, failed = 0;
  int worst = kPassed;
};

Tally play(const Options& options, Store& store, Output& out, const std::vector<fs::path>& files) {
  Tally tally;
  for (const auto& file : files) {
    const Status status = run_session(file, store, options, out);
    ++(status == kPassed ? tally.passed : tally.failed);
    // The maximum is the worst because the statuses rise with severity: scripts ending in 0, 2 and
    // 1 give 2, which becomes the exit status.
    tally.worst = std::max<int>(tally.worst, status);
  }
  return tally;
}

// ---- The demo's story ----

const char* scene_title(int index) {
  // Covers build indices 0 to 2; the range test below keeps any other index, negative ones
  // included, off the array.
  static const char* kTitles[] = {"the main menu", "the selection scene", "the gameplay scene"};
  return index >= 0 && index < 3 ? kTitles[index] : "a scene";
}

// The text must start with the prefix, which is not checked here. The tellers meet this because
// sentence has already matched the same prefix before calling them.
std::string after(std::string_view text, std::string_view prefix) {
  return std::string(text.substr(prefix.size()));
}

// Service requests ("ads.interstitial", "url.open ADDRESS") as a player would say them.
std::optional<std::string> request_words(std::string_view event) {
  static const std::pair<const char*, const char*> kWords[] = {
      {"ads.interstitial", "a full-screen advert"},
      {"ads.banner.show", "the banner advert to show"},
      {"ads.banner.hide", "the banner advert to hide"},
      {"ads.init", "the ads service to start"},
      {"url.open", "a web page"},
      {"app.quit", "to quit (noted; the demo goes on)"},
  };
  // A name must match whole or be followed by a space, so "url.open ADDRESS" matches but
  // "url.opened" does not. Equality is tested first, so in the second test the event is longer
  // than the name and the index is in range.
  for (const auto& [name, words] : kWords)
    if (event == name || (event.starts_with(name) && event[std::strlen(name)] == ' '))
      return std::string(words);
  return std::nullopt;
}

// The screen's orientations as a player would name them.
std::string orientation_words(std::string_view name) {
  if (name == "portrait") return "upright (portrait)";
  if (name == "auto rotation") return "with the phone (auto rotation)";
  // "landscape left" becomes "on its side (landscape left)"; a name that fits no case is passed on
  // unchanged.
  if (name.starts_with("landscape ")) return "on its side (" + std::string(name) + ")";
  return std::string(name);
}

// Tells engine events in plain words, each with the game time it happened at; quiet, it tells
// only what went wrong.
class Story : public Output {
 public:
  explicit Story(bool quiet) : Output(quiet) {}

  void event(double now, std::string_view text) override {
    if (!quiet_) std::printf("  %7.2f s  %s\n", now, sentence(text).c_str());
  }
  void echo(std::string_view text) override {
    // A string_view need not end in a null character, so its length is given to printf explicitly.
    if (!quiet_) std::printf("\n%.*s\n", static_cast<int>(text.size()), text.data());
  }

 private:
  static std::string sentence(std::string_view text) {
    using Teller = std::function<std::string(std::string_view)>;
    // Built on the first call and kept. The search below takes the first prefix that fits, so a
    // new entry whose prefix extends another one has to stand before it.
    static const std::vector<std::pair<std::string_view, Teller>> kTellers = {
        {"scene ",
         [](std::string_view t) {
           // For "scene 2 loaded" the text from position 6 is "2 loaded", and atoi stops at the
           // space, giving 2.
           const int index = std::atoi(std::string(t.substr(6)).c_str());
           if (t.ends_with(" loaded"))
             return "Scene " + std::to_string(index) + ", " + scene_title(index) + ", opens.";
           // The event must carry a colon and a space before its reason; the 2 skips both.
           return "Scene " + std::to_string(index) + " could not be loaded (" +
                  std::string(t.substr(t.find(':') + 2)) + ").";
         }},
        {"store ",
         [](std::string_view t) {
           const std::string rest = after(t, "store ");
           // The 8 is the length of " deleted", so "store KEY deleted" leaves KEY.
           if (rest.ends_with(" deleted"))
             return "Saved progress forgets " + rest.substr(0, rest.size() - 8) + ".";
           const auto eq = rest.find(" = ");
           if (rest.starts_with("LEVEL_") && rest.find("_LOCKED") != std::string::npos) {
             // In "LEVEL_12_LOCKED = 1" the number starts at 6 and the next underscore is at 8, so
             // 2 characters are taken: "12". The value follows the 3 characters of " = ", and "1"
             // means locked.
             const std::string level = rest.substr(6, rest.find('_', 6) - 6);
             const bool locked = rest.substr(eq + 3) == "1";
             return "Saved progress: level " + level + " is " + (locked ? "locked" : "open") + ".";
           }
           return "Saved progress: " + rest.substr(0, eq) + " is now " + rest.substr(eq + 3) + ".";
         }},
        {"time scale ",
         [](std::string_view t) {
           const std::string scale = after(t, "time scale ");
           // The scale is compared as text, so just "0" and "1" get their own sentences; "0.5"
           // becomes "Play runs at 0.5 times normal speed."
           if (scale == "0") return std::string("Play freezes (time scale 0).");
           if (scale == "1") return std::string("Play runs at normal speed again.");
           return "Play runs at " + scale + " times normal speed.";
         }},
        {"vertical sync ",
         [](std::string_view t) {
           const std::string count = after(t, "vertical sync ");
           if (count == "0") return std::string("The screen stops waiting for vertical sync.");
           return "The screen waits for vertical sync (every " + count + " refresh).";
         }},
        {"target frame rate ",
         [](std::string_view t) {
           return "The game aims at " + after(t, "target frame rate ") + " frames a second.";
         }},
        {"orientation ",
         [](std::string_view t) {
           return "The screen turns " + orientation_words(after(t, "orientation ")) + ".";
         }},
        {"screen ",
         [](std::string_view t) { return "The screen is now " + after(t, "screen ") + "."; }},
        {"navigation mesh building from ",
         [](std::string_view t) {
           return "The followers' paths are worked out over " +
                  after(t, "navigation mesh building from ") + ".";
         }},
        {"audio paused", [](std::string_view) { return std::string("The sound pauses."); }},
        {"audio resumed", [](std::string_view) { return std::string("The sound resumes."); }},
        {"press ",
         [](std::string_view t) {
           const std::string rest = after(t, "press ");
           // "press Play ignored: covered" splits here into "Play" and "covered"; the 10 below is
           // the length of the separator.
           const auto ignored = rest.find(" ignored: ");
           if (ignored != std::string::npos)
             return "The player taps " + rest.substr(0, ignored) + ", but nothing happens (" +
                    rest.substr(ignored + 10) + ").";
           // What follows the arrow is dropped. With no arrow find returns npos, and substr then
           // keeps the whole text.
           return "The player taps " + rest.substr(0, rest.find(" -> ")) + ".";
         }},
        {"down ",
         [](std::string_view t) {
           return "The player presses and holds " + after(t, "down ") + ".";
         }},
        {"up ",
         [](std::string_view t) { return "The player lets go of " + after(t, "up ") + "."; }},
        {"autopilot on along ",
         [](std::string_view t) {
           return "The autopilot takes the wheel along " + after(t, "autopilot on along ") + ".";
         }},
        {"autopilot off",
         [](std::string_view) { return std::string("The autopilot lets go of the controls."); }},
        {"call ",
         [](std::string_view t) {
           const std::string rest = after(t, "call ");
           // The target comes first and the message after the space: "call Door open" tells that
           // the scene sends open to Door.
           const auto space = rest.find(' ');
           return "The scene sends " + rest.substr(space + 1) + " to " + rest.substr(0, space) +
                  ".";
         }},
    };
    for (const auto& [prefix, tell] : kTellers)
      if (text.starts_with(prefix)) return tell(text);
    // Asked only when no prefix fits. An event unknown here as well is told in its raw form, so a
    // new kind of event still shows up.
    if (auto request = request_words(text)) return "The game asks for " + *request + ".";
    return std::string(text);
  }
};

// A scratch folder (the demo's store, say), removed when it goes.
class TempDir {
 public:
  explicit TempDir(const char* stem = "rushline-demo") {
    // mkdtemp replaces the six X characters in this string with a unique ending and creates the
    // folder. path_ is set only on success, so callers recognise failure by an empty path.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// ---- Baked navigation ----

// What opening the levels of the gameplay scene did with their baked navigation meshes.
struct NavOutcome {
  std::vector<std::string> problems;  // "Level4.nav: stale (...)"
  std::vector<fs::path> written;
  bool played = true;  // false: a scratch folder or a level's opening failed
};

// Opens each level of the gameplay scene headless as its sessions do, on a scratch store, so
// that the agents of the level ask for their navigation mesh (only level `options.level` when
// set); with `baking` each mesh built is written to the content's nav/ folder instead of looked
// for there.
NavOutcome open_levels(const Options& options, bool baking) {
  NavOutcome outcome;
  Output quiet(true);
  TempDir scratch("rushline-nav");
  if (scratch.path().empty()) return {{}, {}, false};
  // A copy, because the caller's options are const and the output has to be quiet here.
  Options opening = options;
  opening.quiet = true;
  const auto store = open_store(opening, scratch.path() / "progress.db");
  if (store->refused()) return {{}, {}, false};
  const fs::path script = scratch.path() / "open.session";
  // Level 0 stands for no choice and opens 1 to kLevelCount; level 3 makes both bounds 3, a single
  // pass.
  const int first = options.level ? options.level : 1;
  const int last = options.level ? options.level : game::kLevelCount;
  for (int level = first; level <= last; ++level) {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before play_session reads it. Opening it again also clears the previous level's text.
    std::ofstream(script) << "set state.i_CurrentLevel " << level << "\nload 2\nseconds 2\n";
    // Each level gets a new world, so the navigation lists read below hold that level's results
    // alone and can simply be appended.
    World world;
    prepare_world(world, *store, opening);
    auto& nav = world.service<Navigation>();
    // Has to be set before the session plays, because the agents ask for their mesh while it runs.
    nav.baking = baking;
    // A failure is remembered but does not end the loop, so the remaining levels are still opened.
    if (play_session(world, script, *store, opening, quiet, [] { return true; }) != kPassed)
      outcome.played = false;
    outcome.problems.insert(outcome.problems.end(), nav.baked_problems().begin(),
                            nav.baked_problems().end());
    outcome.written.insert(outcome.written.end(), nav.baked_files().begin(),
                           nav.baked_files().end());
  }
  return outcome;
}

}  // namespace

int run_command(const Options& options) {
  Output out(options.quiet);
  route_log(out, options);
  const auto store = open_store(options, default_store_file());
  // A refused store ends the command before any script is played.
  if (store->refused()) {
    out.error(store->problem());
    return kMalformed;
  }
  std::vector<fs::path> files(options.files.begin(), options.files.end());
  const Tally tally = play(options, *store, out, files);
  // Printed directly and not through out, so --quiet does not remove the tally.
  std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
  return tally.worst;
}

int demo_command(const Options& options) {
  Story story(options.quiet);
  route_log(story, options);
  // Declared before the store and so destroyed after it: the folder is removed only once the store
  // has been let go.
  TempDir scratch;
  // A missing scratch folder matters only when no --store was given.
  if (!options.store && scratch.path().empty()) {
    std::fprintf(stderr, "rushline: cannot make a temporary folder for the demo's store\n");
    return kMalformed;
  }
  const auto store = open_store(options, scratch.path() / "progress.db");
  if (store->refused()) {
    story.error(store->problem());
    return kMalformed;
  }
  if (!options.quiet) std::printf("Rushline demo: a short session played headless.\n");
  // Only one script is played, so the worst status is simply that script's own.
  const int status =
      play(options, *store, story, {options.content / "sessions" / "demo.session"}).worst;
  std::printf(
      "%sThe demo %s.\n", options.quiet ? "" : "\n",
      status == kPassed ? "ends with everything as expected" : "found something wrong (see above)");
  return status;
}

int validate_command(const Options& options) {
  Output out(false);
  route_log(out, options);
  const fs::path dir = options.content / "scenes";
  std::vector<fs::path> files;
  std::error_code ec;
  int problems = 0;
  // If the folder cannot be opened the error code turns this into an empty loop, and the check for
  // missing scenes below then reports each expected file.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::error_code unreadable;
    if (entry.is_regular_file(unreadable)) {
      files.push_back(entry.path());
      continue;
    }
    // A link that leads nowhere (a loop, say) or a folder is a bad file like any other.
    std::printf("%s: %s\n", entry.path().filename().c_str(),
                unreadable ? unreadable.message().c_str() : "not a file");
    ++problems;
  }
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  // symlink_status does not follow links, so a broken link counts as present here. It was already
  // counted as a bad file above and would otherwise be reported twice.
  for (int index = 0; index < Scenes::kSceneCount; ++index)
    if (!fs::exists(fs::symlink_status(dir / Scenes::file_name(index), ec))) {
      std::printf("%s: missing (scene %d)\n", Scenes::file_name(index), index);
      ++problems;
    }
  for (const auto& file : files) {
    // A new world for each file keeps the objects of one scene from satisfying or spoiling the
    // checks of another.
    World scratch;
    // Filled by the loader and handed to both checks, which need it to tell where a component came
    // from.
    SceneOrigins origins;
    const SceneLoadResult result = load_scene_file(scratch, file, &origins);
    std::vector<std::string> lines;
    for (const auto& e : result.errors) lines.push_back(e.text());
    // A refused file is never built, so only a loaded one is held to its scripts' needs.
    if (result.ok()) {
      for (const auto& p : check_contract(scratch, origins, options.level))
        lines.push_back(p.text());
      for (const auto& p : check_looks(scratch, origins, options.content / "ui"))
        lines.push_back(p.text());
    }
    const std::string name = file.filename().string();
    if (lines.empty()) {
      std::printf("%s: ok, %zu objects\n", name.c_str(), result.objects);
      continue;
    }
    std::printf("%s: %zu problem%s\n", name.c_str(), lines.size(), lines.size() == 1 ? "" : "s");
    for (const auto& line : lines) std::printf("%s\n", line.c_str());
    problems += static_cast<int>(lines.size());
  }
  // The screen states are played only on sound scene files.
  int states = 0;
  // check_screens sets states through the reference, so the count is ready for the line printed
  // below.
  const auto screens =
      problems == 0 ? check_screens(options, states) : std::vector<ContractProblem>{};
  if (problems > 0) {
    std::printf("screens: not played while the scene files have problems\n");
  } else if (screens.empty()) {
    std::printf("screens: ok, %d states at %zu phone shapes\n", states, std::size(kPhoneShapes));
  } else {
    std::printf("screens: %zu problem%s\n", screens.size(), screens.size() == 1 ? "" : "s");
    for (const auto& p : screens) std::printf("%s\n", p.text().c_str());
    problems += static_cast<int>(screens.size());
  }
  // The baked navigation is checked only on sound scene files, whose levels open.
  if (problems > 0) {
    // By now problems includes those of the screens, so a screen problem holds this stage back
    // too.
    std::printf("navigation: not checked while the scene files have problems\n");
  } else if (const NavOutcome nav = open_levels(options, false); nav.problems.empty()) {
    std::printf("navigation: ok, every baked mesh matches its level\n");
  } else {
    std::printf("navigation: %zu problem%s\n", nav.problems.size(),
                nav.problems.size() == 1 ? "" : "s");
    for (const auto& p : nav.problems)
      std::printf("%s (remake it with `rushline bake-nav`)\n", p.c_str());
    problems += static_cast<int>(nav.problems.size());
  }
  std::printf("%d problem%s\n", problems, problems == 1 ? "" : "s");
  return problems == 0 ? 0 : 1;
}

int bake_nav_command(const Options& options) {
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(options.content / "nav", ec);
  const NavOutcome nav = open_levels(options, true);
  for (const auto& file : nav.written) std::printf("%s: baked\n", file.c_str());
  for (const auto& p : nav.problems) std::printf("%s\n", p.c_str());
  if (!nav.played) std::printf("the gameplay scene's levels could not be opened\n");
  std::printf("%zu navigation mesh%s baked\n", nav.written.size(),
              nav.written.size() == 1 ? "" : "es");
  // Success does not depend on the number of meshes: with none written, no problem reported and
  // every level opened, the status is still 0.
  return nav.played && nav.problems.empty() ? 0 : 1;
}

}  // namespace app
