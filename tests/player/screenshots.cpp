// What a player sees, checked by pixels at places computed from the scene's transforms and the
// camera (not against stored pictures). Runs under xvfb-run with Mesa's software OpenGL.

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/layout_check.h"
#include "app/paths.h"
#include "app/runner.h"
#include "platform/camera.h"
#include "platform/lighting.h"
#include "platform/record.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/screen.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicles/water.h"
#include "player/draw.h"
#include "player/player.h"
#include "player/style.h"
#include "window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using player::Player;

using window_test::kHeight;
using window_test::kWidth;
constexpr float kUnit = kHeight / player::kCanvasHeight;  // pixels per canvas unit

struct Pixel {
  int r, g, b;
  int luminance() const { return (r * 30 + g * 59 + b * 11) / 100; }
  bool near(Pixel o, int within = 12) const {
    return std::abs(r - o.r) <= within && std::abs(g - o.g) <= within &&
           std::abs(b - o.b) <= within;
  }
};

std::ostream& operator<<(std::ostream& os, Pixel p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << ")";
}

using window_test::fresh_dir;

class Screenshots : public window_test::WindowTest {
 protected:
  // Plays a session of tests/player and draws the frame it ends on.
  void play(const char* session) {
    app::Output quiet(true);
    const auto status =
        app::play_session(*world_, fs::path(RUSHLINE_TESTS_DIR) / "player" / session, *store_,
                          options_, quiet, nullptr);
    ASSERT_EQ(status, app::kPassed);
    shoot();
  }
  void shoot() {
    player_->draw();
    pixels_ = player_->pixels();
  }

  // A pixel counted from the bottom-left corner.
  Pixel at(float x, float y) const {
    // Positions outside the window are clamped to its edge. Rows are stored from the top, so y is
    // flipped: y 4 reads row 715, and at(4, 4) starts at byte (715 * 1280 + 4) * 4 = 3660816. The
    // fourth byte of each pixel is ignored. Needs a shoot() first, because pixels_ is empty until
    // then.
    const int px = std::clamp(static_cast<int>(x), 0, kWidth - 1);
    const int py = std::clamp(kHeight - 1 - static_cast<int>(y), 0, kHeight - 1);
    const unsigned char* p = &pixels_[(static_cast<std::size_t>(py) * kWidth + px) * 4];
    return {p[0], p[1], p[2]};
  }
  // Where a canvas position shows.
  static std::pair<float, float> canvas(Vec3 p) {
    // The canvas has its origin in the middle of the window and y pointing up, so (0, 0) shows at
    // (640, 360). The depth p.z plays no part.
    return {kWidth / 2.0f + p.x * kUnit, kHeight / 2.0f + p.y * kUnit};
  }
  Vec3 position(const char* name) const {
    Object* o = world_->find_any(name);
    // A missing object is recorded as a failure, but the test goes on with the zero position
    // instead of following a null pointer.
    EXPECT_NE(o, nullptr) << name;
    return o ? o->transform().position() : Vec3{};
  }
  // Pixels of a box around (x, y) that pass `test`.
  template <class Test>
  int count(float x, float y, float half_width, float half_height, Test test) const {
    // Samples one pixel apart, both edges included. Where the box reaches past the window, at()
    // clamps and the edge pixels are counted repeatedly.
    int n = 0;
    for (float py = y - half_height; py <= y + half_height; py += 1)
      for (float px = x - half_width; px <= x + half_width; px += 1) n += test(at(px, py)) ? 1 : 0;
    return n;
  }

  std::vector<unsigned char> pixels_;
};

