// `rushline validate` on copies of the shipped content, each with one thing removed or renamed:
// the scene contract names the exact problem, file and path.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"

namespace {

namespace fs = std::filesystem;

// One run of the program, its output split into lines so that tests can compare whole lines
// instead of searching one long text.
struct Outcome {
  int status;
  std::vector<std::string> lines;
};

// `extra` is appended to the command line as it stands, so it has to begin with a space, as in "
// --level 4".
Outcome validate(const fs::path& content, const std::string& extra = "") {
  const ProgramRun run = run_rushline("validate --content " + content.string() + extra);
  Outcome r{run.status, {}};
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
  return r;
}

// The lines that tell a problem (not the per-scene headers and the total).
std::vector<std::string> problems(const Outcome& r) {
  std::vector<std::string> out;
  // A problem is recognised by the ".json: " after its file name. Lines about navigation meshes,
  // such as "Level5.nav: missing", have no such part and are dropped here, so tests on those
  // search `lines` themselves.
  for (const auto& line : r.lines)
    if (line.find(".json: ") != std::string::npos && line.find(": ok, ") == std::string::npos &&
        !line.ends_with(" problem") && !line.ends_with(" problems"))
      out.push_back(line);
  return out;
}

// A file that cannot be opened gives an empty string, which `changed_copy` then reports as a text
// that was not found.
std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every occurrence of `from` in the files replaced by `to` (a rename with its references).
struct Change {
  const char* file;  // under scenes/
  // Matched as raw text, not as JSON, so quotes and slashes narrow the match: "\"GamePlay\"" finds
  // only the whole name, and "/GamePlay\"" only paths that end in it.
  const char* from;
  const char* to;
};

// Makes a full copy of the shipped content and edits it there, so the original is never touched.
// The name becomes part of the directory, so two cases with the same name would overwrite each
// other's copy.
fs::path changed_copy(const std::string& name, const std::vector<Change>& changes) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("validate_" + name);
  // A copy left by an earlier run would still hold its changes, and `fs::copy` reports an error
  // for files that already exist.
  fs::remove_all(dir);
  fs::copy(RUSHLINE_CONTENT_DIR, dir, fs::copy_options::recursive);
  for (const Change& c : changes) {
    const fs::path file = dir / "scenes" / c.file;
    std::string text = read(file);
    const std::string from = c.from;
    // Guards the test data: if the content is edited and the text no longer occurs, the case says
    // so itself instead of only failing later on missing problems.
    EXPECT_NE(text.find(from), std::string::npos) << c.file << " has no " << from;
    // The search resumes one character after the last hit, not at the start, because `to` may
    // itself contain `from`. The layout test's replacement begins with the very text it replaces,
    // and a search from the start would find it again without end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, from.size(), c.to);
    std::ofstream(file) << text;
  }
  return dir;
}

// The truck serves every level no other vehicle claims, so a problem of its scripts is told once
// for each of those levels.
const std::vector<int> kTruckLevels = {1, 3, 4, 5, 6, 8, 9, 11, 12};

// Builds lines such as "gameplay/vehicle.json: /PlayerVehicle/Model_Truck: GameWin: level 1: no
// active object named "TimerText"", one for each level and in rising order. The order matters,
// because the results are compared as whole lists.
std::vector<std::string> on_truck_levels(const std::string& script, const std::string& problem) {
  std::vector<std::string> lines;
  for (int level : kTruckLevels)
    lines.push_back(script + ": level " + std::to_string(level) + ": " + problem);
  return lines;
}

// Chains the parts in the order given, so generated truck lines can stand between lines written
// out by hand.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Validate, TheShippedContentIsClean) {
  const Outcome r = validate(RUSHLINE_CONTENT_DIR);
  // Checked besides the list of problems, since a navigation problem would change the status but
  // never pass the filter in `problems`.
  EXPECT_EQ(r.status, 0);
  // Calling `front` on an empty list would be undefined, but gtest evaluates the streamed message
  // only when the check fails, and then there is at least one problem.
  EXPECT_TRUE(problems(r).empty()) << problems(r).front();
}

