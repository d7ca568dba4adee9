// The `rushline` command line as a user meets it: the version, each command's usage, the tally
// of a run, the options written either way, and the faults it tells before doing anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program.h"

namespace {

namespace fs = std::filesystem;

const std::string kPlain = std::string(RUSHLINE_TESTS_DIR) + "/app/plain";

std::string scratch(const std::string& name) {
  return ::testing::TempDir() + "command_line_" + name;
}

std::string script(const std::string& name, const std::string& text) {
  const std::string file = scratch(name);
  std::ofstream(file) << text;
  return file;
}

std::string last_line(std::string out) {
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out.substr(out.rfind('\n') + 1);  // the whole text when it is one line
}

TEST(CommandLine, VersionAndEveryCommandsHelpExitZero) {
  const ProgramRun version = run_rushline("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("rushline 1.")) << version.out;

  struct Case {
    const char* args;
    const char* usage;
  };
  const Case cases[] = {
      {"--help", "usage: rushline COMMAND"},
      {"run --help", "usage: rushline run FILE..."},
      {"run a.session b.session --help", "usage: rushline run FILE..."},
      {"demo --help", "usage: rushline demo"},
      {"validate --help", "usage: rushline validate [--level N]"},
      {"play --help", "usage: rushline play"},
      {"bake-nav --help", "usage: rushline bake-nav"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_rushline(c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_TRUE(r.out.starts_with(c.usage)) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find("--store FILE"), std::string::npos) << c.args;
  }
}

// One line per run: how many scripts passed and failed; the status stays the worst of them.
TEST(CommandLine, RunEndsWithTheTallyOfItsScripts) {
  const std::string passing = script("pass.session", "frames 2\nexpect frame == 2\n");
  const std::string failing = script("fail.session", "expect frame == 5\n");
  const std::string malformed = script("malformed.session", "frames two\n");
  const std::string store = scratch("tally.db");
  fs::remove(store);
  const std::string common = " --quiet --content=" + kPlain + " --store=" + store;

  const ProgramRun both = run_rushline("run " + passing + " " + failing + common);
  EXPECT_EQ(both.status, 1) << both.out;
  EXPECT_EQ(last_line(both.out), "1 passed, 1 failed") << both.out;
  EXPECT_TRUE(fs::exists(store)) << "--store=FILE names the store";

  const ProgramRun broken = run_rushline("run " + passing + " " + malformed + common);
  EXPECT_EQ(broken.status, 2) << broken.out;
  EXPECT_EQ(last_line(broken.out), "1 passed, 1 failed") << broken.out;

  const ProgramRun all = run_rushline("run " + passing + " " + passing + common);
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(last_line(all.out), "2 passed, 0 failed") << all.out;
}

TEST(CommandLine, AMalformedCommandLineIsToldAndExitsTwo) {
  const std::string passing = script("ok.session", "frames 1\n");
  struct Case {
    std::string args;
    const char* says;
  };
  const Case cases[] = {
      {"validate --content " + scratch("no_such_folder"), "no content folder"},
      {"run " + passing + " --content=" + scratch("no_such_folder"), "no content folder"},
      {"run " + passing + " --quiet=yes", "--quiet takes no value"},
      {"run " + passing + " --store", "--store needs a value"},
      {"validate --level 16", "--level takes a level from 1 to 15"},
      {"run", "run needs a session file"},
      {"fly", "unknown command 'fly'"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_rushline(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(CommandLine, TheDemoTellsItsStoryInWordsAndQuietLeavesItOut) {
  const ProgramRun story = run_rushline("demo");
  EXPECT_EQ(story.status, 0) << story.out;
  EXPECT_NE(story.out.find("Scene 0, the main menu, opens."), std::string::npos) << story.out;
  for (const char* raw : {"vertical sync 0", "orientation landscape left", "target frame rate"})
    EXPECT_EQ(story.out.find(raw), std::string::npos) << raw;

  const ProgramRun quiet = run_rushline("demo --quiet");
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out, "The demo ends with everything as expected.\n");
}

#ifdef RUSHLINE_PLAYER
// With no display SDL would draw offscreen, and a window nobody sees would play on: play says so
// and stops at once. The GL driver keeps memory of its own that a leak check would report.
const std::string kNoDisplay =
    "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
    "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";

TEST(CommandLine, PlayWithoutADisplaySaysSoAndExitsTwo) {
  const ProgramRun r =
      run_rushline("play --frames 60 --store " + scratch("no_display.db"), kNoDisplay);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("no display to open the window on"), std::string::npos) << r.out;
}

// A screenshot of a session is taken when the session ends; with --frames, at the end of the
// session or of the frames, whichever is later. Drawn offscreen, it needs no display.
TEST(CommandLine, PlayTakesTheSessionsPictureWhenTheSessionEnds) {
  const std::string session = script("shot.session", "frames 20\n");
  struct Case {
    const char* frames;
    const char* played;
  };
  const Case cases[] = {{"", "played 20 frames"},
                        {" --frames 5", "played 20 frames"},
                        {" --frames 30", "played 30 frames"}};
  for (const Case& c : cases) {
    const std::string shot = scratch("shot.png");
    fs::remove(shot);
    const ProgramRun r =
        run_rushline("play --session " + session + " --screenshot " + shot +
                         " --size 160x100 --store " + scratch("shot.db") + c.frames,
                     kNoDisplay);
    EXPECT_EQ(r.status, 0) << c.frames << "\n" << r.out;
    EXPECT_NE(r.out.find(c.played), std::string::npos) << c.frames << "\n" << r.out;
    EXPECT_TRUE(fs::exists(shot)) << c.frames;
  }
}

// The window player is a module beside the program, loaded by `play` alone: the headless
// commands never map its libraries (the loader lists what it opens under LD_DEBUG).
TEST(CommandLine, OnlyPlayLoadsTheWindowPlayersLibraries) {
  for (const char* args : {"--version", "--help", "validate --level 1"}) {
    const ProgramRun r = run_rushline(args, "LD_DEBUG=files");
    EXPECT_NE(r.out.find("libsqlite3"), std::string::npos) << args << "\n" << r.out;
    for (const char* library : {"rushline-player.so", "libSDL2", "libepoxy", "librsvg"})
      EXPECT_EQ(r.out.find(library), std::string::npos) << args << " opened " << library;
  }
  const ProgramRun play = run_rushline("play --help", "LD_DEBUG=files");
  EXPECT_EQ(play.status, 0) << play.out;
  for (const char* library : {"rushline-player.so", "libSDL2", "libepoxy"})
    EXPECT_NE(play.out.find(library), std::string::npos) << library;
}

// A program whose module is missing or broken names the file and exits 1; its headless
// commands go on working.
TEST(CommandLine, PlayWithoutItsModuleNamesTheFile) {
  const fs::path dir = scratch("lone_program");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path program = dir / "rushline";
  std::error_code ec;
  fs::create_hard_link(RUSHLINE_BINARY, program, ec);
  if (ec) fs::copy_file(RUSHLINE_BINARY, program);
  const std::string module = (dir / "rushline-player.so").string();
  const std::string run = "timeout 60 " + program.string() + " ";
  for (const char* broken : {"", "not a module"}) {
    if (*broken) std::ofstream(module) << broken;
    const ProgramRun r = run_shell(run + "play --frames 1 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot load the window player: " + module), std::string::npos) << r.out;
  }
  EXPECT_EQ(run_shell(run + "validate --level 1 2>&1").status, 0);
}
#endif

}  // namespace