TEST_F(Screenshots, MainMenuShowsItsThreeButtonsAndTitleWhereTheirTransformsPlaceThem) {
  play("menu.session");
  const Pixel background = at(4, 4);
  for (const char* button : {"/BtnPlay", "/BtnRate", "/BtnPolicy"}) {
    const player::Element* e = player_->frame().element(button);
    ASSERT_NE(e, nullptr) << button;
    const player::Rect& r = e->rect;
    // Where the transform places it, in the button's face: the style's amber.
    const auto [x, y] = canvas(position(button + 1));
    EXPECT_NEAR(r.centre_x(), x, 1) << button;
    const Pixel inside = at(r.x + 0.12f * r.width, r.centre_y());
    EXPECT_TRUE(inside.near({245, 158, 11}, 16)) << button << " shows " << inside;
    // Just beside it: the menu's background.
    EXPECT_TRUE(at(r.x - 0.3f * kUnit, y).near(background)) << button;
    // Its label: dark text pixels at its centre.
    EXPECT_GT(
        count(x, y, 0.4f * r.width, 0.15f * kUnit, [](Pixel p) { return p.luminance() < 100; }), 20)
        << button;
  }
  const auto [tx, ty] = canvas(position("Title"));
  const int bright =
      count(tx, ty, 1.2f * kUnit, 0.3f * kUnit, [](Pixel p) { return p.luminance() > 200; });
  EXPECT_GT(bright, 60) << "the title's text";
  EXPECT_EQ(count(tx, ty + 1.2f * kUnit, 1.2f * kUnit, 0.2f * kUnit,
                  [](Pixel p) { return p.luminance() > 200; }),
            0)
      << "nothing bright above the title";
}

// A picture of any size to draw into, beside the window's own.
class Target {
 public:
  ~Target() { release(); }
  void bind(int width, int height) {
    release();
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(2, buffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              buffers_[1]);
  }
  void unbind() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

 private:
  void release() {
    if (!framebuffer_) return;
    unbind();
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(2, buffers_);
    framebuffer_ = 0;
  }
  GLuint framebuffer_ = 0, buffers_[2] = {};
};

// The words an element shows are its own: its Text (which the game writes), its Look's label or
// what was typed into it, never its object's name put in their place.
bool authored(World& world, const player::Element& e) {
  const Component* c = world.component(e.handle);
  if (!c) return false;
  const Object& o = c->object();
  const Look* look = o.get<Look>();
  const Text* text = o.get<Text>();
  const InputField* field = o.get<InputField>();
  return (look && look->label == e.text) || (text && text->text == e.text) ||
         (field && field->text() == e.text);
}

// Every screen state a player meets (content/ui/screens.session) drawn at the four phone shapes
// and in a portrait window: each control the player can press lies inside the window and the
// landscape canvas and is drawn there (its box holds more than one colour: a face and its label
// or icon); no element shows its object's name; and the interface is one draw call.
TEST_F(Screenshots, EveryScreenStateShowsEachControlInsideTheWindowAtEveryPhoneShape) {
  player::Painter painter;
  Target target;
  std::vector<app::PhoneShape> shapes(std::begin(app::kPhoneShapes), std::end(app::kPhoneShapes));
  shapes.push_back({"portrait", 720, 1280});
  int states = 0;
  options_.on_screen = [&](World& world, const std::string& state) {
    ++states;
    for (const app::PhoneShape& shape : shapes) {
      const player::Frame frame = player::build_frame(world, shape.width, shape.height);
      target.bind(shape.width, shape.height);
      painter.draw(frame, world);
      EXPECT_EQ(painter.interface_draw_calls(), 1) << state << " at " << shape.name;
      const std::vector<unsigned char> rgba = painter.read_pixels();
      target.unbind();
      const auto colour = [&](float x, float y) {
        const int px = std::clamp(static_cast<int>(x), 0, shape.width - 1);
        const int py = std::clamp(shape.height - 1 - static_cast<int>(y), 0, shape.height - 1);
        const unsigned char* p = &rgba[(static_cast<std::size_t>(py) * shape.width + px) * 4];
        return (p[0] << 16) | (p[1] << 8) | p[2];
      };
      const player::Rect window{0, 0, static_cast<float>(shape.width),
                                static_cast<float>(shape.height)};
      int top = 0;  // a dialog's layer: the screen beneath it is dimmed, out of play
      for (const player::Element& e : frame.elements)
        if (e.shown() && !e.rect.outside(frame.canvas)) top = std::max(top, e.layer);
      for (const player::Element& e : frame.elements) {
        if (!e.text.empty()) EXPECT_TRUE(authored(world, e)) << state << ": " << e.path;
        if (!e.interactive() || !e.shown() || e.layer < top || e.rect.outside(frame.canvas))
          continue;
        EXPECT_TRUE(e.rect.inside(window) && e.rect.inside(frame.canvas))
            << state << ": " << e.path << " at " << shape.name;
        std::set<int> seen;
        for (float y = e.rect.y + 3; y < e.rect.top() - 3; y += 2)
          for (float x = e.rect.x + 3; x < e.rect.right() - 3; x += 2) seen.insert(colour(x, y));
        EXPECT_GT(seen.size(), 1u) << state << ": " << e.path << " is not drawn at " << shape.name;
      }
    }
  };
  app::Output quiet(true);
  ASSERT_EQ(app::play_session(*world_, fs::path(RUSHLINE_CONTENT_DIR) / "ui" / "screens.session",
                              *store_, options_, quiet, nullptr),
            app::kPassed);
  EXPECT_GE(states, 30);
}

