/*
 * Drives scenes with small text scripts called sessions and checks what comes back: an exit
 * status, the printed text and the error text. The `Sessions` tests hand a script to
 * `app::run_session` inside this process, on scenes that hold the two behaviours defined here,
 * `Probe` and `Kart`, so a script can change their state and read it again. The `Program` tests
 * start the real executable instead, with scenes built from engine components alone. They cover
 * what needs a whole process: command-line options, exit codes, store files on disk and repeatable
 * output.
 */
#include "app/runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/autopilot.h"
#include "platform/behaviour.h"
#include "platform/input.h"
#include "platform/store.h"
#include "program.h"

using namespace platform;

namespace {

// A scene script with references, a list, operations and pointer hooks to drive from sessions.
class Probe : public Behaviour {
 public:
  // A path in a session can walk through a reference: `Probe.Probe.plane.position.x` goes from the
  // object to its component, to the plane it refers to, to that object's position.
  ObjRef plane;
  // Two elements in the test scene, the play button and `/Car`. The out-of-range cases further
  // down rely on that count, so adding a third changes their messages.
  std::vector<ObjRef> controls;
  float speed = 0;
  // Raised both by `Hit` and by `Add`, so one number shows whether a button press or a `call`
  // reached the script, and with which argument.
  int hits = 0;
  // Presses minus releases rather than a total: 1 after `down Probe`, and back to 0 after `up
  // @Probe`.
  int downs = 0;
  int keys = 0;
  std::string said;

  // Counts the frames in which `a` is reported as pressed. The session holds the key for one
  // frame, releases it and runs another, and expects exactly 1.
  void update() override {
    if (world().service<Input>().key_pressed("a")) ++keys;
  }
  void on_pointer_down() override { ++downs; }
  void on_pointer_up() override { --downs; }
  void Hit() { ++hits; }
  void Add(int n) { hits += n; }
  void Say(std::string s) { said = std::move(s); }

  // Sessions reach members by the names listed here; one that is left out is answered with "has no
  // field" or "no operation". `speed` is 0 in the class but read as 2.5 by the tests, so the scene
  // supplies the `RL_FIELD` values, while the `RL_STATE` ones start from the initializers above.
  static void reflect(TypeBuilder<Probe>& t) {
    t.RL_FIELD(plane)
        .RL_FIELD(controls)
        .RL_FIELD(speed)
        .RL_STATE(hits)
        .RL_STATE(downs)
        .RL_STATE(keys)
        .RL_STATE(said)
        .RL_OP(Hit)
        .RL_OP(Add)
        .RL_OP(Say);
  }
};
RUSHLINE_REGISTER(Probe)

// A vehicle kind's own driver, as each kind offers one to the autopilot.
class Kart : public Behaviour, public Autopilot {
 public:
  // Keeps its own copy of the list it was given, so a session can still read or dump the route
  // after `engage` has returned.
  std::vector<ObjRef> route;
  bool engaged = false;
  void engage(const std::vector<ObjRef>& r) override {
    route = r;
    engaged = true;
  }
  // Clears only the flag; the last route stays readable.
  void disengage() override { engaged = false; }
  static void reflect(TypeBuilder<Kart>& t) { t.RL_STATE(route).RL_STATE(engaged); }
};
RUSHLINE_REGISTER(Kart)

const std::string kContent = std::string(RUSHLINE_TESTS_DIR) + "/app/content";
// Scenes of engine components only, for the program (which knows no test scripts).
const std::string kPlainContent = std::string(RUSHLINE_TESTS_DIR) + "/app/plain";

// What one run left behind, shared by both groups of tests. Runs made through `spawn` leave `err`
// empty, so those tests look for error messages in `out`.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class Sessions : public ::testing::Test {
 protected:
  // Runs one script in this process. It may be called repeatedly within a test: the script file is
  // overwritten each time, but `store_` carries over from one call to the next.
  Outcome play(const std::string& script) {
    // Each test its own file: CTest runs them side by side.
    const std::string file = ::testing::TempDir() +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".session";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // `run_session` opens the file.
    std::ofstream(file) << script;
    app::Options options;
    options.content = kContent;
    app::Output out(false);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = app::run_session(file, store_, options, out);
    // Members in braces are initialised from left to right, and fetching the text also ends each
    // capture. Both have to end here, since gtest allows only one capture per stream at a time and
    // the next `play` starts new ones.
    Outcome r{status, ::testing::internal::GetCapturedStdout(),
              ::testing::internal::GetCapturedStderr()};
    // Failures and errors name the file; the tests compare the rest.
    for (std::string* text : {&r.out, &r.err})
      for (std::size_t at; (at = text->find(file)) != std::string::npos;)
        text->replace(at, file.size(), "S");
    // The replacing loop above searches from the start after each hit. It ends because "S" does
    // not contain the path, so every round leaves one occurrence fewer.
    return r;
  }
  // `:memory:` is SQLite's name for a database without a file. gtest builds a new fixture for each
  // test, so stored values do not leak from one test into another.
  Store store_{":memory:"};
};

