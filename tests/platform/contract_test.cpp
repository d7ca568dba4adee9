// The scene contract on small scenes: where a script runs, which objects it sees active, and how
// a problem on some levels only is told.

#include "platform/contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/behaviour.h"

using namespace platform;

namespace {

// Switches level roots "Stage1" to "Stage3", as a level controller does.
class StageSwitch : public Behaviour {
 public:
  // Both references are filled from the scene text in check(), where they are written as paths.
  ObjRef body;
  std::vector<ObjRef> lamps;
  static void reflect(TypeBuilder<StageSwitch>& t) {
    t.RL_FIELD(body).RL_FIELD(lamps);
    // Declares three level roots and then each need in turn. The messages expected below name the
    // script, the level where it matters, and the need that was not met.
    t.switches_levels("Stage", 3)
        .needs_name("Clock", {.component = "Text"})
        .needs_name("Stage3", {.at_start = true})
        .compares_name("Goal", {.tag = "Finish", .from_level = 2})
        .compares_tag("Hazard")
        .needs_ref(RL_MEMBER_(body), {.component = "RigidBody"})
        .needs_list(RL_MEMBER_(lamps), 2);
  }
};
RUSHLINE_REGISTER(StageSwitch)

// Needs a name only where it runs.
class StageProp : public Behaviour {
 public:
  static void reflect(TypeBuilder<StageProp>& t) { t.needs_name("Prop"); }
};
RUSHLINE_REGISTER(StageProp)

std::vector<std::string> check(const std::string& more, int level = 0) {
  const std::string text = R"({"objects": [
    {"name": "Game", "components": [{"type": "StageSwitch", "fields": {"body": "/Lamp", "lamps": ["/Lamp", null]}}]},
    {"name": "Lamp", "components": [{"type": "Renderer"}]},
    {"name": "Stage1"}, {"name": "Stage2"}, {"name": "Stage3"},)" +
                           more + "]}";
  SceneOrigins origins;
  World scratch;
  const auto loaded = load_scene_text(scratch, text, "t.json");
  EXPECT_TRUE(loaded.ok()) << loaded.errors.front().text();
  std::vector<Object*> objects = scratch.roots();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    for (std::size_t k = 0; k < objects[i]->child_count(); ++k)
      objects.push_back(objects[i]->child(k));
    for (const auto& c : objects[i]->components()) origins.emplace(c.get(), "t.json");
  }
  std::vector<std::string> out;
  for (const auto& p : check_contract(scratch, origins, level)) out.push_back(p.text());
  return out;
}

// Supplies the tagged objects that the script compares against, so that a test can add just the
// part it is about.
const std::string kRest = R"(
    {"name": "Hazard", "tag": "Hazard"},
    {"name": "Stage2", "children": [{"name": "Goal", "tag": "Finish"}]})";

}  // namespace

TEST(Contract, EveryLevelIsCheckedWithOnlyItsRootActive) {
  // The clock only under the second stage: missing on the others, and said where it is.
  const auto problems = check(kRest + R"(, {"name": "Stage2", "children": [
      {"name": "Clock", "components": [{"type": "Text"}]}]})");
  const std::vector<std::string> expected = {
      "t.json: /Game: StageSwitch: level 1: no active object named \"Clock\" (/Stage2/Clock is "
      "inactive)",
      "t.json: /Game: StageSwitch: level 3: no active object named \"Clock\" (/Stage2/Clock is "
      "inactive)",
      "t.json: /Game: StageSwitch: body (/Lamp) has no RigidBody",
      "t.json: /Game: StageSwitch: lamps[1] is not set",
  };
  EXPECT_EQ(problems, expected);
  // "Stage3" is looked up as the scene starts, when every root is still active: no problem.
}

TEST(Contract, TagsClassesLevelsAndDuplicatesAreTold) {
  const std::string clocks =
      R"(, {"name": "Clock"}, {"name": "Hud", "children": [{"name": "Clock"}]})";
  const auto problems =
      check(R"({"name": "Stage3", "children": [{"name": "Goal", "tag": "Start"}]})" + clocks, 2);
  const std::vector<std::string> expected = {
      "t.json: /Game: StageSwitch: level 2: 2 active objects named \"Clock\" (/Clock, /Hud/Clock): "
      "which one is found is undefined",
      "t.json: /Game: StageSwitch: level 2: no active object named \"Goal\" tagged \"Finish\"",
      "t.json: /Game: StageSwitch: level 2: no active object tagged \"Hazard\"",
      "t.json: /Game: StageSwitch: level 2: body (/Lamp) has no RigidBody",
      "t.json: /Game: StageSwitch: level 2: lamps[1] is not set",
  };
  EXPECT_EQ(problems, expected);
}

TEST(Contract, AScriptIsHeldToItsNeedsOnlyWhereItRuns) {
  const std::string base = kRest + R"(, {"name": "Clock", "components": [{"type": "Text"}]},
      {"name": "Stage1", "children": [{"name": "Crate", "components": [{"type": "StageProp"}]}]})";
  const auto problems = check(base);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[2],
            "t.json: /Stage1/Crate: StageProp: level 1: no active object named \"Prop\"");
  EXPECT_EQ(check(base, 3).size(), 2u) << "on level 3 the crate's script does not run";
}