// The style keeps every role's words readable on its own face.
TEST(Style, EachRolesTextHasAContrastOfAtLeastFourAndAHalfOnItsFace) {
  using platform::Role;
  for (Role role : {Role::hud, Role::button, Role::control, Role::panel, Role::card, Role::badge}) {
    const player::style::Face f = player::style::face(role);
    EXPECT_GE(player::style::contrast(f.text, f.fill), player::style::kMinContrast)
        << static_cast<int>(role) << ": " << player::style::contrast(f.text, f.fill);
  }
  // A colour the game gives a text is moved just far enough: the clock's red on a white card.
  const platform::Color red = player::style::legible({1, 0, 0, 1}, {1, 1, 1, 1});
  EXPECT_GE(player::style::contrast(red, {1, 1, 1, 1}), player::style::kMinContrast);
  EXPECT_GT(red.r, 0.5f);
}

TEST_F(Screenshots, GameplayShowsTheTruckWhereTheCameraProjectsItAgainstTheSky) {
  play("level.session");
  const player::Frame& frame = player_->frame();
  ASSERT_TRUE(frame.has_world);
  // project() gives window positions counted from the bottom-left, as at() expects, or nothing
  // when there is no position to give, hence the assertion before it is dereferenced.
  const auto truck = frame.project(position("Model_Truck"));
  ASSERT_TRUE(truck);
  const Pixel body = at((*truck)[0], (*truck)[1]);
  // The truck's own red, however it is lit.
  EXPECT_GT(body.r, 2 * body.g) << body;
  // Comparing channels by ratio rather than with a fixed colour lets the shading change the
  // brightness without failing the test.
  EXPECT_GT(body.r, 2 * body.b) << body;
  // Above the truck and below the HUD's top row: the sky, which is no colour of the truck.
  const Pixel sky = at(kWidth / 2.0f, (*truck)[1] + 3.5f * kUnit);
  EXPECT_GT(sky.b, sky.r) << sky;
  EXPECT_FALSE(sky.near(body, 40));
  // The camera looks down on the course from behind the truck: the frame's lower part, between
  // the driving controls, is the level's ground, and its top edge the sky.
  const Pixel ground = at(kWidth * 0.3f, kHeight * 0.15f), top = at(kWidth * 0.3f, kHeight - 4.0f);
  EXPECT_GT(top.b, top.r) << top;
  EXPECT_FALSE(ground.near(top, 40)) << ground << " against the sky " << top;
  EXPECT_FALSE(ground.near(body, 40)) << ground;
}

TEST_F(Screenshots, AShipLevelIsSeenFromTheFollowingCameraWithTheVesselAheadOfIt) {
  play("ship.session");
  const player::Frame& frame = player_->frame();
  ASSERT_TRUE(frame.has_world);
  // In ship mode the deck camera is on as well; the picture is the following camera's.
  EXPECT_EQ(frame.camera.camera, world_->find("DrvMainCamera")->get<Camera>()->id());
  const auto vessel = frame.project(position("Ship"));
  ASSERT_TRUE(vessel);
  EXPECT_NEAR((*vessel)[0], kWidth / 2.0f, 2) << "the camera looks at her";
  EXPECT_NEAR((*vessel)[1], kHeight / 2.0f, 2);
  EXPECT_GT(frame.camera.position.y, position("Ship").y + 2) << "from above her";
  // Low enough that the horizon is in the picture: its top edge is the sky, its lower part the
  // water.
  const Pixel top = at(kWidth * 0.3f, kHeight - 4.0f), water = at(kWidth * 0.3f, kHeight * 0.15f);
  EXPECT_FALSE(water.near(top, 20)) << water << " against the sky " << top;
  // The guide arrow ahead of her is a small box in the picture, not the whole of it: few of the
  // pixels around the middle of the screen are its green.
  const Object* arrow = world_->find_path("/Level2/Obstacles/GuideArrow/1");
  ASSERT_NE(arrow, nullptr);
  const Color paint = arrow->get<Renderer>()->color;
  ASSERT_GT(paint.g, 2 * std::max(paint.r, paint.b));
  const auto arrow_green = [](Pixel p) { return p.g > 2 * std::max(p.r, p.b); };
  const auto green_in_middle = [&] {
    return count(kWidth / 2.0f, kHeight / 2.0f, 3 * kUnit, 2 * kUnit, arrow_green);
  };
  const int few = static_cast<int>(0.05f * 24 * kUnit * kUnit);  // a twentieth of them
  EXPECT_LT(green_in_middle(), few) << "of the middle's pixels are the arrow's";
  const auto guide = frame.project(arrow->transform().position());
  ASSERT_TRUE(guide);
  EXPECT_GT((*guide)[1], kHeight / 2.0f) << "the arrow shows ahead of her";
  EXPECT_LT((*guide)[1], kHeight - 1.0f);

  // At the deck cannon the view is along the barrel, over the high view the player may have
  // left on, and the arrow stays out of the sight.
  play("cannon.session");
  EXPECT_EQ(player_->frame().camera.camera, world_->find("CannonCamera")->get<Camera>()->id());
  EXPECT_LT(green_in_middle(), few) << "of the cannon sight's pixels are the arrow's";
}