// The numbers build on each other, so a command added in the middle shifts later expectations.
// Hits: 2 from Play, none from Locked or Hidden, 1 from `Hit`, 3 from `Add`, making 6. Frames: 2
// for the key, then 4 for one second at 0.25, making 6. Real time: 2/60 + 1 + 2 * 0.25 = 1.5333,
// which also shows that a time scale of 0 does not stop the real clock.
TEST_F(Sessions, EveryCommandDrivesTheSceneAndEveryExpectationHolds) {
  const Outcome r = play(R"(# reads
expect scene == 0
expect frame == 0
expect Title.text == "Menu"
expect Title.color == (1, 0, 0, 0.5)
expect Title.alpha == 0.5
expect Bar.fill == 0.25
expect Volume.slider == 0.75
expect Play.button == true
expect Car.renderer == false
expect Hidden.active == false
expect /Menu/Hidden.activeSelf == false
expect Probe.position == (1,2,3)
expect Probe.localEuler.y == 90
expect Probe.Probe.speed == 2.5
expect Probe.Probe.plane.position.x == 10
expect Probe.Probe.controls[0].button == true
expect Probe.Probe.controls[1] == "/Car"
expect @Probe.Probe.speed > 2
expect Probe.Probe.plane != absent
# operations
press Play
expect Probe.Probe.hits == 2
press Locked
press Hidden
expect Probe.Probe.hits == 2
call Probe Hit
call @Probe Add 3
call Probe Say "two words"
expect Probe.Probe.hits == 6
expect Probe.Probe.said == "two words"
down Probe
expect Probe.Probe.downs == 1
up @Probe
expect Probe.Probe.downs == 0
key down A
frames 1
key up a
frames 1
expect Probe.Probe.keys == 1
# writes
place Car at Probe
expect Car.position == (1, 2, 3)
place Car 0 0 5
expect Car.position.z == 5
set Probe.Probe.speed 4
set Car.localScale (0,0,0)
set Car.active false
set Title.color.g 1
set store.NAME "Ann"
set store.COUNT 7
unset store.COUNT
expect Probe.Probe.speed == 4
expect Car.localScale == (0,0,0)
expect Car.active == false
expect Title.color == (1,1,0,0.5)
expect store.NAME == "Ann"
expect store.COUNT == absent
# time and scenes
frametime 0.25
seconds 1
expect frame == 6
set time.scale 0
frames 2
expect time.real == 1.5333
load 2
expect scene == 2
expect GamePlay.Probe.plane.position == (0,0,40)
expect /Level1/Finish.localPosition.z == 40
echo done
)");
  EXPECT_EQ(r.status, app::kPassed) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // The script never loads scene 0; it is opened at time zero because the first command is not a
  // `load`.
  EXPECT_NE(r.out.find("[   0.000] scene 0 loaded\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("press Play -> Add\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("press Locked ignored: its button is disabled\n"), std::string::npos);
  EXPECT_NE(r.out.find("press Hidden ignored: /Menu/Hidden is inactive\n"), std::string::npos);
  EXPECT_NE(r.out.find("call Probe Say \"two words\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("store NAME = \"Ann\"\n"), std::string::npos);
  EXPECT_NE(r.out.find("store COUNT deleted\n"), std::string::npos);
  EXPECT_NE(r.out.find("time scale 0\n"), std::string::npos);
  // Searched from the closing bracket on, so the test does not depend on the time printed in
  // front.
  EXPECT_NE(r.out.find("] scene 2 loaded\n"), std::string::npos);
  // The line breaks on both sides show that `echo` prints its text alone, without the time that
  // scene loads carry.
  EXPECT_NE(r.out.find("\ndone\n"), std::string::npos);
}

TEST_F(Sessions, AFailedExpectationIsPrintedAndTheSessionGoesOn) {
  const Outcome r = play(
      "expect Probe.Probe.speed == 3\n"
      "expect Probe.position == (1,2,4)\n"
      "expect store.NONE != absent\n"
      "expect Title.text == \"Menu\"\n"
      "call Probe Hit\n"
      "expect Probe.Probe.hits == 1\n");
  EXPECT_EQ(r.status, app::kFailed);
  EXPECT_NE(r.out.find("S:1: expected Probe.Probe.speed == 3, got 2.5\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("S:2: expected Probe.position == (1,2,4), got (1,2,3)\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("S:3: expected store.NONE != absent, got absent\n"), std::string::npos);
  EXPECT_EQ(r.out.find("S:4:"), std::string::npos);
  EXPECT_EQ(r.out.find("S:6:"), std::string::npos);
}

TEST_F(Sessions, TheAutopilotWithoutAVehicleFailsAndTheSessionGoesOn) {
  const Outcome r = play("autopilot on\ncall Probe Hit\nexpect Probe.Probe.hits == 1\n");
  EXPECT_EQ(r.status, app::kFailed);
  EXPECT_NE(r.out.find("S:1: autopilot: no active vehicle tagged Player with an AI driver\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("S:3:"), std::string::npos) << r.out;
}

// The vehicle root is tagged "Player"; its active vehicle, whatever its own tag, drives.
TEST_F(Sessions, TheAutopilotHandsTheLevelsRouteToTheActiveVehiclesOwnDriver) {
  // `Sled` carries the same `Kart` class, so its flag staying false shows that the driver is
  // picked by active vehicle and not by type. The route is read and dumped while the autopilot is
  // on, and the dump fixes the order of the waypoints W1, W2, W3.
  const Outcome r = play(
      "set state.i_CurrentLevel 1\nload 2\nautopilot on\n"
      "expect Kart.Kart.engaged == true\nexpect Sled.Kart.engaged == false\n"
      "expect Kart.Kart.route[0].localPosition == (0,0,0)\ndump Kart.Kart.route\n"
      "autopilot off\nexpect Kart.Kart.engaged == false\n");
  EXPECT_EQ(r.status, app::kPassed) << r.out << r.err;
  EXPECT_NE(r.out.find("autopilot on along /Level1/Route"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"(["/Level1/Route/W1","/Level1/Route/W2","/Level1/Route/W3"])"),
            std::string::npos)
      << r.out;
}

TEST_F(Sessions, AMalformedScriptStopsAtItsFirstErrorWithTheReason) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"frames 1\njump 3\n", "S:2: unknown command 'jump'"},
      {"frames\n", "S:1: 'frames' takes 1 argument(s), got 0"},
      {"frames -2\n", "S:1: '-2' is not a frame count"},
      {"frametime 0\n", "S:1: '0' is not a frame time (0.0001 to 10 seconds)"},
      // Bounds: every command ends, and soon.
      {"frametime 1e-30\nseconds 1\n", "S:1: '1e-30' is not a frame time (0.0001 to 10 seconds)"},
      {"frametime 1e30\n", "S:1: '1e30' is not a frame time (0.0001 to 10 seconds)"},
      {"seconds 1e12\n", "S:1: '1e12' seconds are more than one simulated day (at most 86400)"},
      {"frametime 0.0001\nseconds 86400\n",
       "S:2: '86400' seconds at frame time 0.0001 are more than 10000000 frames"},
      {"frames 2147483647\n",
       "S:1: '2147483647' frames are more than a command runs (at most 10000000)"},
      {"set time.scale 1e30\n", "S:1: time.scale takes 0 to 100, got 1e+30"},
      {"set time.scale -1\n", "S:1: time.scale takes 0 to 100, got -1"},
      {"key down NoSuchKey\n",
       "S:1: unknown key 'NoSuchKey' (keys: a-z, 0-9 and other single "
       "characters, f1-f24, keypad 0-9 and keypad enter, escape, space, return, tab, backspace, "
       "delete, insert, home, end, pageup, pagedown, up, down, left, right, left shift, right "
       "shift, left ctrl, right ctrl, left alt, right alt, capslock, shift, ctrl, alt)"},
      {"echo \"open\n", "S:1: unterminated quoted string"},
      {"expect scene = 0\n", "S:1: '=' is not one of == != < <= > >="},
      {"expect scene == zero\n", "S:1: 'zero' is not a value"},
      {"expect store.K < absent\n", "S:1: absent compares only with == or !="},
      {"expect Nobody.active == true\n", "S:1: no object or value 'Nobody'"},
      {"expect Probe.wings == 1\n", "S:1: Probe has no property or component 'wings'"},
      {"expect Probe.Probe.wings == 1\n", "S:1: Probe.Probe has no field 'wings'"},
      {"expect Probe.Probe.controls[5].active == true\n",
       "S:1: Probe.Probe.controls[5] is past the end (2 elements)"},
      {"expect Probe.Probe.controls[-1].active == true\n",
       "S:1: Probe.Probe.controls[-1] is before the start (lists count from 0)"},
      {"expect Car.text == \"x\"\n", "S:1: Car has no component with text"},
      {"expect time.later == 1\n", "S:1: no time value 'later' (now, real or scale)"},
      {"expect world.later == 1\n", "S:1: no world value 'later' (objects, delayed or routines)"},
      {"press Nobody\n", "S:1: no object 'Nobody'"},
      {"press Car\n", "S:1: /Car has no button"},
      {"call Probe Fly\n", "S:1: no operation 'Fly' on Probe"},
      {"call Probe Add \"x\"\n", "S:1: Probe.Add takes an int"},
      {"call Probe Hit 3\n", "S:1: Probe.Hit takes no argument"},
      {"call @Ghost Hit\n", "S:1: no active behaviour of class 'Ghost'"},
      {"set scene 1\n", "S:1: scene cannot be set"},
      {"set Car.position 3\n", "S:1: Car.position does not take 3"},
      {"unset Car.active\n", "S:1: 'unset' takes store.KEY"},
      {"load 7\n", "S:1: no scene with build index '7'"},
      {"key sideways a\n", "S:1: 'key' takes down or up"},
      {"autopilot sideways\n", "S:1: 'autopilot' takes on or off"},
      {"place Car 1 2\n", "S:1: 'place' takes three numbers or 'at OBJECT'"},
  };
  for (const auto& c : cases) {
    const Outcome r = play(c.script);
    EXPECT_EQ(r.status, app::kMalformed) << c.script;
    // Compared whole rather than searched, so a second error or any other text on the error stream
    // fails the case too.
    EXPECT_EQ(r.err, std::string(c.error) + "\n") << c.script;
  }
}

TEST_F(Sessions, ErrorsEchoScriptTextWithControlCharactersEscapedAndCutShort) {
  struct Case {
    // A `std::string`, unlike the plain pointers of the test above, because one script contains a
    // zero byte that would end a C string.
    std::string script;
    std::string error;
  };
  const std::string long_name(5000, 'y');
  // The length 10 keeps the bytes after the zero: four letters, the zero, the escape byte, `[2J`
  // and the line break. A bell is written `\a` because `\x07` followed by `be` would be read as
  // one longer hex number. The long name is cut to its first 80 bytes, then an ellipsis and the
  // full size.
  const Case cases[] = {
      {std::string("jump\0\x1b[2J\n", 10), "S:1: unknown command 'jump\\x00\\x1B[2J'"},
      {"echo \"\abell\"\nexpect Title.text == \"\x01\"\n",
       "S:2: expected Title.text == \"\\x01\", got \"Menu\""},
      {"expect " + long_name + " == 1\n",
       "S:1: no object or value '" + long_name.substr(0, 80) + "\xE2\x80\xA6 (5000 bytes)'"},
  };
  for (const auto& c : cases) {
    const Outcome r = play(c.script);
    // The second script is well formed and merely fails, while the other two are malformed. So the
    // status is only required not to be a pass, and the message is looked for in both streams.
    EXPECT_NE(r.status, app::kPassed) << c.script.substr(0, 40);
    EXPECT_NE((r.out + r.err).find(c.error + "\n"), std::string::npos)
        << "wanted '" << c.error << "' in\n"
        << r.out << r.err;
  }
  const Outcome echoed = play("echo \"\abell\"\n");
  EXPECT_NE(echoed.out.find("\\x07bell\n"), std::string::npos) << echoed.out << echoed.err;
}

TEST_F(Sessions, ABoundedCommandRunsAndAByteOrderMarkIsNoCommand) {
  // The byte order mark is a literal of its own because the `f` of `frametime` would otherwise be
  // taken as another hex digit of `\xBF`. Both limits are used to the full: 86400 seconds at 10
  // per frame are 8640 frames. One more frame at scale 100 adds 10 * 100 seconds, so the clock
  // reads 87400.
  const Outcome r = play(
      "\xEF\xBB\xBF"
      "frametime 10\nseconds 86400\nexpect frame == 8640\nkey down F12\nkey up Escape\n"
      "key down \"Left Shift\"\nkey down .\nkey down \"keypad 5\"\n"
      "set time.scale 100\nframes 1\nexpect time.now == 87400\n"
      "expect world.delayed == 0\nexpect world.routines == 0\nexpect world.objects > 3\n");
  EXPECT_EQ(r.status, app::kPassed) << r.out << r.err;
}

TEST_F(Sessions, TheFirstCommandMayOpenAnotherScene) {
  // A leading `load` replaces the opening of scene 0 instead of following it, hence the check that
  // scene 0 is never reported.
  const Outcome r = play("load 1\nexpect scene == 1\nexpect Selection.active == true\n");
  EXPECT_EQ(r.status, app::kPassed) << r.out << r.err;
  EXPECT_EQ(r.out.find("scene 0 loaded"), std::string::npos);
}

// ---- The program itself ----

Outcome spawn(const std::string& args) {
  ProgramRun r = run_rushline(args);
  return {r.status, std::move(r.out), {}};
}

// Returns the path to put on the command line. Each test passes a file name of its own, since
// tests running at the same time share the temporary directory.
std::string write_session(const std::string& name, const std::string& text) {
  const std::string file = ::testing::TempDir() + name;
  std::ofstream(file) << text;
  return file;
}

TEST(Program, ExitStatusTellsPassedFailedAndMalformed) {
  const std::string store = ::testing::TempDir() + "exit_status.db";
  const std::string common = " --quiet --content " + kPlainContent + " --store " + store;
  struct Case {
    const char* text;
    int status;
  };
  // A new session starts at frame 0, so the second script fails its only expectation, whereas
  // `two` is no number and makes the third malformed.
  const Case cases[] = {
      {"frames 2\nexpect frame == 2\n", 0}, {"expect frame == 1\n", 1}, {"frames two\n", 2}};
  for (const auto& c : cases)
    EXPECT_EQ(spawn("run " + write_session("exit_status.session", c.text) + common).status,
              c.status)
        << c.text;
  EXPECT_EQ(spawn("--help").status, 0);
  // Mistakes on the command line share status 2 with malformed scripts: no session file, an
  // unknown command, an option without its value.
  EXPECT_EQ(spawn("run").status, 2);
  EXPECT_EQ(spawn("fly").status, 2);
  EXPECT_EQ(spawn("run x.session --seed").status, 2);
}

TEST(Program, FilesThatAreNoScriptOrNoSceneGiveLocatedErrors) {
  // No `x.session` is written by this test; the message asserted is about the option's value, not
  // about the file.
  const Outcome frame_time = spawn("run x.session --frame-time 1e-30");
  EXPECT_EQ(frame_time.status, 2);
  EXPECT_NE(frame_time.out.find("--frame-time takes 0.0001 to 10 seconds"), std::string::npos)
      << frame_time.out;

  // A scene file that is a link to itself is reported like any bad file.
  namespace fs = std::filesystem;
  const fs::path content = fs::path(::testing::TempDir()) / "loop_content";
  fs::remove_all(content);
  fs::create_directories(content);
  fs::copy(kPlainContent + "/scenes", content / "scenes");
  // The real file has to go first, because `create_symlink` fails on a path that exists. The
  // link's target is relative and resolves in the link's own directory, so it leads back to
  // itself.
  fs::remove(content / "scenes" / "selection.json");
  fs::create_symlink("selection.json", content / "scenes" / "selection.json");
  const Outcome loop = spawn("validate --content " + content.string());
  EXPECT_EQ(loop.status, 1) << loop.out;
  EXPECT_NE(loop.out.find("selection.json: Too many levels of symbolic links\n"), std::string::npos)
      << loop.out;
  EXPECT_NE(loop.out.find("1 problem\n"), std::string::npos) << loop.out;
}

TEST(Program, TheSameSessionGivesTheSameOutputByteForByte) {
  const std::string file = write_session(
      "same.session", "frames 3\nset store.K 1.5\nset time.scale 0.5\nframes 2\ndump\n");
  std::string outputs[2];
  for (auto& out : outputs) {
    const std::string store = ::testing::TempDir() + "same.db";
    // `K` is kept in this file, so without the removal the second run would start from what the
    // first one stored. A file that is not there yet does no harm, as the result is ignored.
    std::remove(store.c_str());
    out = spawn("run " + file + " --content " + kPlainContent + " --store " + store + " --seed 7")
              .out;
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_NE(outputs[0].find("\"K\": 1.5"), std::string::npos) << outputs[0];
}

// Driving on Bullet is as repeatable: two runs of the truck on level 3's course, the autopilot
// steering and "Gas" held, tell the same positions.
TEST(Program, DrivingTwiceGivesTheSamePositions) {
  // The level is chosen before scene 2 is loaded. With the loop below, the drive lasts 0.5 + 8 *
  // 1.5 = 12.5 simulated seconds and is sampled eight times, so a difference at any of those
  // points shows in the output.
  std::string script =
      "set state.i_CurrentLevel 3\nload 2\nseconds 0.5\n"
      "set Model_Truck.CarController.ai_driver true\ndown Gas\n";
  for (int i = 0; i < 8; ++i)
    script +=
        "seconds 1.5\ndump Model_Truck.position\ndump Model_Truck.CarController.current_speed\n";
  const std::string file = write_session("drive.session", script);
  std::string outputs[2];
  for (auto& out : outputs) {
    const std::string store = ::testing::TempDir() + "drive.db";
    std::remove(store.c_str());
    out = spawn("run " + file + " --quiet --store " + store).out;
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  // Two runs in which the truck never moved would be equal as well. This asks for at least one
  // sampled speed that begins with the digit 3.
  EXPECT_NE(outputs[0].find("current_speed = 3"), std::string::npos) << outputs[0];
}

TEST(Program, VerboseShowsTheDebugLines) {
  const std::string file = write_session("verbose.session", "press Mute\n");
  const std::string store = ::testing::TempDir() + "verbose.db";
  const std::string common =
      " --content " + std::string(RUSHLINE_TESTS_DIR) + "/app/verbose --store " + store;
  const std::string line = "debug: button /Mute has no operation";
  const Outcome verbose = spawn("run " + file + common + " --verbose");
  // Pressing a button that has no operation is no failure; it only leaves a debug line, and only
  // with `--verbose`.
  EXPECT_EQ(verbose.status, 0) << verbose.out;
  EXPECT_NE(verbose.out.find(line), std::string::npos) << verbose.out;
  const Outcome plain = spawn("run " + file + common);
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(plain.out.find("debug:"), std::string::npos) << plain.out;
}

TEST(Program, ValidateAcceptsCleanScenesAndNamesEveryProblem) {
  const Outcome clean = spawn("validate --content " + kPlainContent);
  EXPECT_EQ(clean.status, 0) << clean.out;
  const Outcome bad =
      spawn("validate --content " + std::string(RUSHLINE_TESTS_DIR) + "/app/broken");
  // The two problems lie in different scene files, so finding both shows that the check goes on
  // after the first.
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_NE(bad.out.find("main_menu.json: /Menu: unknown class \"NoSuchScript\""),
            std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("selection.json: missing (scene 1)"), std::string::npos) << bad.out;
}

}  // namespace