TEST(Validate, EachBrokenCopyIsToldWithFileObjectClassAndProblem) {
  // `name` labels the directory of the copy and the failure messages; `expected` holds the
  // complete list of problems in the order the program prints them.
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<std::string> expected;
  };
  const std::string kTimerText = "no active object named \"TimerText\"";
  const std::string kGamePlay = "no active object named \"GamePlay\"";
  // Most cases rename an object together with the paths that lead to it, so those still resolve
  // and only the scripts that look it up by name are told. Removing the last level button leaves
  // 14 elements, indices 0 to 13, while the script uses index 14. Renaming `Crashed` to
  // `PauseDialog` does the opposite of a loss: two active objects then answer to one name.
  const Case cases[] = {
      {"timer_text",
       {{"gameplay/hud.json", "TimerText", "TimerLabel"},
        {"gameplay/vehicle.json", "Timer/TimerText", "Timer/TimerLabel"},
        {"gameplay/hazards.json", "Timer/TimerText", "Timer/TimerLabel"},
        {"gameplay/level02.json", "Timer/TimerText", "Timer/TimerLabel"},
        {"gameplay/level13.json", "Timer/TimerText", "Timer/TimerLabel"},
        {"gameplay/losses.json", "Timer/TimerText", "Timer/TimerLabel"}},
       joined(
           {{"gameplay/controller.json: /GamePlay: GameController: no active object named "
             "\"TimerText\"",
             "gameplay/ships.json: /GamePlay: controlshide: no active object named \"TimerText\""},
            on_truck_levels("gameplay/vehicle.json: /PlayerVehicle/Model_Truck: GameWin",
                            kTimerText),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: gameover",
                            kTimerText),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: damager",
                            kTimerText),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: fires", kTimerText),
            {"templates/parking_spot.json: /Level1/Parking/ParkingSpot: checkDistance: level 1: no "
             "active object "
             "named \"TimerText\"",
             "gameplay/losses.json: /PlayerVehicle/Ship: gameover: level 2: " + kTimerText,
             "gameplay/losses.json: /PlayerVehicle/Ship: gameover: level 7: " + kTimerText,
             "gameplay/losses.json: /PlayerVehicle/Ship: gameover: level 10: " + kTimerText,
             "templates/parking_spot.json: /Level5/Parking/Spot1: checkDistance: level 5: no "
             "active object "
             "named \"TimerText\"",
             "templates/parking_spot.json: /Level6/Parking/Spot1: checkDistance: level 6: no "
             "active object "
             "named \"TimerText\"",
             "gameplay/hazards.json: /Level7/Hazards/Model_Trucks_Flatbed: DamageHandler: level 7: "
             "no "
             "active object named \"TimerText\"",
             "templates/parking_spot.json: /Level8/Parking/Spot1: checkDistance: level 8: no "
             "active object "
             "named \"TimerText\"",
             "templates/parking_spot.json: /Level10/Parking/Spot1: checkDistance: level 10: no "
             "active object "
             "named \"TimerText\"",
             "gameplay/hazards.json: /Level10/Hazards/Model_Trucks_Flatbed: DamageHandler: level "
             "10: no "
             "active object named \"TimerText\"",
             "templates/parking_spot.json: /Level11/Parking/ParkingSpot: checkDistance: level 11: "
             "no active object "
             "named \"TimerText\"",
             "gameplay/level13.json: /PlayerVehicle/Motorbike: GameWin: level 13: no active object "
             "named "
             "\"TimerText\"",
             "gameplay/vehicle.json: /PlayerVehicle/JETSKI: GameWin: level 14: no active object "
             "named "
             "\"TimerText\"",
             "gameplay/vehicle.json: /PlayerVehicle/ice cram cycle: GameWin: level 15: no active "
             "object "
             "named \"TimerText\""}})},
      {"gameplay",
       {{"gameplay/controller.json", "\"GamePlay\"", "\"GamePlai\""},
        {"gameplay/hud.json", "/GamePlay\"", "/GamePlai\""},
        {"gameplay/dialogs.json", "/GamePlay\"", "/GamePlai\""},
        {"gameplay/vehicle.json", "/GamePlay\"", "/GamePlai\""},
        {"gameplay/ships.json", "\"GamePlay\"", "\"GamePlai\""},
        {"gameplay/level11.json", "/GamePlay\"", "/GamePlai\""},
        {"gameplay/level12.json", "/GamePlay\"", "/GamePlai\""}},
       joined(
           {{"gameplay/controller.json: /GamePlai: GameController: no active object named "
             "\"GamePlay\"",
             "gameplay/ships.json: /GamePlai: controlshide: no active object named \"GamePlay\""},
            on_truck_levels("gameplay/vehicle.json: /PlayerVehicle/Model_Truck: GameWin",
                            kGamePlay),
            on_truck_levels("gameplay/vehicle.json: /PlayerVehicle/Model_Truck: characterCollider",
                            kGamePlay),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: gameover",
                            kGamePlay),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: damager",
                            kGamePlay),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: gameoverTrigger",
                            kGamePlay),
            on_truck_levels("gameplay/hazards.json: /PlayerVehicle/Model_Truck: fires", kGamePlay),
            {"templates/parking_spot.json: /Level1/Parking/ParkingSpot: checkDistance: level 1: no "
             "active object "
             "named \"GamePlay\"",
             "gameplay/level01.json: /Level1/ApproachTarget: echeckingdistanc: level 1: no "
             "active object named \"GamePlay\"",
             "gameplay/hazards.json: /Level1/Hazards/HurtZone: PlayerHealth: level 1: no active "
             "object named "
             "\"GamePlay\"",
             "gameplay/losses.json: /PlayerVehicle/Ship: gameover: level 2: " + kGamePlay,
             "gameplay/losses.json: /PlayerVehicle/Ship: gameover: level 7: " + kGamePlay,
             "gameplay/losses.json: /PlayerVehicle/Ship: gameover: level 10: " + kGamePlay,
             "templates/parking_spot.json: /Level5/Parking/Spot1: checkDistance: level 5: no "
             "active object "
             "named \"GamePlay\"",
             "templates/parking_spot.json: /Level6/Parking/Spot1: checkDistance: level 6: no "
             "active object "
             "named \"GamePlay\"",
             "gameplay/level06.json: /Level6/ApproachTarget: echeckingdistanc: level 6: no "
             "active object named \"GamePlay\"",
             "gameplay/hazards.json: /Level7/Hazards/passangership1: shiphealth: level 7: no "
             "active object named "
             "\"GamePlay\"",
             "gameplay/hazards.json: /Level7/Hazards/passangership2: shiphealth: level 7: no "
             "active object named "
             "\"GamePlay\"",
             "gameplay/hazards.json: /Level7/Hazards/Model_Trucks_Flatbed: DamageHandler: level 7: "
             "no active object named "
             "\"GamePlay\"",
             "gameplay/hazards.json: /Level8/Hazards/HurtZone: PlayerHealth: level 8: no active "
             "object named "
             "\"GamePlay\"",
             "templates/parking_spot.json: /Level8/Parking/Spot1: checkDistance: level 8: no "
             "active object "
             "named \"GamePlay\"",
             "gameplay/level09.json: /Level9/ApproachTarget: echeckingdistanc: level 9: no "
             "active object named \"GamePlay\"",
             "templates/parking_spot.json: /Level10/Parking/Spot1: checkDistance: level 10: no "
             "active object "
             "named \"GamePlay\"",
             "gameplay/hazards.json: /Level10/Hazards/passangership1: shiphealth: level 10: no "
             "active object named "
             "\"GamePlay\"",
             "gameplay/hazards.json: /Level10/Hazards/passangership2: shiphealth: level 10: no "
             "active object named "
             "\"GamePlay\"",
             "gameplay/hazards.json: /Level10/Hazards/Model_Trucks_Flatbed: DamageHandler: level "
             "10: no active object named "
             "\"GamePlay\"",
             "templates/parking_spot.json: /Level11/Parking/ParkingSpot: checkDistance: level 11: "
             "no active object "
             "named \"GamePlay\"",
             "gameplay/hazards.json: /Level12/Hazards/Creature: attack: level 12: no active object "
             "named "
             "\"GamePlay\"",
             "gameplay/level13.json: /PlayerVehicle/Motorbike: GameWin: level 13: no active object "
             "named "
             "\"GamePlay\"",
             "gameplay/vehicle.json: /PlayerVehicle/JETSKI: GameWin: level 14: no active object "
             "named "
             "\"GamePlay\"",
             "gameplay/vehicle.json: /PlayerVehicle/ice cram cycle: GameWin: level 15: no active "
             "object "
             "named \"GamePlay\""}})},
      {"complete_level_3",
       {{"gameplay/level03.json", "\"CompleteLevel\"", "\"CompleteLvl\""}},
       {"gameplay/vehicle.json: /PlayerVehicle/Model_Truck: GameWin: level 3: no active object "
        "named "
        "\"CompleteLevel\" tagged \"MissionCollider\""}},
      {"button_operation",
       {{"main_menu.json", "\"PlayBtnUp\"", "\"PlayBtnUpp\""}},
       {"main_menu.json: /BtnPlay: no operation PlayBtnUpp on MainMenu"}},
      {"level_buttons",
       {{"selection.json", ", \"/Bg/Levels/Level15Btn\"\n", "\n"}},
       {"selection.json: /LevelSelection: levelselection: levels has 14 elements; the script uses "
        "levels[14]"}},
      {"two_pause_dialogs",
       {{"gameplay/hud.json", "Crashed", "PauseDialog"},
        {"gameplay/controller.json", "Crashed", "PauseDialog"},
        {"gameplay/hazards.json", "Crashed", "PauseDialog"},
        {"gameplay/losses.json", "Crashed", "PauseDialog"}},
       {"gameplay/controller.json: /GamePlay: GameController: 2 active objects named "
        "\"PauseDialog\" (/DrvCanvas/PauseDialog, /Dialogs/PauseDialog): which one is found is "
        "undefined"}},
  };
  for (const Case& c : cases) {
    const Outcome r = validate(changed_copy(c.name, c.changes));
    EXPECT_EQ(r.status, 1) << c.name;
    // Equality of the whole lists also catches an extra line, a repeated one or a changed order.
    EXPECT_EQ(problems(r), c.expected) << c.name;
    // The total ends the output and has to agree with the list: "1 problem" for the single-problem
    // cases, and "52 problems" for the timer, which come from 2 lines, 4 scripts on 9 truck levels
    // and 14 more.
    EXPECT_EQ(r.lines.back(),
              std::to_string(c.expected.size()) + " problem" + (c.expected.size() == 1 ? "" : "s"))
        << c.name;
  }
}

