#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A script with a field of every kind; awake records what the fields held by then.
class SceneProbe : public Behaviour {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec3 offset;
  Color tint;
  ObjRef plane;
  std::vector<ObjRef> controls;
  std::vector<int> steps;
  float speed_at_awake = -1;
  std::size_t controls_at_awake = 0;

  void awake() override {
    speed_at_awake = speed;
    controls_at_awake = controls.size();
  }
  void Hit() {}
  void Add(int n) { count += n; }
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
RUSHLINE_REGISTER(SceneProbe)

fs::path write_files(const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& files) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("scene_test_" + name);
  fs::remove_all(dir);
  for (const auto& [path, text] : files) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / path) << text;
  }
  return dir;
}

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
      { "name": "Player", "children": [ { "name": "Body" } ] }
    ] })",
                                      "inline.json");
  ASSERT_TRUE(result.ok()) << result.errors.front().text();
  EXPECT_EQ(result.objects, 5u);
  Object* gameplay = world.find("GamePlay");
  ASSERT_TRUE(gameplay);
  EXPECT_EQ(gameplay->tag(), "Player");
  EXPECT_EQ(gameplay->transform().position(), (Vec3{1, 2, 3}));
  EXPECT_NEAR(gameplay->transform().local_euler_angles().y, 90, 1e-3);
  EXPECT_EQ(gameplay->transform().local_scale(), (Vec3{2, 2, 2}));
  auto* probe = gameplay->get<SceneProbe>();
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->count, 4);
  EXPECT_EQ(probe->label, "go");
  EXPECT_EQ(probe->tint, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(probe->plane.get(), world.find_path("/Player/Body"));
  ASSERT_EQ(probe->controls.size(), 2u);
  EXPECT_EQ(probe->controls[0].get(), world.find_path("/HUD/Gas"));
  EXPECT_FALSE(probe->controls[1]);
  EXPECT_EQ(probe->steps, (std::vector<int>{1, 2, 3}));
  // Awake ran once every field, references included, was in place.
  EXPECT_EQ(probe->speed_at_awake, 3);
  EXPECT_EQ(probe->controls_at_awake, 2u);
  EXPECT_FALSE(world.find_any("HUD")->active_self());
  EXPECT_FALSE(world.find_any("Gas")->get<Button>()->enabled());
}

TEST(SceneFile, IncludedFilesLoadFirstAndMergeByPath) {
  const fs::path dir = write_files("merge", {
      {"top.json", R"({ "include": ["parts/a.json", "parts/b.json"],
          "objects": [ { "name": "Level3", "active": false } ] })"},
      {"parts/a.json", R"({ "objects": [ { "name": "Level3", "position": [5, 0, 0],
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
  ASSERT_EQ(world.roots().size(), 2u);
  Object* level = world.find_path("/Level3");
  EXPECT_FALSE(level->active_self());
  EXPECT_EQ(level->transform().position(), (Vec3{5, 0, 0}));
  EXPECT_EQ(level->components().size(), 2u);
  ASSERT_EQ(level->child_count(), 1u);
  EXPECT_EQ(level->child(0)->get<Button>()->target.get(), world.find_path("/Shared"));
}

TEST(SceneFile, EveryErrorNamesFileObjectAndReasonAndRefusesTheFile) {
  struct Case {
    const char* text;
    const char* error;
  };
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
       "t.json: /A: wrong type for SceneProbe.plane: expected an object path (\"/Root/Child\") or null"},
      {R"({"objects": [{"name": "A", "components": [{"type": "SceneProbe", "fields": {"controls": ["/A", "/B"]}}]}]})",
       "t.json: /A: dangling reference SceneProbe.controls -> \"/B\""},
      {R"({"objects": [{"name": "A", "euler": [0, 0]}]})", "t.json: /A: \"euler\" must be [x, y, z]"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "keep": true}]}]})",
       "t.json: /A/B: \"keep\" applies to root objects only"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "t.json: /A: unknown key \"colour\""},
      {R"({"objects": [{"name": "A", "tag": "x", "tag": "y"}]})", "t.json: /A: key \"tag\" given twice"},
      {R"({"objects": [{"name": ""}]})", "t.json: an object needs a non-empty \"name\""},
      {R"({"include": ["x.json"]})", "t.json: include \"x.json\": includes need a scene file on disk"},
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
  };
  for (const auto& c : cases) {
    World world;
    const auto result = load_scene_text(world, c.text, "t.json");
    ASSERT_EQ(result.errors.size(), 1u) << c.text;
    EXPECT_EQ(result.errors.front().text(), c.error);
    EXPECT_EQ(world.object_count(), 0u) << "a refused file leaves nothing behind: " << c.text;
  }
  World world;
  const auto bad_json = load_scene_text(world, "{\"objects\": [", "t.json");
  ASSERT_FALSE(bad_json.ok());
  EXPECT_TRUE(bad_json.errors.front().reason.starts_with("bad JSON")) << bad_json.errors.front().reason;
}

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

TEST(SceneFile, IncludeCyclesMissingFilesAndEscapesAreRefused) {
  const fs::path dir = write_files("includes", {
      {"cycle.json", R"({ "include": ["parts/back.json"] })"},
      {"parts/back.json", R"({ "include": ["../cycle.json"] })"},
      {"missing.json", R"({ "include": ["parts/none.json"] })"},
      {"escape.json", R"({ "include": ["../../secret.json"] })"},
  });
  struct Case {
    const char* file;
    const char* error;
  };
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

TEST(SceneFile, SmallBadFilesOfTheFuzzCorpusAreAllRefused) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(RUSHLINE_TESTS_DIR) / "fuzz_corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    World world;
    const auto result = load_scene_text(world, text, entry.path().filename().string());
    EXPECT_FALSE(result.ok()) << entry.path();
    EXPECT_EQ(world.object_count(), 0u) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 10);
}

// ---- The scene manager ----

class SceneManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test its own folder: CTest runs them side by side.
    dir_ = write_files(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                       {{"scenes/main_menu.json", R"({"objects": [{"name": "Menu"},
                            {"name": "Music", "keep": true}]})"},
                        {"scenes/selection.json", R"({"objects": [{"name": "Pick"}]})"},
                        {"scenes/gameplay.json", R"({"objects": [{"name": "Broken",
                            "components": [{"type": "Nope"}]}]})"}});
    scenes_.set_content_dir(dir_);
    world_.on_report = [this](std::string_view t) { reports_.emplace_back(t); };
  }
  fs::path dir_;
  World world_;
  Scenes& scenes_ = world_.service<Scenes>();
  std::vector<std::string> reports_;
};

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
  EXPECT_EQ(reports_, (std::vector<std::string>{"scene 0 loaded", "scene 1 loaded"}));
}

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

TEST_F(SceneManager, ABrokenSceneIsRefusedAndTheCurrentOneStays) {
  ASSERT_TRUE(scenes_.open(1));
  scenes_.load(2);
  world_.step(0.02f);
  EXPECT_EQ(scenes_.loaded_index(), 1);
  EXPECT_TRUE(world_.find("Pick"));
  EXPECT_FALSE(world_.find_any("Broken"));
  ASSERT_EQ(scenes_.last_errors().size(), 1u);
  EXPECT_EQ(reports_.back(), "scene 2 failed to load: gameplay.json: /Broken: unknown class \"Nope\"");
  EXPECT_FALSE(scenes_.open(7));
}

}  // namespace