namespace {

// Marks one of several rides with the levels it serves, as the player's vehicles are marked.
class RideVariant : public Behaviour {
 public:
  std::vector<int> levels;
  static void reflect(TypeBuilder<RideVariant>& t) {
    t.RL_FIELD(levels);
    t.varies_by_level(RL_MEMBER_(levels));
  }
};
RUSHLINE_REGISTER(RideVariant)

class DockProp : public Behaviour {
 public:
  static void reflect(TypeBuilder<DockProp>& t) { t.needs_name("Dock"); }
};
RUSHLINE_REGISTER(DockProp)

}  // namespace

TEST(Contract, ALevelVariantIsCheckedOnlyOnTheLevelsItServes) {
  // The car serves every level the boat does not claim (the cart, a second vehicle naming no
  // level, never plays); the boat is stored inactive and still checked on its level, where the
  // selector would switch it on.
  const std::string rides = kRest + R"(, {"name": "Clock", "components": [{"type": "Text"}]},
      {"name": "Ride", "children": [
        {"name": "Car", "components": [{"type": "RideVariant", "fields": {"levels": []}}, {"type": "StageProp"}]},
        {"name": "Boat", "active": false,
         "components": [{"type": "RideVariant", "fields": {"levels": [2]}}, {"type": "DockProp"}]},
        {"name": "Cart", "components": [{"type": "RideVariant", "fields": {"levels": []}}, {"type": "DockProp"}]}]})";
  const std::vector<std::string> expected = {
      "t.json: /Game: StageSwitch: body (/Lamp) has no RigidBody",
      "t.json: /Game: StageSwitch: lamps[1] is not set",
      "t.json: /Ride/Car: StageProp: level 1: no active object named \"Prop\"",
      "t.json: /Ride/Car: StageProp: level 3: no active object named \"Prop\"",
      "t.json: /Ride/Boat: DockProp: level 2: no active object named \"Dock\"",
  };
  EXPECT_EQ(check(rides), expected);
}

TEST(Contract, ClipEventsAreCheckedOnEveryObjectShownOrNot) {
  // A hidden page whose entrance calls a switch: one event the switch takes, one it lacks. Told
  // once, as it holds on every level.
  const std::string page = kRest + R"(, {"name": "Clock", "components": [{"type": "Text"}]},
      {"name": "Page", "active": false, "components": [{"type": "Animation", "fields": {
        "event_clips": ["In", "In"], "event_times": [0.6, 0.8], "event_targets": ["/Switch", "/Switch"],
        "event_operations": ["click", "wave"]}}]},
      {"name": "Switch", "components": [{"type": "Button"}]})";
  const std::vector<std::string> expected = {
      "t.json: /Game: StageSwitch: body (/Lamp) has no RigidBody",
      "t.json: /Game: StageSwitch: lamps[1] is not set",
      "t.json: /Page: Animation: event 1: no operation wave on Button",
  };
  EXPECT_EQ(check(page), expected);
}

TEST(Contract, TriggerEventsAreCheckedAsClipEventsAre) {
  // A finish whose entry sends one operation the switch takes and one it lacks.
  const std::string finish = kRest + R"(, {"name": "Clock", "components": [{"type": "Text"}]},
      {"name": "Finish", "components": [{"type": "TriggerEvents", "fields": {
        "event_tags": ["Player", ""], "event_targets": ["/Switch", "/Switch"],
        "event_operations": ["click", "wave"]}}]},
      {"name": "Switch", "components": [{"type": "Button"}]})";
  const std::vector<std::string> expected = {
      "t.json: /Game: StageSwitch: body (/Lamp) has no RigidBody",
      "t.json: /Game: StageSwitch: lamps[1] is not set",
      "t.json: /Finish: TriggerEvents: trigger event 1: no operation wave on Button",
  };
  EXPECT_EQ(check(finish), expected);
}

namespace {

// Holds a gate it switches on in play, as a checkpoint holds the finish it opens.
class GateOpener : public Behaviour {
 public:
  ObjRef gate;
  static void reflect(TypeBuilder<GateOpener>& t) { t.RL_FIELD(gate); }
};
RUSHLINE_REGISTER(GateOpener)

}  // namespace

TEST(Contract, AComparedObjectStoredInactiveIsMetOnlyWhileAScriptHoldsIt) {
  const std::string goal_stored_off = R"(
      {"name": "Hazard", "tag": "Hazard"}, {"name": "Clock", "components": [{"type": "Text"}]},
      {"name": "Stage2", "children": [{"name": "Goal", "tag": "Finish", "active": false}]})";
  const std::string opener =
      R"(, {"name": "Checkpoint", "components": [{"type": "GateOpener", "fields": {"gate": "/Stage2/Goal"}}]})";
  const std::string goal_missing =
      "t.json: /Game: StageSwitch: level 2: no active object named \"Goal\" tagged \"Finish\"";
  const auto told = [&](const std::vector<std::string>& problems) {
    return std::find(problems.begin(), problems.end(), goal_missing) != problems.end();
  };
  EXPECT_TRUE(told(check(goal_stored_off, 2))) << "nothing can switch the goal on";
  EXPECT_FALSE(told(check(goal_stored_off + opener, 2)));
}