// The layout contract: three controls planted on the main menu, one over the settled play button,
// one cut by the screen's right edge, one with neither label nor icon, are each told with their
// path, the shape and the screen state that shows them.
TEST(Validate, ControlsOverlappingCutOffOrUnlabelledAreToldByPathAndShape) {
  // Opens the list of components and leaves it open, so that each use can add a `Look` and close
  // the list itself. The bare control cannot use it, as it has no `Look` at all.
  const std::string button = R"("components": [{"type": "Renderer"}, {"type": "Button"}, )";
  // Starts with the opening of the children list and ends with a comma, so the panel's existing
  // children follow the three planted ones and the file stays valid JSON.
  const std::string planted =
      R"("children": [
        {"name": "PlantedOverlap", "position": [-3.02, 0.6, 0], )" +
      button + R"({"type": "Look", "fields": {"label": "Over play"}}]},
        {"name": "PlantedEdge", "position": [8.6, 0, 0], )" +
      button + R"({"type": "Look", "fields": {"label": "Cut off"}}]},
        {"name": "PlantedBare", "position": [0, 3.6, 0], "components": [{"type": "Renderer"}, {"type": "Button"}]},)";
  // Has to match the scene file character for character, line break and indentation included.
  // After a reformatting of that file, `changed_copy` reports that the text was not found.
  const std::string links =
      R"("name": "LinksPanel", "components": [{"type": "Look", "fields": {"anchor": "top_left"}}],
      "children": [)";
  // `Change` holds bare pointers, and the second one points into a temporary string. That works
  // only because the copy is made within this same statement, at whose end the temporary is
  // destroyed; a list of changes kept in a variable would be left dangling.
  const Outcome r = validate(
      changed_copy("layout", {{"main_menu.json", links.c_str(),
                               (links.substr(0, links.find("\"children\"")) + planted).c_str()}}));
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> found = problems(r);
  // Each line is searched for by itself, so a control may also be told at other screen shapes. The
  // loop after this one accepts such extra lines as long as they concern a planted control.
  for (const char* line : {
           "main_menu.json: /LinksPanel/PlantedOverlap: layout: overlaps /BtnPlay at 16:9 (menu)",
           "main_menu.json: /LinksPanel/PlantedEdge: layout: leaves the screen at 16:9 (menu)",
           "main_menu.json: /LinksPanel/PlantedBare: layout: shows neither label nor icon (menu)",
       })
    EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;
  // Nothing else is wrong with the copy.
  for (const auto& line : found)
    EXPECT_NE(line.find("/LinksPanel/Planted"), std::string::npos) << line;
}

