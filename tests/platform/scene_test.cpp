/*
 * Checks how JSON scene text and files become a tree of objects in a World, and how the Scenes
 * service switches between numbered scenes. Loader tests pass inline text to load_scene_text, or a
 * folder written by write_files to load_scene_file, then look objects up by name or path and
 * compare their fields. SceneProbe is the script that receives values and records what awake saw.
 * Refused input is judged by its error text. The scene manager tests share a fixture with three
 * scenes, where open acts at once while load and load_async wait for step to run frames.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/ui.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A script with a field of every kind; awake records what the fields held by then.
class SceneProbe : public Behaviour {
 public:
  // The first test loads other values than these defaults, so a flag, count or label the loader
  // skipped shows up as false, 0 or empty.
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec3 offset;
  Color tint;
  ObjRef plane;
  std::vector<ObjRef> controls;
  std::vector<int> steps;
  // Starts at -1 so that three outcomes can be told apart: -1 means awake never ran, 0 means it
  // ran before speed was loaded, and 3 is the value the first scene gives.
  float speed_at_awake = -1;
  std::size_t controls_at_awake = 0;

  // Takes copies while the scene loads, since a look at speed afterwards could not show whether it
  // was set before or after awake.
  void awake() override {
    speed_at_awake = speed;
    controls_at_awake = controls.size();
  }
  // Takes no argument, so the error table can bind a Button to it with "3" and expect a refusal.
  void Hit() {}
  // Leaves a trace a test can read: a click carrying "4" takes count from 0 to 4.
  void Add(int n) { count += n; }
  // The names listed here are the ones scene text uses for this class. speed_at_awake and
  // controls_at_awake are not listed, so they hold what awake wrote and not what a scene gave.
  static void reflect(TypeBuilder<SceneProbe>& t) {
    t.RL_OP(Hit).RL_OP(Add);
    t.RL_FIELD(flag)
        .RL_FIELD(count)
        .RL_FIELD(speed)
        .RL_FIELD(label)
        .RL_FIELD(offset)
        .RL_FIELD(tint)
        .RL_FIELD(plane)
        .RL_FIELD(controls)
        .RL_FIELD(steps);
  }
};
// Scene text picks the class by its name in "type", so the class has to be registered; a name
// without a registered class, like "Nope" below, is an error.
RUSHLINE_REGISTER(SceneProbe)

fs::path write_files(const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  // The name must belong to one test alone, because the folder that bears it is deleted next: two
  // tests sharing a name and running side by side would remove each other's files.
  const fs::path dir = fs::path(::testing::TempDir()) / ("scene_test_" + name);
  // Files left by an earlier run would otherwise still be there, and a test that expects "no such
  // file" could find one. A second call with the same name therefore replaces the whole folder and
  // adds nothing to it.
  fs::remove_all(dir);
  for (const auto& [path, text] : files) {
    // An ofstream does not create folders, so "parts/a.json" needs "parts" made first. For a plain
    // file name the parent is the test folder itself.
    fs::create_directories((dir / path).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a loader reads it.
    std::ofstream(dir / path) << text;
  }
  return dir;
}

// GamePlay refers to /Player/Body and /HUD/Gas, which both come later in the text, so the loader
// can't resolve a path at the moment it reads the field; it needs the whole tree first.
TEST(SceneFile, BuildsObjectsComponentsFieldsAndForwardReferences) {
  World world;
  const auto result = load_scene_text(world, R"({
    "objects": [
      { "name": "GamePlay", "tag": "Player", "position": [1, 2, 3], "euler": [0, 90, 0],
        "scale": [2, 2, 2],
        "components": [ { "type": "SceneProbe", "fields": {
            "flag": true, "count": 4, "speed": 3, "label": "go", "offset": [0, 1, 0],
            "tint": [1, 0, 0, 0.5], "plane": "/Player/Body", "controls": ["/HUD/Gas", null],
            "steps": [1, 2, 3] } } ] },
      { "name": "HUD", "active": false, "children": [
          { "name": "Gas", "components": [ { "type": "Button", "enabled": false } ] } ] },
      { "name": "Player", "children": [ { "name": "Body", "components": [
          { "type": "Animator", "fields": { "parameters": ["Runing=true", "Open=false"] } } ] } ] }
    ] })",
                                      "inline.json");
  // The message is built only when the check fails, so front() isn't called on the empty error
  // list of a good load.
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  // Children count as well as roots: GamePlay, HUD, Gas, Player and Body make 5.
  EXPECT_EQ(result.objects, 5u);
  Object* gameplay = world.find("GamePlay");
  ASSERT_TRUE(gameplay);
  EXPECT_EQ(gameplay->tag(), "Player");
  EXPECT_EQ(gameplay->transform().position(), (Vec3{1, 2, 3}));
  // Compared within 0.001 instead of exactly, as an angle may come back from a rotation with a
  // rounding error.
  EXPECT_NEAR(gameplay->transform().local_euler_angles().y, 90, 1e-3);
  EXPECT_EQ(gameplay->transform().local_scale(), (Vec3{2, 2, 2}));
  auto* probe = gameplay->get<SceneProbe>();
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->count, 4);
  EXPECT_EQ(probe->label, "go");
  EXPECT_EQ(probe->tint, (Color{1, 0, 0, 0.5f}));
  // The path in the text became a reference to the very object that find_path returns, not to a
  // copy of it.
  EXPECT_EQ(probe->plane.get(), world.find_path("/Player/Body"));
  // Stops the test if the size is wrong, because the next checks index entries 0 and 1.
  ASSERT_EQ(probe->controls.size(), 2u);
  EXPECT_EQ(probe->controls[0].get(), world.find_path("/HUD/Gas"));
  // A null in the list keeps its place as an empty reference. Were it dropped, the size would be 1
  // and later entries would move down.
  EXPECT_FALSE(probe->controls[1]);
  EXPECT_EQ(probe->steps, (std::vector<int>{1, 2, 3}));
  // Awake ran once every field, references included, was in place.
  EXPECT_EQ(probe->speed_at_awake, 3);
  // Counts the null entry too, so the list had its full length of 2 by the time awake ran.
  EXPECT_EQ(probe->controls_at_awake, 2u);
  // HUD is loaded inactive and Gas lies beneath it, so both are looked up with find_any and not
  // with find. The object's active flag and the component's enabled flag are separate: HUD gives
  // the first, the Button on Gas the second.
  EXPECT_FALSE(world.find_any("HUD")->active_self());
  EXPECT_FALSE(world.find_any("Gas")->get<Button>()->enabled());
  // A list given through accessors (an animator's boolean parameters) loads like a list field.
  const auto* animator = world.find_path("/Player/Body")->get<Animator>();
  // The scene gives the animator its parameters as "name=value" strings, so "Runing=true" has to
  // arrive as a parameter called Runing that is true. The spelling must match in both places.
  ASSERT_TRUE(animator);
  EXPECT_TRUE(animator->get_bool("Runing"));
  EXPECT_FALSE(animator->get_bool("Open"));
}

// Three files write /Level3 and one object comes out. Values a later file doesn't mention stay as
// the earlier one set them, components add up, and children of the same name merge in turn.
TEST(SceneFile, IncludedFilesLoadFirstAndMergeByPath) {
  // Include paths count from the file that holds them: "../common.json" inside parts/b.json means
  // the common.json next to top.json.
  const fs::path dir = write_files(
      "merge",
      {
          {"top.json", R"({ "include": ["parts/a.json", "parts/b.json"],
          "objects": [ { "name": "Level3", "active": false } ] })"},
          // An editor's byte-order mark at the start of a file is no part of its JSON.
          {"parts/a.json",
           "\xEF\xBB\xBF"
           R"({ "objects": [ { "name": "Level3", "position": [5, 0, 0],
          "components": [ { "type": "Text", "fields": { "text": "a" } } ],
          "children": [ { "name": "Gate" } ] } ] })"},
          {"parts/b.json", R"({ "include": ["../common.json"], "objects": [ { "name": "Level3",
          "components": [ { "type": "Renderer" } ],
          "children": [ { "name": "Gate", "components": [ { "type": "Button",
              "fields": { "target": "/Shared" } } ] } ] } ] })"},
          {"common.json", R"({ "objects": [ { "name": "Shared" } ] })"},
      });
  World world;
  const auto result = load_scene_file(world, dir / "top.json");
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  // Level3 and Shared are the two roots. If files did not merge by path, Level3 would be here
  // three times.
  ASSERT_EQ(world.roots().size(), 2u);
  Object* level = world.find_path("/Level3");
  // The inactive flag comes from top.json, which is applied after its includes, while the position
  // below still comes from parts/a.json because top.json gives none.
  EXPECT_FALSE(level->active_self());
  EXPECT_EQ(level->transform().position(), (Vec3{5, 0, 0}));
  // Text comes from parts/a.json and Renderer from parts/b.json; the second file's list adds to
  // the first and doesn't replace it.
  EXPECT_EQ(level->components().size(), 2u);
  // Both parts name a child Gate, and that must give one child. The assert also guards the
  // child(0) below.
  ASSERT_EQ(level->child_count(), 1u);
  // The Button is added by parts/b.json to the Gate that parts/a.json began, and its target lives
  // in a fourth file that parts/b.json includes.
  EXPECT_EQ(level->child(0)->get<Button>()->target.get(), world.find_path("/Shared"));
}

// Each case holds one fault and must yield exactly one error, written as file, object path and
// reason. The name "t.json" is just a label given to load_scene_text; the text has no folder on
// disk, which is why includes and template files are refused here.
TEST(SceneFile, EveryErrorNamesFileObjectAndReasonAndRefusesTheFile) {
  struct Case {
    const char* text;
    // The whole text is compared, so a change of wording in the loader has to be made here too. An
    // object without a name has no path to show, so that error goes straight from the file to the
    // reason.
    const char* error;
  };
  // Values are not bent to fit: 2.5 is refused for an int, and "Body" is no object path without
  // its leading slash. A Button without a target looks for the operation on its own object, hence
  // "no operation Hit on Button". In the cycle case G holds B, which is an instance of G, so
  // unfolding it would never end. For list entries both -1 and 5000 fall outside the allowed 0 to
  // 1023.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "t.json: /A: unknown class \"Nope\""},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Text", "fields": {"size": 3}}]}]}]})",
       "t.json: /A/B: unknown field Text.size"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"count": 2.5}}]}]})",
       "t.json: /A: wrong type for SceneProbe.count: expected int"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"steps": [1, "2"]}}]}]})",
       "t.json: /A: wrong type for SceneProbe.steps: expected a list of int"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"plane": "Body"}}]}]})",
       "t.json: /A: wrong type for SceneProbe.plane: expected an object path (\"/Root/Child\") or "
       "null"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"controls": ["/A", "/B"]}}]}]})",
       "t.json: /A: dangling reference SceneProbe.controls -> \"/B\""},
      {R"({"objects": [{"name": "A", "euler": [0, 0]}]})",
       "t.json: /A: \"euler\" must be [x, y, z]"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "keep": true}]}]})",
       "t.json: /A/B: \"keep\" applies to root objects only"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "t.json: /A: unknown key \"colour\""},
      {R"({"objects": [{"name": "A", "tag": "x", "tag": "y"}]})",
       "t.json: /A: key \"tag\" given twice"},
      {R"({"objects": [{"name": ""}]})", "t.json: an object needs a non-empty \"name\""},
      {R"({"include": ["x.json"]})",
       "t.json: include \"x.json\": includes need a scene file on disk"},
      {R"({"about": 3, "objects": []})", "t.json: \"about\" must be a string"},
      // Buttons are bound to operations their receiver has, with the argument they take.
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}]},
          {"name": "B", "components": [{"type": "Button", "fields": {"target": "/A", "operation": "Hitt"}}]}]})",
       "t.json: /B: no operation Hitt on SceneProbe"},
      {R"({"objects": [{"name": "B", "components": [{"type": "Button", "fields": {"operation": "Hit"}}]}]})",
       "t.json: /B: no operation Hit on Button"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}]},
          {"name": "B", "components": [{"type": "Button", "fields": {"target": "/A", "operation": "Add"}}]}]})",
       "t.json: /B: operation Add needs an int argument"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}]},
          {"name": "B", "components": [{"type": "Button", "fields": {"target": "/A", "operation": "Hit", "argument": "3"}}]}]})",
       "t.json: /B: operation Hit takes no argument"},
      {R"({"objects": [{"name": "A", "instance": "templates/a.json"}]})",
       "t.json: /A: instance \"templates/a.json\": template files need a scene file on disk"},
      {R"({"objects": [{"name": "A", "instance": "/Gate"}, {"name": "Gate"}]})",
       "t.json: /A: instance \"/Gate\": template objects live under \"/Templates\""},
      {R"({"objects": [{"name": "A", "instance": "/Templates/Gate"}]})",
       "t.json: /A: instance \"/Templates/Gate\": no such template object"},
      {R"({"objects": [{"name": "Templates", "children": [{"name": "G", "children": [{"name": "B", "instance": "/Templates/G"}]}]}]})",
       "t.json: /Templates/G/B: instance cycle through \"/Templates/G\""},
      {R"({"objects": [{"name": "A", "override": {"Nope": {}}}]})",
       "t.json: /A: unknown class \"Nope\""},
      {R"({"objects": [{"name": "A", "override": {"Text": {"fields": {"text": "x"}}}}]})",
       "t.json: /A: override of Text: the object has no Text component"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Text"}, {"type": "Text"}], "override": {"Text": {"fields": {"text": "x"}}}}]})",
       "t.json: /A: override of Text: the object has 2 Text components"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Text"}], "override": {"Text": {"fields": {"size": 1}}}}]})",
       "t.json: /A: unknown field Text.size"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}], "override": {"SceneProbe": {"fields": {"count[1]": 1}}}}]})",
       "t.json: /A: field SceneProbe.count is not a list"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}], "override": {"SceneProbe": {"fields": {"steps[-1]": 1}}}}]})",
       "t.json: /A: bad list entry SceneProbe.steps[-1]: expected NAME[N], N below 1024"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}], "override": {"SceneProbe": {"fields": {"steps[5000]": 1}}}}]})",
       "t.json: /A: bad list entry SceneProbe.steps[5000]: expected NAME[N], N below 1024"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}], "override": {"SceneProbe": {"fields": {"controls[0]": 1}}}}]})",
       "t.json: /A: wrong type for SceneProbe.controls[0]: expected an object path "
       "(\"/Root/Child\") or null"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe"}], "override": {"SceneProbe": {"fields": {"steps[0]": 1, "steps[0]": 2}}}}]})",
       "t.json: /A: override of SceneProbe.steps[0] given twice"},
  };
  // A new World for each case keeps objects of one case from counting in the next.
  for (const auto& c : cases) {
    World world;
    const auto result = load_scene_text(world, c.text, "t.json");
    // One fault must not set off follow-up errors. The assert ends the whole test at the first
    // case with another count, since front() below needs an entry; a wrong text or object count
    // lets the remaining cases run.
    ASSERT_EQ(result.errors.size(), 1u) << c.text;
    EXPECT_EQ(result.errors.front().text(), c.error);
    // This must hold even where good objects precede the fault: with the missing "/B", object A
    // itself is well formed, and still nothing of it may remain.
    EXPECT_EQ(world.object_count(), 0u) << "a refused file leaves nothing behind: " << c.text;
  }
  World world;
  // The text breaks off inside the list. Only the start of the reason is compared, which leaves
  // the detail after "bad JSON" free to change.
  const auto bad_json = load_scene_text(world, "{\"objects\": [", "t.json");
  ASSERT_FALSE(bad_json.ok());
  EXPECT_TRUE(bad_json.errors.front().reason.starts_with("bad JSON"))
      << bad_json.errors.front().reason;
}

// The argument is written as a string even though Add takes an int. Loading accepts "4" as fitting
// the operation, and the click then calls Add(4) on the SceneProbe of /A, the object named by the
// target.
TEST(SceneFile, AButtonBoundToAnOperationOfItsTargetLoadsAndClicksThrough) {
  World world;
  const auto result = load_scene_text(world, R"({"objects": [
      {"name": "A", "components": [{"type": "SceneProbe"}]},
      {"name": "B", "components": [{"type": "Button", "fields": {"target": "/A", "operation": "Add", "argument": "4"}}]}]})",
                                      "t.json");
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  world.find("B")->get<Button>()->click();
  EXPECT_EQ(world.find("A")->get<SceneProbe>()->count, 4);
}

// An error names the file whose include is at fault, by its path within the scene folder, and
// repeats the include as it was written.
TEST(SceneFile, IncludeCyclesMissingFilesAndEscapesAreRefused) {
  const fs::path dir =
      write_files("includes", {
                                  {"cycle.json", R"({ "include": ["parts/back.json"] })"},
                                  {"parts/back.json", R"({ "include": ["../cycle.json"] })"},
                                  {"missing.json", R"({ "include": ["parts/none.json"] })"},
                                  {"escape.json", R"({ "include": ["../../secret.json"] })"},
                              });
  struct Case {
    const char* file;
    const char* error;
  };
  // In the first case cycle.json includes parts/back.json, which includes cycle.json again, so the
  // error sits in the file that closes the loop. No secret.json is written here, yet the third
  // error speaks of leaving the folder and not of a missing file: the folder is checked first.
  const Case cases[] = {
      {"cycle.json", "parts/back.json: include cycle through \"cycle.json\""},
      {"missing.json", "missing.json: include \"parts/none.json\": no such file"},
      {"escape.json", "escape.json: include \"../../secret.json\" leaves the scene folder"},
  };
  for (const auto& c : cases) {
    World world;
    const auto result = load_scene_file(world, dir / c.file);
    ASSERT_EQ(result.errors.size(), 1u) << c.file;
    EXPECT_EQ(result.errors.front().text(), c.error);
  }
}

// ---- Instances and overrides ----

TEST(SceneFile, InstancesOfATemplateFileTakeOverridesTransformsAndAddedChildren) {
  // Templates are nested here: top.json uses button.json twice, and button.json uses label.json,
  // named relative to its own templates folder. Each level may override what the level below it
  // set.
  const fs::path dir = write_files(
      "instances", {
                       {"top.json", R"({ "objects": [
          { "name": "Menu", "components": [ { "type": "SceneProbe" } ] },
          { "name": "Buttons", "children": [
              { "instance": "templates/button.json", "name": "Open" },
              { "instance": "templates/button.json", "name": "Locked", "active": false,
                "position": [0, 2, 0], "tag": "Locked",
                "override": { "Button": { "enabled": false, "fields": { "argument": "7" } } },
                "components": [ { "type": "Text", "fields": { "text": "extra" } } ],
                "children": [ { "name": "Label", "override": { "Text": { "fields": { "text": "7" } } } },
                              { "name": "Lock" } ] } ] } ] })"},
                       {"templates/button.json", R"({ "about": "A menu button.", "objects": [
          { "name": "Button", "position": [1, 0, 0], "euler": [0, 90, 0],
            "components": [ { "type": "Button", "fields": { "target": "/Menu", "operation": "Add",
                                                          "argument": "1" } } ],
            "children": [ { "instance": "label.json", "name": "Label",
                            "override": { "Text": { "fields": { "text": "1" } } } } ] } ] })"},
                       {"templates/label.json", R"({ "objects": [ { "name": "Label",
          "components": [ { "type": "Text", "fields": { "text": "0" } } ] } ] })"},
                   });
  World world;
  const auto result = load_scene_file(world, dir / "top.json");
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  // Menu, Buttons, Open and its Label, Locked and its Label, and Lock make 7. The objects in the
  // template files are counted only through their instances.
  EXPECT_EQ(result.objects, 7u);
  Object* open = world.find_path("/Buttons/Open");
  Object* locked = world.find_path("/Buttons/Locked");
  // Both pointers are used without further checks from here on.
  ASSERT_TRUE(open && locked);
  // The template's values where the instance gives none.
  EXPECT_EQ(open->transform().local_position(), (Vec3{1, 0, 0}));
  EXPECT_NEAR(open->transform().local_euler_angles().y, 90, 1e-3);
  EXPECT_EQ(open->get<Button>()->argument, "1");
  EXPECT_TRUE(open->get<Button>()->enabled());
  // The template writes "/Menu" though it holds no such object; the path is looked up in the scene
  // that uses the template.
  EXPECT_EQ(open->get<Button>()->target.get(), world.find_path("/Menu"));
  // label.json says "0", button.json overrides it with "1", and Open adds nothing of its own, so
  // "1" remains.
  EXPECT_EQ(world.find_path("/Buttons/Open/Label")->get<Text>()->text, "1");
  // The instance's own values win, over its template's overrides too; its components and
  // children come after the template's.
  EXPECT_FALSE(locked->active_self());
  EXPECT_EQ(locked->tag(), "Locked");
  EXPECT_EQ(locked->transform().local_position(), (Vec3{0, 2, 0}));
  // Locked gives a position and no angles. The parts of a transform are taken one by one, so the
  // template's 90 degrees survive.
  EXPECT_NEAR(locked->transform().local_euler_angles().y, 90, 1e-3);
  EXPECT_EQ(locked->get<Button>()->argument, "7");
  // The override names just the argument, so the other fields of the same Button stay as the
  // template set them.
  EXPECT_EQ(locked->get<Button>()->operation, "Add");
  EXPECT_FALSE(locked->get<Button>()->enabled());
  // This Text sits on Locked itself, added beside the template's Button; the Text of its Label is
  // another component.
  EXPECT_EQ(locked->get<Text>()->text, "extra");
  // Label carries the name of a child the template already has and so merges with it; Lock is new.
  // The sum is 2 and not 3.
  ASSERT_EQ(locked->child_count(), 2u);
  // The outermost override wins: "0" from label.json, "1" from button.json, then "7" from
  // top.json.
  EXPECT_EQ(locked->child(0)->get<Text>()->text, "7");
  EXPECT_EQ(locked->child(1)->name(), "Lock");
}

// Level1 comes before Templates in the text, so a template object must be found even when it is
// written after its instance.
TEST(SceneFile, ObjectsUnderTemplatesAreInstancedByPath) {
  World world;
  const auto result = load_scene_text(world, R"({ "objects": [
      { "name": "Level1", "children": [
          { "instance": "/Templates/Gate", "name": "Gate1",
            "override": { "SceneProbe": { "fields": { "count": 3, "steps[1]": 9 } } } } ] },
      { "name": "Templates", "active": false, "children": [
          { "name": "Gate", "components": [ { "type": "SceneProbe", "fields": { "count": 1, "steps": [4] } } ],
            "children": [ { "name": "Bar" } ] } ] } ] })",
                                      "t.json");
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  auto* gate = world.find_path("/Level1/Gate1")->get<SceneProbe>();
  EXPECT_EQ(gate->count, 3);
  // The template's list is [4]. The override writes entry 1, one past its end, so the list grows
  // to [4, 9] and entry 0 is kept.
  EXPECT_EQ(gate->steps, (std::vector<int>{4, 9}));
  // Children of the template object come along with the instance.
  EXPECT_TRUE(world.find_path("/Level1/Gate1/Bar"));
  // The template itself stays as it was, for copies made in play.
  EXPECT_EQ(world.find_path("/Templates/Gate")->get<SceneProbe>()->count, 1);
}

// The player file owns entry 0 and each level file sets an entry of its own by index, so no file
// has to repeat the whole list.
TEST(SceneFile, ListEntriesComeFromTheFilesThatOwnThem) {
  const fs::path dir = write_files(
      "entries",
      {
          {"top.json", R"({ "include": ["player.json", "level1.json", "level2.json"] })"},
          {"player.json", R"({ "objects": [ { "name": "Player", "components": [
          { "type": "SceneProbe", "fields": { "controls": ["/Player"] } } ] } ] })"},
          {"level1.json",
           R"({ "objects": [ { "name": "Level1", "children": [ { "name": "Stop" } ] },
          { "name": "Player", "override": { "SceneProbe": { "fields": { "controls[1]": "/Level1/Stop" } } } } ] })"},
          {"level2.json",
           R"({ "objects": [ { "name": "Level2", "children": [ { "name": "Stop" } ] },
          { "name": "Player", "override": { "SceneProbe": { "fields": { "controls[3]": "/Level2/Stop" } } } } ] })"},
      });
  World world;
  const auto result = load_scene_file(world, dir / "top.json");
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  const auto& controls = world.find("Player")->get<SceneProbe>()->controls;
  // The highest index given is 3, which makes the list 4 long, and entry 2 is left for nobody. The
  // size is asserted because entries up to 3 are read next.
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].get(), world.find_path("/Player"));
  EXPECT_EQ(controls[1].get(), world.find_path("/Level1/Stop"));
  EXPECT_FALSE(controls[2]) << "an entry no file gives is null";
  EXPECT_EQ(controls[3].get(), world.find_path("/Level2/Stop"));
}

// The loads start from a top file, but the fault often lies in a template or an include. The error
// must then name that inner file, and paths inside a template start at the template's own root:
// "/Bad", not "/A".
TEST(SceneFile, InstanceAndOverrideErrorsAreLocatedInTheFileThatWroteThem) {
  // Some files serve more than one case: p.json is used by twice.json and dangling.json.
  // templates/label.json does exist, so templates/include.json is refused for having an include
  // and not for a missing file.
  const fs::path dir = write_files(
      "instance_errors",
      {
          {"missing.json",
           R"({ "objects": [ { "name": "A", "instance": "templates/none.json" } ] })"},
          {"escape.json", R"({ "objects": [ { "name": "A", "instance": "../../x.json" } ] })"},
          {"cycle.json", R"({ "objects": [ { "name": "A", "instance": "templates/t1.json" } ] })"},
          {"templates/t1.json", R"({ "objects": [ { "name": "T1", "children": [
          { "name": "B", "instance": "t2.json" } ] } ] })"},
          {"templates/t2.json", R"({ "objects": [ { "name": "T2", "instance": "t1.json" } ] })"},
          {"two.json", R"({ "objects": [ { "name": "A", "instance": "templates/two.json" } ] })"},
          {"templates/two.json", R"({ "objects": [ { "name": "X" }, { "name": "Y" } ] })"},
          {"include.json",
           R"({ "objects": [ { "name": "A", "instance": "templates/include.json" } ] })"},
          {"templates/include.json",
           R"({ "include": ["label.json"], "objects": [ { "name": "X" } ] })"},
          {"templates/label.json", R"({ "objects": [ { "name": "L" } ] })"},
          {"inner.json", R"({ "objects": [ { "name": "A", "instance": "templates/bad.json" } ] })"},
          {"templates/bad.json", R"({ "objects": [ { "name": "Bad",
          "components": [ { "type": "Text", "fields": { "size": 3 } } ] } ] })"},
          {"twice.json", R"({ "include": ["p.json", "l1.json", "l2.json"] })"},
          {"p.json",
           R"({ "objects": [ { "name": "P", "components": [ { "type": "SceneProbe" } ] } ] })"},
          {"l1.json",
           R"({ "objects": [ { "name": "P", "override": { "SceneProbe": { "fields": { "controls[2]": "/P" } } } } ] })"},
          {"l2.json",
           R"({ "objects": [ { "name": "P", "override": { "SceneProbe": { "fields": { "controls[2]": "/P" } } } } ] })"},
          {"badop.json",
           R"({ "objects": [ { "name": "Menu", "components": [ { "type": "SceneProbe" } ] },
          { "name": "B", "instance": "templates/probe_button.json",
            "override": { "Button": { "fields": { "operation": "Hitt" } } } } ] })"},
          {"templates/probe_button.json", R"({ "objects": [ { "name": "PB", "components": [
          { "type": "Button", "fields": { "target": "/Menu", "operation": "Hit" } } ] } ] })"},
          {"dangling.json", R"({ "include": ["p.json", "l3.json"] })"},
          {"l3.json",
           R"({ "objects": [ { "name": "P", "override": { "SceneProbe": { "fields": { "controls[1]": "/Gone" } } } } ] })"},
      });
  struct Case {
    const char* file;
    const char* error;
  };
  // For the cycle, t1.json leads to t2.json, which asks for t1.json again, so t2.json is named. In
  // the twice case l1.json sets controls[2] first, and the blame goes to l2.json. The badop error
  // names badop.json because its override changed the operation, though the target comes from the
  // template.
  const Case cases[] = {
      {"missing.json", "missing.json: /A: instance \"templates/none.json\": no such file"},
      {"escape.json", "escape.json: /A: instance \"../../x.json\" leaves the scene folder"},
      {"cycle.json", "templates/t2.json: /T2: instance cycle through \"templates/t1.json\""},
      {"two.json", "templates/two.json: a template file holds exactly one object"},
      {"include.json", "templates/include.json: a template file includes no other files"},
      {"inner.json", "templates/bad.json: /Bad: unknown field Text.size"},
      {"twice.json", "l2.json: /P: override of SceneProbe.controls[2] given twice"},
      {"dangling.json", "l3.json: /P: dangling reference SceneProbe.controls -> \"/Gone\""},
      {"badop.json", "badop.json: /B: no operation Hitt on SceneProbe"},
  };
  for (const auto& c : cases) {
    World world;
    const auto result = load_scene_file(world, dir / c.file);
    ASSERT_EQ(result.errors.size(), 1u) << c.file << ": " << result.errors.front().text();
    EXPECT_EQ(result.errors.front().text(), c.error);
    EXPECT_EQ(world.object_count(), 0u) << c.file;
  }
}

// Each file goes through the loader as raw text, with its file name as the label, and must be
// refused without leaving an object.
TEST(SceneFile, SmallBadFilesOfTheFuzzCorpusAreAllRefused) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(RUSHLINE_TESTS_DIR) / "fuzz_corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    // Opened in binary mode, so the bytes arrive unchanged. The extra parentheses around the first
    // argument are needed: without them the line would declare a function and not a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    World world;
    const auto result = load_scene_text(world, text, entry.path().filename().string());
    EXPECT_FALSE(result.ok()) << entry.path();
    EXPECT_EQ(world.object_count(), 0u) << entry.path();
    ++files;
  }
  // The loop checks nothing if the folder is empty; this keeps such a run from passing.
  EXPECT_GE(files, 10);
}

// ---- The scene manager ----

class SceneManager : public ::testing::Test {
 protected:
  // The tests use the scenes by index: 0 is main_menu, with Music marked to be kept, 1 is
  // selection, and 2 is gameplay, which can't load because of its unknown class.
  void SetUp() override {
    // Each test its own folder: CTest runs them side by side.
    dir_ = write_files(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                       {{"scenes/main_menu.json", R"({"objects": [{"name": "Menu"},
                            {"name": "Music", "keep": true}]})"},
                        {"scenes/selection.json", R"({"objects": [{"name": "Pick"}]})"},
                        {"scenes/gameplay.json", R"({"objects": [{"name": "Broken",
                            "components": [{"type": "Nope"}]}]})"}});
    scenes_.set_content_dir(dir_);
    // The text arrives as a view, so it is copied into a string that lasts beyond the call.
    world_.on_report = [this](std::string_view t) { reports_.emplace_back(t); };
  }
  fs::path dir_;
  World world_;
  // Refers to a service of world_, and members are initialised in the order they are declared, so
  // world_ must stay above this line.
  Scenes& scenes_ = world_.service<Scenes>();
  std::vector<std::string> reports_;
};

// load just makes a request: Menu is still there right after it, and the switch happens within the
// next step. Music has "keep" and crosses over, while Menu goes.
TEST_F(SceneManager, LoadTakesEffectAtTheEndOfTheFrameAndKeepsMarkedObjects) {
  ASSERT_TRUE(scenes_.open(0));
  EXPECT_EQ(scenes_.loaded_index(), 0);
  scenes_.load(1);
  EXPECT_TRUE(world_.find("Menu"));
  world_.step(0.02f);
  EXPECT_EQ(scenes_.loaded_index(), 1);
  EXPECT_FALSE(world_.find("Menu"));
  EXPECT_TRUE(world_.find("Pick"));
  EXPECT_TRUE(world_.find("Music"));
  // Both ways of loading report in the same form, open for scene 0 and load for scene 1.
  EXPECT_EQ(reports_, (std::vector<std::string>{"scene 0 loaded", "scene 1 loaded"}));
}

// The load needs two frames. After the first, progress lies strictly between 0 and 1 with the old
// scene still in; after the second it is exactly 1 and the scene has changed.
TEST_F(SceneManager, BackgroundLoadShowsProgressAndIsDoneWhenTheSceneIsIn) {
  ASSERT_TRUE(scenes_.open(0));
  auto loading = scenes_.load_async(1);
  EXPECT_FALSE(loading->done());
  EXPECT_EQ(loading->progress(), 0);
  world_.step(0.02f);
  EXPECT_FALSE(loading->done());
  EXPECT_GT(loading->progress(), 0);
  EXPECT_LT(loading->progress(), 1);
  EXPECT_EQ(scenes_.loaded_index(), 0);
  world_.step(0.02f);
  EXPECT_TRUE(loading->done());
  EXPECT_FALSE(loading->failed());
  EXPECT_EQ(loading->progress(), 1);
  EXPECT_EQ(scenes_.loaded_index(), 1);
}

// A load that is asked for but not yet carried out is dropped when open is called after it, so the
// step that follows must not bring scene 1 in.
TEST_F(SceneManager, TheLatestRequestWinsOverALoadAskedForEarlier) {
  ASSERT_TRUE(scenes_.open(0));
  scenes_.load(1);
  ASSERT_TRUE(scenes_.open(0));
  world_.step(0.02f);
  EXPECT_EQ(scenes_.loaded_index(), 0);

  // Two steps are as many as an undisturbed background load takes, so scene 1 would have arrived
  // by the end of them.
  auto loading = scenes_.load_async(1);
  ASSERT_TRUE(scenes_.open(0));
  world_.step(0.02f);
  world_.step(0.02f);
  EXPECT_EQ(scenes_.loaded_index(), 0);
  // A dropped load counts as done and failed together, so code that waits for done() doesn't wait
  // for ever and can still see that the scene never came.
  EXPECT_TRUE(loading->done());
  EXPECT_TRUE(loading->failed());

  // The drop applies to requests made before open; one made after it is carried out as usual.
  ASSERT_TRUE(scenes_.open(0));
  scenes_.load(1);
  world_.step(0.02f);
  EXPECT_EQ(scenes_.loaded_index(), 1);
}

// A request for a broken scene shows its failure in last_errors and in the report, and the scene
// that was in stays in.
TEST_F(SceneManager, ABrokenSceneIsRefusedAndTheCurrentOneStays) {
  ASSERT_TRUE(scenes_.open(1));
  scenes_.load(2);
  world_.step(0.02f);
  EXPECT_EQ(scenes_.loaded_index(), 1);
  EXPECT_TRUE(world_.find("Pick"));
  EXPECT_FALSE(world_.find_any("Broken"));
  ASSERT_EQ(scenes_.last_errors().size(), 1u);
  // The file is named by its path below the scenes folder, so "scenes/" does not appear.
  EXPECT_EQ(reports_.back(),
            "scene 2 failed to load: gameplay.json: /Broken: unknown class \"Nope\"");
  // There is no scene 7, and open answers false.
  EXPECT_FALSE(scenes_.open(7));
}

// The call to write_files uses the folder name SetUp used, so it replaces the scenes written
// there.
TEST_F(SceneManager, AFileEditedSinceItWasReadIsReadAgain) {
  // The scene read once is taken again while unchanged; an edit to any file it was read from
  // (the top file, an include, a template file) shows at the next load, and so does a file
  // since broken, refused as on a first read.
  write_files(::testing::UnitTest::GetInstance()->current_test_info()->name(),
              {{"scenes/selection.json", R"({"include": ["parts/pick.json"], "objects": [
                   {"name": "Card", "instance": "templates/card.json"}]})"},
               {"scenes/parts/pick.json", R"({"objects": [{"name": "Pick"}]})"},
               {"scenes/templates/card.json", R"({"objects": [{"name": "Card",
                   "components": [{"type": "Text", "fields": {"text": "one"}}]}]})"},
               {"scenes/main_menu.json", R"({"objects": [{"name": "Menu"}]})"}});
  struct Edit {
    const char* file;
    const char* text;
    const char* shows;  // an object the edit brings in; null when the edit breaks the scene
  };
  // The edits build on each other and aren't undone: "Back" stays in selection.json while the
  // later ones are tried. The last one breaks pick.json by giving "tag" a number.
  const Edit edits[] = {
      {"scenes/selection.json", R"({"include": ["parts/pick.json"], "objects": [
          {"name": "Card", "instance": "templates/card.json"}, {"name": "Back"}]})",
       "Back"},
      {"scenes/parts/pick.json", R"({"objects": [{"name": "Picked"}]})", "Picked"},
      {"scenes/templates/card.json", R"({"objects": [{"name": "Card", "children": [
          {"name": "Face"}], "components": [{"type": "Text", "fields": {"text": "two"}}]}]})",
       "Face"},
      {"scenes/parts/pick.json", R"({"objects": [{"name": "Picked", "tag": 3}]})", nullptr},
  };
  ASSERT_TRUE(scenes_.open(1));
  EXPECT_EQ(world_.find("Card")->get<Text>()->text, "one");
  for (const Edit& e : edits) {
    // Going to scene 0 first clears the objects of scene 1, so what is found afterwards came from
    // the new load. The braces around the stream close it, which puts the edit on disk before
    // open(1) reads.
    ASSERT_TRUE(scenes_.open(0));
    { std::ofstream(dir_ / e.file) << e.text; }
    // The load must succeed for the edits that name an object and fail for the one that holds
    // null.
    ASSERT_EQ(scenes_.open(1), e.shows != nullptr) << e.file;
    if (e.shows) EXPECT_TRUE(world_.find(e.shows)) << e.file;
  }
  EXPECT_EQ(reports_.back(),
            "scene 1 failed to load: parts/pick.json: /Picked: \"tag\" must be a string");
  // Mended again, it loads again; unchanged, it is taken as read.
  { std::ofstream(dir_ / "scenes/parts/pick.json") << R"({"objects": [{"name": "Pick"}]})"; }
  ASSERT_TRUE(scenes_.open(1));
  // Mending pick.json leaves the other edits in place, so the card still says "two" and Face and
  // Back are still there.
  EXPECT_EQ(world_.find("Card")->get<Text>()->text, "two");
  EXPECT_TRUE(world_.find("Face") && world_.find("Pick") && world_.find("Back"));
  // Nothing changed since the last load, and the scene must still come out complete.
  ASSERT_TRUE(scenes_.open(1));
  EXPECT_TRUE(world_.find("Face") && world_.find("Pick") && world_.find("Back"));
}

}  // namespace