TEST_F(Screenshots, TheClockShowsItsTextInItsRegion) {
  play("level.session");
  const auto [x, y] = canvas(position("TimerText"));
  const float scale = world_->find("Timer")->transform().lossy_scale().y;
  const float half_width = 1.0f * kUnit * scale, half_height = 0.15f * kUnit * scale;
  const int text =
      count(x, y, half_width, half_height, [](Pixel p) { return p.luminance() > 200; });
  const int background =
      count(x, y, half_width, half_height, [](Pixel p) { return p.luminance() < 60; });
  const float area = 4 * half_width * half_height;
  EXPECT_GT(text, 100) << "light text";
  EXPECT_GT(static_cast<float>(background), 0.3f * area) << "on the clock's dark background";
}

TEST_F(Screenshots, ThePauseDialogCoversItsRectangleAfterPauseIsPressed) {
  play("level.session");
  // The dialog's face beside its buttons (they sit at x 0, one unit apart; 3.6 units wide, the
  // panel 6.4).
  const Vec3 dialog = position("PauseDialog") - Vec3{position("PauseDialog").x, 0, 0};
  const float margin_x = 2.5f;
  std::vector<std::pair<float, float>> places;
  for (float side : {-margin_x, margin_x})
    for (float dy : {-1.0f, 0.0f, 1.0f}) places.push_back(canvas(dialog + Vec3{side, dy, 0}));
  std::vector<Pixel> before;
  for (auto [x, y] : places) before.push_back(at(x, y));

  app::Output quiet(true);
  ASSERT_EQ(app::play_session(*world_, fs::path(RUSHLINE_TESTS_DIR) / "player" / "pause.session",
                              *store_, options_, quiet, nullptr),
            app::kPassed);
  shoot();
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Pixel now = at(places[i].first, places[i].second);
    EXPECT_TRUE(now.near({30, 41, 59}, 16)) << "dialog colour at place " << i << ": " << now;
    EXPECT_FALSE(now.near(before[i])) << "place " << i << " was the dialog's colour before";
  }
}

TEST_F(Screenshots, TheFadeImageAtFullAlphaMakesTheFrameBlack) {
  play("fade.session");
  int lit = 0;
  for (int y = 0; y < kHeight; y += 7)
    for (int x = 0; x < kWidth; x += 7)
      lit += at(static_cast<float>(x), static_cast<float>(y)).luminance() > 3;
  EXPECT_EQ(lit, 0);
}

TEST_F(Screenshots, AWaterPlaneShowsBelowTheHorizonAndTheSkyAboveIt) {
  Object& eye = world_->create("Eye");
  eye.add<Camera>();
  eye.transform().set_position({0, 6, 0});
  // Tilting the camera down lifts the horizon above the middle of the picture, so the samples are
  // taken 10 pixels from the top and bottom edges, far from it.
  eye.transform().set_euler_angles({15, 0, 0});  // looking a little down, +Z ahead
  Object& sea = world_->create("Sea");
  sea.add<WaterPlane>();  // without end
  shoot();
  const Pixel sky = at(kWidth / 2.0f, kHeight - 10.0f), water = at(kWidth / 2.0f, 10);
  EXPECT_GT(sky.b, sky.r) << sky;
  EXPECT_FALSE(water.near(sky, 30)) << water << " against the sky " << sky;
  EXPECT_GT(water.b, water.r) << water;
}