TEST(Validate, OneLevelIsCheckedAloneWithItsNumberOnEachLine) {
  const fs::path broken = changed_copy(
      "level_option", {{"gameplay/level03.json", "\"CompleteLevel\"", "\"CompleteLvl\""}});
  // The same broken copy passes for level 4, because the missing object matters to level 3 alone.
  // A check that ignored the option would return 1 here.
  EXPECT_EQ(validate(broken, " --level 4").status, 0);
  const Outcome three = validate(broken, " --level 3");
  EXPECT_EQ(three.status, 1);
  // Even when one level is checked alone, the line has the same form as in a full run, with "level
  // 3" in it.
  EXPECT_EQ(problems(three),
            std::vector<std::string>{
                "gameplay/vehicle.json: /PlayerVehicle/Model_Truck: GameWin: level 3: no active "
                "object named \"CompleteLevel\" tagged \"MissionCollider\""});
}

// A level's baked navigation mesh that no longer matches it (a wall moved) or is lost is told
// with the remedy, and `rushline bake-nav` makes the copy clean again.
TEST(Validate, ABakedNavigationMeshThatNoLongerMatchesItsLevelIsTold) {
  struct Case {
    const char* name;
    std::vector<Change> changes;
    // Null when the mesh stays in place and only the level changes, so the two cases cover an
    // outdated mesh and a missing one.
    const char* lost;  // under nav/
    const char* expected;
  };
  // The first case moves one position from 81.9 to 80.9 along its last axis and leaves the mesh as
  // it was, which is enough to make it stale. The second changes no scene and removes only the
  // mesh of level 5.
  const Case cases[] = {
      {"nav_wall_moved",
       {{"gameplay/level04.json", "[-5.57, -10.38, 81.9]", "[-5.57, -10.38, 80.9]"}},
       nullptr,
       "Level4.nav: stale (baked from other colliders or settings) (remake it with `rushline "
       "bake-nav`)"},
      {"nav_lost", {}, "Level5.nav", "Level5.nav: missing (remake it with `rushline bake-nav`)"},
  };
  for (const Case& c : cases) {
    const fs::path copy = changed_copy(c.name, c.changes);
    if (c.lost) fs::remove(copy / "nav" / c.lost);
    const Outcome told = validate(copy);
    EXPECT_EQ(told.status, 1) << c.name;
    // These lines are looked up in the full output because `problems` keeps only lines with
    // ".json: ". The heading has its own count, so a second outdated mesh would fail the test.
    EXPECT_NE(std::find(told.lines.begin(), told.lines.end(), "navigation: 1 problem"),
              told.lines.end())
        << c.name;
    EXPECT_NE(std::find(told.lines.begin(), told.lines.end(), c.expected), told.lines.end())
        << c.name;
    // Bakes inside the copy, as `--content` points there, so the shipped meshes stay untouched.
    // The validation after it has to come second: it shows that the remedy named in the message
    // really clears the problem.
    EXPECT_EQ(run_rushline("bake-nav --content " + copy.string()).status, 0) << c.name;
    EXPECT_EQ(validate(copy).status, 0) << c.name;
  }
}

}  // namespace
