/*
 * Steps small worlds by hand and checks what the effect components leave on transforms, materials,
 * lights and object lifetimes. A test builds its objects by name, attaches the component, changes
 * a field or the shared GameManager state, then steps the world and reads the result. The fixture
 * gives each test its own world and a known game state, and the clay tests add a camera with the
 * shader effect on top. Because components do their work during a step, a change made after the
 * last step is not yet visible in what they drive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "effects/ButtonMotion.h"
#include "effects/Clay_Shader.h"
#include "effects/Decorations.h"
#include "effects/GuideArrows.h"
#include "effects/SpawnCasters.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/lighting.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

// A power of two, so the frame time is exact in a float and 64 frames add up to exactly one
// second. The tests below that count frames to measure seconds lean on this.
constexpr float kFrame = 1.0f / 64;

// Degrees between the object's forward axis and the direction to `target`.
float aim_error(const Object& o, const Object& target) {
  const Vec3 to = (target.transform().position() - o.transform().position()).normalized();
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN and
  // the angle comparison would fail for an arrow that aims perfectly. The clamp keeps it in range.
  return std::acos(std::clamp(dot(o.transform().forward(), to), -1.0f, 1.0f)) * kRadToDeg;
}

class EffectsTest : public ::testing::Test {
 protected:
  World world;
  // Bound from `world`, so it has to stay declared after it: members are initialised in
  // declaration order.
  GameManager& gm = GameManager::Instance(world);

  // Runs before a test adds its components, so what they read in their first frame is set here and
  // does not depend on GameManager's own defaults.
  void SetUp() override {
    gm.i_CurrentLevel = 1;
    gm.i = 1;
    gm.i_GameMode = 1;
    gm.b_IsTimeEnable = true;
    gm.indicate = 1;
    gm.rings_collected = 0;
    gm.firsttimetag = true;
    gm.showtag = true;
  }
  Object& at(const std::string& name, Vec3 p) {
    Object& o = world.create(name);
    o.transform().set_position(p);
    return o;
  }
};

// On level 9 the arrow moves on from "Collider13" to "Collider16" as `i` rises, and keeps its
// direction while the clock is stopped or its holder is inactive.
TEST_F(EffectsTest, TheGuideArrowPointsAtTheGoalOfTheLevelAndStage) {
  gm.i_CurrentLevel = 9;
  Object& arrow = at("Arrow", {0, 1, 0});
  const char* goals[] = {"Collider13", "Collider14", "Collider15", "Collider16"};
  const Vec3 places[] = {{10, 0, 5}, {-20, 3, 1}, {0, 0, -30}, {4, 9, 4}};
  for (int k = 0; k < 4; ++k) at(goals[k], places[k]);
  Object& holder = world.create("GuideHolder");
  // The `arrow` field is given the holder, yet the object whose aim is checked is the separate one
  // named "Arrow".
  holder.add<game::ArrowHandler>().arrow = holder;

  // Stages 1 to 4 select goals 0 to 3. Stage 7 becomes min(7, 4) - 1 = 3, so a stage past the last
  // one keeps "Collider16".
  for (int i : {1, 2, 3, 4, 7}) {
    gm.i = i;
    world.step(kFrame);
    EXPECT_LT(aim_error(arrow, *world.find(goals[std::min(i, 4) - 1])), 1) << i;
  }
  // Stage 1 would ask for "Collider13", so an arrow still on "Collider16" shows that the stopped
  // clock, and then the inactive holder, really held it.
  gm.i = 1;
  gm.b_IsTimeEnable = false;
  world.step(kFrame);
  EXPECT_LT(aim_error(arrow, *world.find("Collider16")), 1);
  gm.b_IsTimeEnable = true;
  holder.set_active(false);
  world.step(kFrame);
  EXPECT_LT(aim_error(arrow, *world.find("Collider16")), 1);

  // With nothing moving, an arrow turned away by hand is turned back, and so is one whose
  // parent turned.
  holder.set_active(true);
  // Puts the goal back on "Collider16" before the arrow is disturbed; the stage was left at 1
  // above.
  gm.i = 4;
  world.step(kFrame);
  arrow.transform().set_rotation(Quat::euler({0, 90, 0}));
  world.step(kFrame);
  EXPECT_LT(aim_error(arrow, *world.find("Collider16")), 1);
  Object& stand = at("Stand", {0, 0, 0});
  arrow.set_parent(&stand);
  world.step(kFrame);
  // The arrow sits on the stand's vertical axis, so this turn changes its world direction but
  // neither its position nor its local rotation. Watching only those two would miss it.
  stand.transform().set_rotation(Quat::euler({0, 45, 0}));
  world.step(kFrame);
  EXPECT_LT(aim_error(arrow, *world.find("Collider16")), 1);
}

// The lookup is static and needs no world: level and stage go in, the names of the arrow and its
// target come out. On level 8 the stage matters, giving "Level8" at 1, "Collider81" at 2 and
// "Collider82" at 5. Empty names mean there is nothing to guide to.
TEST(GuideArrows, GoalsByLevel) {
  using game::ArrowHandler;
  EXPECT_EQ(ArrowHandler::guide_for(1, 1).target, "Collider1");
  EXPECT_EQ(ArrowHandler::guide_for(3, 2).target, "Level3");
  EXPECT_EQ(ArrowHandler::guide_for(8, 1).target, "Level8");
  EXPECT_EQ(ArrowHandler::guide_for(8, 2).target, "Collider81");
  EXPECT_EQ(ArrowHandler::guide_for(8, 5).target, "Collider82");
  EXPECT_EQ(ArrowHandler::guide_for(10, 1).arrow, "Arrow");
  EXPECT_EQ(ArrowHandler::guide_for(10, 1).target, "Collider17");
  EXPECT_TRUE(ArrowHandler::guide_for(11, 1).arrow.empty());
  EXPECT_TRUE(ArrowHandler::guide_for(15, 1).target.empty());
}

TEST_F(EffectsTest, TheRingPointerAimsAtTheNextRingUntilTheLastOne) {
  Object& o = world.create("Rings");
  auto& pointer = o.add<game::arrrows>();
  // Rings run along x from -50 to 62. Even the tightest neighbours, 15 and 16, are nearly 3
  // degrees apart as seen from the first pointer, so the 1 degree tolerance below tells one ring
  // from the next.
  for (int k = 0; k < 17; ++k)
    pointer.arrows.push_back(
        at("Ring" + std::to_string(k), {static_cast<float>(k * 7 - 50), 2, 30}));
  pointer.indicat = {at("Pointer1", {0, 0, 0}), at("Pointer2", {0, 5, 0})};
  for (int rings : {0, 5, 16}) {
    gm.rings_collected = rings;
    world.step(kFrame);
    EXPECT_LT(aim_error(*pointer.indicat[0], *pointer.arrows[rings]), 1) << rings;
  }
  // `indicate` counts from 1, so 2 selects `indicat[1]`, which now has to aim by itself.
  gm.indicate = 2;
  world.step(kFrame);
  EXPECT_LT(aim_error(*pointer.indicat[1], *pointer.arrows[16]), 1);
  // Valid indices are 0 to 16. One past the end and a negative count must both leave the pointer
  // on the ring it last aimed at.
  for (int rings : {17, -1}) {
    gm.rings_collected = rings;
    world.step(kFrame);
    EXPECT_LT(aim_error(*pointer.indicat[1], *pointer.arrows[16]), 1) << rings;
  }
}

class ClayTest : public EffectsTest {
 protected:
  Object& cam = world.create("Cam");
  game::Clay_Shader* clay = nullptr;

  void SetUp() override {
    EffectsTest::SetUp();
    cam.add<Camera>();
    clay = &cam.add<game::Clay_Shader>();
    // Set before the first step, because the shared values are expected to start out from these:
    // `_Distortion` reads 0.3 after one frame.
    clay->Threshold = 0.3f;
    clay->DotSize = 2;
  }
  // Dereferences the effect's material, which the tests expect only after a step, so step the
  // world before calling this.
  float param(const char* name) const {
    return cam.get<Camera>()->image_effect_material->get_float(name);
  }
};

TEST_F(ClayTest, ParametersFollowTheSharedValuesEveryFrame) {
  world.step(kFrame);
  ASSERT_TRUE(cam.get<Camera>()->image_effect_material);
  EXPECT_EQ(cam.get<Camera>()->image_effect, "Clay_Shader");
  EXPECT_EQ(cam.get<Camera>()->image_effect_material->shader, "ClayShader/Clay");
  EXPECT_EQ(cam.get<Camera>()->image_effect_material->get_texture("_MainTex2"), "ClayShader");
  EXPECT_FLOAT_EQ(param("_Distortion"), 0.3f);

  // A second instance shares the values: changing them through one changes both.
  Object& other = world.create("Cam2");
  other.add<Camera>();
  auto& clay2 = other.add<game::Clay_Shader>();
  // The same numbers as the first instance, so that starting this one cannot pass for a change of
  // the shared values.
  clay2.Threshold = 0.3f;
  clay2.DotSize = 2;
  world.step(kFrame);
  // The shared values are reached by field name through the type information. Each instance takes
  // them into its own `Threshold` and `DotSize` on the next step, which is why the checks wait for
  // one.
  const FieldInfo* shared = clay->type()->field("ChangeThreshold");
  ASSERT_TRUE(shared->set(*clay, 0.8f));
  cam.get<game::Clay_Shader>()->type()->field("ChangeDotSize")->set(*clay, 5.0f);
  world.step(kFrame);
  EXPECT_FLOAT_EQ(clay->Threshold, 0.8f);
  EXPECT_FLOAT_EQ(clay2.Threshold, 0.8f);
  EXPECT_FLOAT_EQ(clay2.DotSize, 5);
  EXPECT_FLOAT_EQ(param("_Distortion"), 0.8f);
  EXPECT_FLOAT_EQ(param("_DotSize"), 5);
}

TEST_F(ClayTest, TheBackgroundCellIsRoundedHalfToEven) {
  struct Case {
    float background, x, y;
  };
  // 4.5 and 3.5 both round to 4 and so share a cell; rounding 4.5 up would give 5 and the cell 0,
  // 0. The values 5, 9 and -1 all end at 0, 0.
  for (Case c : {Case{4.5f, 0.75f, 0.25f},
                 {3.5f, 0.75f, 0.25f},
                 {0, 0.75f, 0.5f},
                 {5, 0, 0},
                 {9, 0, 0},
                 {-1, 0, 0}}) {
    clay->Background = c.background;
    world.step(kFrame);
    EXPECT_FLOAT_EQ(param("_BackGroundX"), c.x) << c.background;
    EXPECT_FLOAT_EQ(param("_BackGroundY"), c.y) << c.background;
  }
  // Rounding is also written back to the fields: 2.5 becomes 2 and 0.5 becomes 0, the even
  // neighbour each time.
  clay->Background = 2.5f;
  clay->Inverse = 0.5f;
  world.step(kFrame);
  EXPECT_FLOAT_EQ(clay->Background, 2);
  EXPECT_FLOAT_EQ(clay->Inverse, 0);
}

TEST_F(ClayTest, TimeXWrapsToZeroAbove100) {
  world.step(kFrame);
  // Half a frame short of 100, so the next step lands at 100 + 1/128. The result must be exactly
  // 0, with the excess dropped and not carried over.
  clay->TimeX = 100 - kFrame / 2;
  world.step(kFrame);
  EXPECT_FLOAT_EQ(clay->TimeX, 0);
  world.step(kFrame);
  EXPECT_FLOAT_EQ(clay->TimeX, kFrame);
  EXPECT_FLOAT_EQ(param("_TimeX"), kFrame);
}

TEST_F(ClayTest, SwitchedOffItDropsItsMaterialAndWithoutSupportItSwitchesItselfOff) {
  world.step(kFrame);
  ASSERT_TRUE(clay->SCMaterial);
  // The material has to go at once, as no step runs before the check.
  clay->set_enabled(false);
  EXPECT_FALSE(clay->SCMaterial);

  World bare;
  // Support is a setting of this world's rendering service, hence a second world, and it is
  // switched off before the effect is added.
  bare.service<Rendering>().set_supports_image_effects(false);
  Object& c = bare.create("Cam");
  c.add<Camera>();
  auto& effect = c.add<game::Clay_Shader>();
  bare.step(kFrame);
  EXPECT_FALSE(effect.enabled());
  EXPECT_TRUE(c.get<Camera>()->image_effect.empty());
}

// The light may appear after the follower started: it is picked up the first frame it exists.
TEST_F(EffectsTest, LightFollowersTurnTheirChildTowardThe2DLight) {
  Object& circle = at("Circle", {3, 1, 0});
  world.create("collider", &circle);
  circle.add<game::IntelliderCircle>();
  Object& shadow = at("Shadow", {-4, 2, 1});
  world.create("smooth", &shadow);
  shadow.add<game::SmoothShadowFollow>();
  world.step(kFrame);
  EXPECT_EQ(circle.find_child("collider")->transform().up(), Vec3::up());

  Object& light = at("2DLight", {0, 10, 5});
  // Measures from the holder's position, not the child's, and compares with the child's up axis. A
  // dot product above 0.99999 allows about a quarter of a degree.
  auto toward_light = [&](const Object& o) {
    const Vec3 to = (light.transform().position() - o.transform().position()).normalized();
    return dot(o.child(0)->transform().up(), to) > 0.99999f;
  };
  world.step(kFrame);
  for (Object* o : {&circle, &shadow}) EXPECT_TRUE(toward_light(*o)) << o->name();

  // Nothing has moved, but the child turned away by hand, or its holder turned, is turned back.
  circle.child(0)->transform().set_rotation(Quat::euler({0, 0, 90}));
  world.step(kFrame);
  EXPECT_TRUE(toward_light(circle));
  circle.transform().set_rotation(Quat::euler({0, 45, 30}));
  world.step(kFrame);
  EXPECT_TRUE(toward_light(circle));
}

TEST_F(EffectsTest, TheRandomPickerWithOneCandidateShowsItFromTheFirstFrame) {
  Object& o = world.create("Sign");
  o.add<Renderer>().materials = {"Base", "Old"};
  auto& picker = o.add<game::randomize_by_num>();
  picker.array = {"Neon"};
  // The material slot to replace: slot 0 keeps "Base" and slot 1 goes from "Old" to "Neon".
  picker.no = 1;
  world.step(kFrame);
  EXPECT_EQ(o.get<Renderer>()->materials, (std::vector<std::string>{"Base", "Neon"}));
  EXPECT_EQ(picker.size, 1);
  picker.array = {"Neon", "Red", "Blue"};
  // Raised together with the array, since `size` is a separate field that held 1 for the single
  // candidate.
  picker.size = 3;
  std::set<std::string> seen;
  // Forty samples a second apart give the random choice ample room to show all three names. A
  // count of exactly 3 also means no other name appeared in the slot.
  for (int s = 0; s < 40; ++s) {
    for (int f = 0; f < 64; ++f) world.step(kFrame);
    seen.insert(o.get<Renderer>()->materials[1]);
    EXPECT_EQ(picker.mats, o.get<Renderer>()->materials);
  }
  EXPECT_EQ(seen.size(), 3u);
}

// Slow band up to 10 inclusive, fast above, backwards in gear 0, still when standing.
TEST_F(EffectsTest, TheTrackTextureScrollsByBandFromTheTotalTime) {
  Object& tank = world.create("Tank");
  auto& controller = tank.add<CarController>();
  Object& track = world.create("Track");
  track.add<Renderer>();
  auto& scroll = track.add<game::repeattex>();
  scroll.tank = tank;
  struct Band {
    float speed, rate;
  };
  // The offset is total time multiplied by the current rate, not a running sum, so changing band
  // makes it jump: at 2 s, going from 0.05 to 0.1 moves it from 0.1 to 0.2.
  for (Band b : {Band{10, 0.05f}, {10.01f, 0.1f}, {0.1f, 0.05f}}) {
    controller.current_speed = b.speed;
    world.step(kFrame);
    EXPECT_FLOAT_EQ(scroll.scrollSpeed, b.rate) << b.speed;
    EXPECT_FLOAT_EQ(track.get<Renderer>()->material().get_texture_offset("_MainTex").y,
                    world.time().now() * b.rate);
  }
  controller.current_speed = 0.05f;
  const Vec3 held = track.get<Renderer>()->material().get_texture_offset("_MainTex");
  world.step(kFrame);
  EXPECT_EQ(track.get<Renderer>()->material().get_texture_offset("_MainTex"), held);
}

TEST_F(EffectsTest, TheHintTagShowsOnceOnLevelOne) {
  Object& tag = world.create("tag1");
  tag.transform().set_local_scale(Vec3::zero());
  world.create("Hint").add<game::tagScrript>();
  world.step(kFrame);
  EXPECT_FALSE(gm.firsttimetag);
  // Just over one second, enough for the tag to have grown to full size.
  for (int f = 0; f < 70; ++f) world.step(kFrame);
  EXPECT_EQ(tag.transform().local_scale(), Vec3::one());
  for (int f = 0; f < 64 * 8 + 10; ++f) world.step(kFrame);  // 7 s, then 1 s down
  EXPECT_EQ(tag.transform().local_scale(), Vec3::zero());
  for (int f = 0; f < 64 * 3; ++f) world.step(kFrame);
  EXPECT_EQ(tag.transform().local_scale(), Vec3::zero());  // once only
}

TEST_F(EffectsTest, SmallDecorations) {
  Object& lamp = world.create("Lamp");
  auto& light = lamp.add<Light>();
  lamp.add<game::misc_toogleshadows>();
  for (auto [before, after] : {std::pair{Shadows::none, Shadows::soft},
                               {Shadows::soft, Shadows::none},
                               {Shadows::hard, Shadows::none}}) {
    light.shadows = before;
    // Delivered as a message and handled immediately, without a step. Hard shadows switch to none
    // like soft ones, and switching on gives soft, so hard is not restored.
    lamp.send("Toggle");
    EXPECT_EQ(light.shadows, after);
  }

  Object& runner = world.create("Runner");
  runner.add<Animator>().set_bool("Runing", true);
  runner.add<game::Testscript>();

  Object& parent = world.create("Spawner");
  world.create("Child", &parent);
  auto& deleter = parent.add<game::DeleteOverTime>();
  deleter.deleteAfterChilderen = true;
  // Turns false once the object is destroyed, whereas the plain `parent` reference must not be
  // used after that.
  ObjRef spawner = parent;
  world.step(kFrame);
  EXPECT_FALSE(runner.get<Animator>()->get_bool("Runing"));
  world.step(kFrame);
  EXPECT_TRUE(spawner);
  world.destroy(*parent.child(0));
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_FALSE(spawner);
}

// Shapes fall 0.9 a frame; one exactly at -30 falls once more before it wraps, outside the gap.
TEST_F(EffectsTest, CastersFallByTheFrameAndWrapOutsideTheMiddle) {
  Object& square = at("square", {0, 0, 2});
  Object& line = at("line", {0, -30, 0});
  auto& spawner = world.create("Spawner").add<game::SpawnCasters>();
  world.step(kFrame);
  // The seven casters must be live after one step, although the test itself created only "square"
  // and "line".
  ASSERT_EQ(spawner.casters.size(), 7u);
  for (const ObjRef& c : spawner.casters) {
    ASSERT_TRUE(c);
    EXPECT_LE(std::abs(c->transform().position().x), 35);
  }
  EXPECT_NEAR(square.transform().position().y, -0.9f, 1e-4f);
  EXPECT_NEAR(line.transform().position().y, -30.9f, 1e-4f);
  // At -30.9 the line is now below the limit and wraps to 40, while the square below returns at
  // 35.
  world.step(kFrame);
  EXPECT_FLOAT_EQ(line.transform().position().y, 40);

  square.transform().set_position({1, -30.5f, 2});
  for (int k = 0; k < 50; ++k) {
    // Put back below -30 each time to force a wrap, repeated because the new x is random. The
    // starting x of 1 fits neither accepted outcome, so an x left unchanged would fail. A y of
    // exactly 35, not 34.1, shows that no fall is added in the wrapping frame.
    square.transform().set_position({1, -30.5f, 2});
    world.step(1.0f / 30);  // the step does not depend on the frame time
    const Vec3 p = square.transform().position();
    EXPECT_FLOAT_EQ(p.y, 35);
    EXPECT_FLOAT_EQ(p.z, 2);
    EXPECT_TRUE(p.x == 0 || (std::abs(p.x) >= 12 && std::abs(p.x) <= 27)) << p.x;
  }
}

TEST_F(EffectsTest, ArrowNudgesHeadForZZero) {
  Object& left = at("Left", {1, 2, 3});
  left.add<game::LeftArrowEffect>();
  world.step(kFrame);
  // Half a second after the starting frame, x has moved by 0.2 while z has gone from 3 all the way
  // to 0 instead of keeping its place.
  for (int f = 0; f < 32; ++f) world.step(kFrame);
  EXPECT_NEAR(left.transform().position().x, 1.2f, 1e-4f);
  EXPECT_NEAR(left.transform().position().z, 0, 1e-4f);
}

}  // namespace