TEST_F(Screenshots, ARendererWithoutCollidersShowsTheShapeItsMeshFieldNames) {
  Object& eye = world_->create("Eye");
  eye.add<Camera>();
  Object& thing = world_->create("Thing");
  thing.transform().set_position({0, 0, 6});
  thing.transform().set_local_scale({2, 2, 2});
  auto& renderer = thing.add<Renderer>();
  // A strong green tells the shape from the bluish sky: the checks below take a pixel for the
  // shape when its green is more than twice its red.
  renderer.color = {0.1f, 0.8f, 0.2f, 1};
  // The centre of the shape, and a place inside a 2 x 2 box's outline but outside a sphere of
  // radius 1: a box fills it, a sphere or a cylinder seen end-on does not.
  const struct {
    const char* mesh;
    bool corner_filled;
  } kCases[] = {{"", true}, {"box", true}, {"sphere", false}};
  for (const auto& c : kCases) {
    renderer.mesh = c.mesh;
    shoot();
    const player::Frame& frame = player_->frame();
    // The shape spans z 5 to 7, so both points lie in the plane of its near side. The corner point
    // is about 1.2 from the axis (0.85 * 1.414), beyond the sphere's radius of 1 but inside the
    // box's half width of 1 in each direction.
    const auto centre = frame.project({0, 0, 5});
    const auto corner = frame.project({0.85f, 0.85f, 5});
    ASSERT_TRUE(centre && corner);
    const Pixel middle = at((*centre)[0], (*centre)[1]), edge = at((*corner)[0], (*corner)[1]);
    EXPECT_GT(middle.g, 2 * middle.r) << "'" << c.mesh << "' centre " << middle;
    EXPECT_EQ(edge.g > 2 * edge.r, c.corner_filled) << "'" << c.mesh << "' corner " << edge;
  }
}

TEST_F(Screenshots, TheGhostOfTheBestRunShowsSeeThroughWhereTheBestRunWasAndTouchesNothing) {
  play("ghost.session");
  const auto ghost = player_->frame().project(position("Ghost"));
  ASSERT_TRUE(ghost);
  const Vec3 truck = position("Model_Truck");
  const std::vector<unsigned char> with_ghost = pixels_;
  play("ghost_off.session");
  EXPECT_EQ(position("Model_Truck"), truck) << "the truck stands where it stood beside the ghost";
  // Around the ghost's place: pixels turned the ghost's pale blue over what lies behind it.
  const auto bluer = [&](int px, int py) {
    const auto* a = &with_ghost[(static_cast<std::size_t>(kHeight - 1 - py) * kWidth + px) * 4];
    const auto* b = &pixels_[(static_cast<std::size_t>(kHeight - 1 - py) * kWidth + px) * 4];
    return (a[2] - a[0]) - (b[2] - b[0]) > 20;
  };
  int tinted = 0;
  const int gx = static_cast<int>((*ghost)[0]), gy = static_cast<int>((*ghost)[1]);
  for (int py = std::max(gy - 60, 0); py < std::min(gy + 60, kHeight); ++py)
    for (int px = std::max(gx - 80, 0); px < std::min(gx + 80, kWidth); ++px)
      tinted += bluer(px, py) ? 1 : 0;
  EXPECT_GT(tinted, 200) << "pixels tinted by the ghost around (" << gx << ", " << gy << ")";
  // Far from it, nothing changed.
  EXPECT_FALSE(bluer(40, 300));
}

// A white box 6 m ahead of a camera at the origin; its face toward the camera fills the middle.
class Lit : public Screenshots {
 protected:
  void SetUp() override {
    // Must come first: world_ does not exist before it.
    Screenshots::SetUp();
    world_->create("Eye").add<Camera>();
    box_ = &world_->create("Box");
    box_->transform().set_position({0, 0, 6});
    box_->transform().set_local_scale({3, 3, 1});
    renderer_ = &box_->add<Renderer>();
  }
  // The camera keeps its default pose, so the middle of the window shows the middle of the box's
  // near face, at z 5.5.
  Pixel face() {
    shoot();
    return at(kWidth / 2.0f, kHeight / 2.0f);
  }
  // Both point into world_, which owns the objects, and are valid only until TearDown releases it.
  Object* box_ = nullptr;
  Renderer* renderer_ = nullptr;
};

TEST_F(Lit, ASceneLightShinesAlongItsForwardAxisInItsColourWhileEnabled) {
  Object& lamp = world_->create("Lamp");
  auto& light = lamp.add<Light>();
  light.color = {1, 0.2f, 0.2f, 1};
  const Pixel toward = face();  // shining +Z, onto the face the camera sees
  EXPECT_GT(toward.r, toward.g + 60) << toward;
  lamp.transform().set_euler_angles({0, 180, 0});
  const Pixel behind = face();  // shining -Z: the face is in its own shadow
  EXPECT_LT(behind.r + 60, toward.r) << behind << " against " << toward;
  light.set_enabled(false);
  const Pixel sun = face();  // no light left: the sun lights the box white
  // Under the lamp red exceeds green by more than 60. Nearly equal channels therefore show that
  // the lamp's colour is gone, not just dimmed.
  EXPECT_LT(std::abs(sun.r - sun.g), 10) << sun;
}

TEST_F(Lit, ARendererShowsItsMaterialsColourAndItsOwnCopyOnceMade) {
  world_->service<Materials>().get("Paint").color = {0.1f, 0.2f, 0.9f, 1};
  renderer_->materials = {"Paint"};
  const Pixel shared = face();
  EXPECT_GT(shared.b, 2 * shared.r) << shared;
  // The renderer still names "Paint", which stays blue, so a green face can only come from the
  // renderer's own material.
  renderer_->material().color = {0.1f, 0.9f, 0.2f, 1};
  const Pixel own = face();
  EXPECT_GT(own.g, 2 * own.b) << own;
}

TEST_F(Lit, AMainTextureOffsetMovesThePatternOnTheShape) {
  renderer_->material().set_texture("_MainTex", "Checker");
  const Pixel before = face();
  // Moving by one cell puts the other colour of the checkerboard in the middle. Two cells, 0.5,
  // would bring the same colour back and the test would see no change.
  renderer_->material().set_texture_offset("_MainTex", {0.25f, 0, 0});  // one cell of the pattern
  const Pixel after = face();
  EXPECT_FALSE(before.near(after, 10)) << before << " stayed " << after;
}

TEST_F(Lit, TheClayPassRedrawsTheCamerasPictureOnlyInTheFrameItsEffectDrewThroughIt) {
  Camera& camera = *world_->find("Eye")->get<Camera>();
  // Called only to draw a frame; the next line reads a corner of it instead of the face.
  face();
  const Pixel plain = at(10, 10);  // the sky in a corner
  Material clay;
  clay.shader = "ClayShader/Clay";
  clay.set_float("_Inverse", 1);
  camera.image_effect_material = clay;
  // The pass applies only while this equals the world's frame number. shoot() does not step the
  // world, so the numbers match in the next picture, and the later step() makes this one stale.
  camera.image_effect_frame = static_cast<int>(world_->frame());
  shoot();
  const Pixel inverted = at(10, 10);
  EXPECT_GT(plain.b, plain.r) << plain;
  // Inverting turns a sky with more blue than red into one with more red than blue.
  EXPECT_GT(inverted.r, inverted.b) << "the clay pass with its inverse switch on: " << inverted;
  world_->step(1.0f / 60);  // the effect drew nothing in this frame: the picture passes unchanged
  shoot();
  EXPECT_TRUE(at(10, 10).near(plain, 4)) << at(10, 10);
}

// ---- Recording ----

class Recording : public Screenshots {
 protected:
  // Input pushed beforehand is handled before the first step, and stepped() follows each step.
  // Only every fifteenth frame is drawn, so a caller that needs the current picture must draw it
  // itself.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(player_->handle_events());
      world_->step(1.0f / 60);
      player_->stepped();
      if (world_->frame() % 15 == 0) player_->draw();
    }
  }
  // SDL copies the event into its queue, so the caller's local variable may go out of scope.
  static void push(SDL_Event e) { SDL_PushEvent(&e); }
  void move_to(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(x);
    // SDL counts y from the top while the callers count from the bottom: 200 becomes 520.
    e.motion.y = static_cast<Sint32>(kHeight - y);
    push(e);
  }
  // A click on the element of that name where the window shows it now.
  void click(const std::string& name) {
    // Refreshes the element list, since frames() may have stepped the world since the last
    // drawing. If several visible elements share the name, the last one in the list is clicked.
    player_->draw();
    const player::Element* found = nullptr;
    for (const auto& e : player_->frame().elements)
      if (e.name == name && e.visible) found = &e;
    ASSERT_NE(found, nullptr) << name << " is not on the screen";
    const float x = found->rect.centre_x(), y = found->rect.centre_y();
    move_to(x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<Sint32>(x);
      e.button.y = static_cast<Sint32>(kHeight - y);
      push(e);
    }
    frames(1);
  }
  void key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    push(e);
  }
};

TEST_F(Recording, TwentySecondsOfPlayReplayHeadlessToTheSameState) {
  const fs::path script = dir_ / "played.session";
  player::Recorder recorder(script);
  player_->record(&recorder);
  ASSERT_TRUE(world_->service<Scenes>().open(0));
  frames(2);
  click("BtnConsentAccept");
  click("BtnAccept");
  frames(90);
  click("BtnPlay");
  frames(30);
  ASSERT_EQ(world_->service<Scenes>().loaded_index(), 1);
  click("Level1Btn");
  frames(60);
  ASSERT_EQ(world_->service<Scenes>().loaded_index(), 2);
  key(SDLK_w, true);
  for (int i = 0; i < 12; ++i) {
    move_to(100.0f + 37 * i, 200.0f + 11 * i);
    frames(25);
  }
  key(SDLK_a, true);
  frames(90);
  key(SDLK_a, false);
  key(SDLK_w, false);
  click("PauseBtn");
  frames(120);
  click("PauseResumeBtn");
  frames(500);
  key(SDLK_d, true);
  frames(60);
  key(SDLK_d, false);
  frames(30);
  recorder.finish();
  ASSERT_GE(world_->time().real(), 20.0f);

  World replay;
  Store fresh(dir_ / "replay.db");
  app::prepare_world(replay, fresh, options_);
  app::Output quiet(true);
  ASSERT_EQ(app::play_session(replay, script, fresh, options_, quiet, nullptr), app::kPassed);

  EXPECT_EQ(replay.frame(), world_->frame());
  const auto* fields = Records::instance().fields("state");
  ASSERT_NE(fields, nullptr);
  // Object references are compared by path, numbers within 0.001.
  for (const auto& f : *fields)
    EXPECT_TRUE(app::format_value(f.get(replay)) == app::format_value(f.get(*world_)) ||
                app::compare(f.get(replay), app::Compare::eq, f.get(*world_)))
        << "state." << f.name << ": played " << app::format_value(f.get(*world_)) << ", replayed "
        << app::format_value(f.get(replay));
  const Vec3 played = world_->find("Model_Truck")->transform().position();
  const Vec3 replayed = replay.find("Model_Truck")->transform().position();
  EXPECT_LT(distance(played, replayed), 0.001f);
  std::ifstream text(script);
  const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
  for (const char* command : {"key down w", "pointer ", "mouse down 0", "mouse up 0", "frames "})
    EXPECT_NE(all.find(command), std::string::npos) << command;
}

TEST_F(Recording, AResizedWindowIsTheScreensSizeAndIsRecorded) {
  const fs::path script = dir_ / "resized.session";
  player::Recorder recorder(script);
  player_->record(&recorder);
  ASSERT_TRUE(world_->service<Scenes>().open(0));
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 1000;
  e.window.data2 = 600;
  push(e);
  frames(1);
  recorder.finish();
  const Resolution size = world_->service<Screen>().size();
  EXPECT_EQ(size.width, 1000);
  EXPECT_EQ(size.height, 600);
  std::ifstream text(script);
  const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("set screen.width 1000\nset screen.height 600\nframes 1"), std::string::npos)
      << all;
}

TEST(PlayCommand, WritesTheLastFrameAsAPng) {
  const fs::path dir = fresh_dir("command");
  const std::string command =
      std::string(RUSHLINE_BINARY) + " play --quiet --frames 3 --size 320x200 --store " +
      (dir / "p.db").string() + " --screenshot " + (dir / "shot.png").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream png(dir / "shot.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  fs::remove_all(dir);
}

}  // namespace
