/*
 * Turns SDL's window, key, pointer, touch and gamepad events into the game's input, draws the
 * world with the F1 inspector over it, and writes the same input as session lines when a recorder
 * is attached. handle() passes each event to a method that feeds Input and then hands a line to
 * send(), or leaves a move waiting there. The caller must call stepped() once after each step of
 * the world, or the recorded frame counts go wrong. `frame_`, the picture last built, serves the
 * drawing, the pointer's hit tests and the scaling of window points alike.
 */
#include "player/player.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <utility>

#include "app/paths.h"
#include "app/script.h"
#include "platform/bindings.h"
#include "platform/input.h"
#include "platform/record.h"
#include "platform/scene.h"
#include "platform/screen.h"
#include "player/draw.h"

namespace player {

using namespace platform;

namespace {

// The state record's fields the F1 view shows first.
constexpr const char* kMainStateFields[] = {"i_CurrentLevel", "timer", "f_Seconds", "gamewin",
                                            "gameover",       "pause", "time",      "lives",
                                            "shoot",          "count", "i"};

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// SDL counts left, middle, right as 1, 2, 3; here left is 0, right is 1, and the middle and any
// side buttons all come out as 2.
int mouse_button_number(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

// ---- Recorder ----

Recorder::Recorder(const std::filesystem::path& file) : out_(file) {
  // A file that could not be opened gets no heading; the caller learns of it from ok().
  if (out_)
    out_ << "# Recorded by rushline play; replay with: rushline run " << file.filename().string()
         << "\n";
}

// A name with a space is quoted so that it stays one word of the session line: left shift becomes
// "left shift" in quotes, while space stays bare.
std::string Recorder::token(const std::string& text) {
  return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

// Steps without input are kept as a count and written as one line: 30 quiet steps become `frames
// 30`. A count of zero writes nothing.
void Recorder::flush_frames() {
  if (frames_) out_ << "frames " << frames_ << "\n";
  frames_ = 0;
}

void Recorder::command(const std::string& line) {
  // The steps counted so far go out first, so that the replay gives this input at the same frame
  // as the play did.
  flush_frames();
  out_ << line << "\n";
}

void Recorder::finish() {
  // The steps since the last command exist only as a count until this, so a recording that skipped
  // it would end too early.
  flush_frames();
  out_.flush();
}

// ---- Player ----

namespace {
// A number as the recording writes it, so that the replay feeds exactly what the play did.
float as_recorded(float v) {
  // The number goes to text and back, and the game is fed the result, so any digits lost in the
  // file are lost in the play as well. A text that does not parse keeps the value as it was.
  return app::parse_number(app::format_value(v)).value_or(v);
}
std::array<float, 2> as_recorded(std::array<float, 2> p) {
  return {as_recorded(p[0]), as_recorded(p[1])};
}
}  // namespace

// On failure this returns early with `error_` set and the later members still empty, which the
// destructor allows for. The caller must check ok() before using the player, since `painter_` is
// made only after the window and the context.
Player::Player(World& world, WindowOptions options) : world_(world) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("cannot start SDL video: ") + SDL_GetError();
    return;
  }
  // A gamepad is welcome but not needed: without one the game is played with keys and pointer.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    tell_(std::string("no gamepads: ") + SDL_GetError());
  // These must be set before the window is created, because SDL uses them in choosing its pixel
  // format and its context.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                       (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow("Rushline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (!window_) {
    error_ = std::string("cannot open a window: ") + SDL_GetError();
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error_ = std::string("cannot make an OpenGL 3.3 context: ") + SDL_GetError();
    return;
  }
  // Made after the context, which SDL makes current on creation: OpenGL calls need one.
  painter_ = std::make_unique<Painter>();
  window_width_ = options.width;
  window_height_ = options.height;
  Screen& screen = world_.service<Screen>();
  if (SDL_DisplayMode mode; SDL_GetDesktopDisplayMode(0, &mode) == 0)
    screen.set_display({mode.w, mode.h});
  // The world is told its size before the first frame is built, since build_frame lays the picture
  // out from the world. That first frame gives hit tests and drawn_pixel() something to work on
  // before draw() is called.
  screen.set_resolution({options.width, options.height}, false);
  frame_ = build_frame(world_, window_width_, window_height_);
}

Player::~Player() {
  // The order matters: gamepads are closed while SDL still runs, the painter goes while its
  // context exists, and the context goes before its window.
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  painter_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Player::send(const std::string& line) {
  // Moves wait until something else happens or the frame ends: only the last one counts.
  const auto moves = std::exchange(pending_moves_, {});
  if (!recorder_) return;
  for (const auto& [pointer, move] : moves) recorder_->command(move);
  // An empty line only lets the waiting moves out, as handle_events() does at its end.
  if (!line.empty()) recorder_->command(line);
}

void Player::stepped() {
  if (recorder_) recorder_->frame();
}

bool Player::handle_events() {
  SDL_Event event;
  bool open = true;
  // The queue is emptied even after a request to close, so the events behind it are still fed and
  // recorded.
  while (SDL_PollEvent(&event))
    if (!handle(event)) open = false;
  // Writes the moves still waiting before the next step is counted; otherwise they would be
  // replayed a frame or more late.
  send("");
  return open;
}

bool Player::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        resized(event.window.data1, event.window.data2);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key reaches the game as one press and one release; the system's repeats are
      // dropped.
      if (event.key.repeat) break;
      const bool down = event.type == SDL_KEYDOWN;
      // F1 is kept from the game both down and up, and so never appears in a recording.
      if (event.key.keysym.sym == SDLK_F1) {
        if (down) overlay_ = !overlay_;
        break;
      }
      // The caller's own keys come next, and one it takes goes no further.
      if (own_keys_ && own_keys_(event.key.keysym.sym, down)) break;
      key(lower(SDL_GetKeyName(event.key.keysym.sym)), down);
      break;
    }
    // A finger also makes SDL move and click the mouse: the finger alone counts.
    case SDL_MOUSEMOTION:
      if (event.motion.which != SDL_TOUCH_MOUSEID) pointer_moved(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID)
        mouse_button(mouse_button_number(event.button.button), event.type == SDL_MOUSEBUTTONDOWN,
                     event.button.x, event.button.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(event.tfinger);
      break;
    default:
      pad_event(event);
      break;
  }
  return true;
}

// A window point (from the top-left, in window units) as a pixel of the drawn picture, from
// the bottom-left: the two differ on displays with more pixels than window units.
std::array<float, 2> Player::drawn_pixel(int x, int y) const {
  // In a window of 1280x720 drawn at 2560x1440 both factors are 2, so the window point (100, 700)
  // becomes the pixel (200, 40). A size of zero falls back to a factor of 1 instead of dividing by
  // it.
  const float sx = window_width_ > 0 && frame_.width > 0
                       ? static_cast<float>(frame_.width) / static_cast<float>(window_width_)
                       : 1;
  const float sy = window_height_ > 0 && frame_.height > 0
                       ? static_cast<float>(frame_.height) / static_cast<float>(window_height_)
                       : 1;
  return {static_cast<float>(x) * sx, static_cast<float>(window_height_ - y) * sy};
}

// A point of the window (0..1 of its width and height from the top-left) as a pixel of the
// game's screen, from the bottom-left, where the engine lays out the controls.
std::array<float, 2> Player::screen_pixel(float x, float y) const {
  const Resolution size = world_.service<Screen>().size();
  // On a screen of 1280x720 the point (0.25, 0.25) becomes (320, 540): y is flipped, as it is
  // counted from the bottom.
  return {x * static_cast<float>(size.width), (1 - y) * static_cast<float>(size.height)};
}

std::array<float, 2> Player::window_point_on_screen(int x, int y) const {
  // Going through a fraction of the window keeps the point right when the game's screen has
  // another size than the window, as it can in full screen.
  return screen_pixel(
      window_width_ > 0 ? static_cast<float>(x) / static_cast<float>(window_width_) : 0,
      window_height_ > 0 ? static_cast<float>(y) / static_cast<float>(window_height_) : 0);
}

void Player::pad_event(const SDL_Event& event) {
  Input& input = world_.service<Input>();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // When a gamepad is added `which` is its device index, but on removal it is the instance id,
      // hence the lookup through the joystick below. The opened pad is kept so that it can be
      // closed.
      if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which))
        pads_.push_back(pad);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = pads_.begin(); it != pads_.end();)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == event.cdevice.which) {
          SDL_GameControllerClose(*it);
          it = pads_.erase(it);
        } else {
          ++it;
        }
      // Whatever the gamepad held lets go.
      input.release_pad();
      send("pad unplug");
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = SDL_GameControllerGetStringForButton(
          static_cast<SDL_GameControllerButton>(event.cbutton.button));
      // SDL returns null for a button it has no name for, so that is tested first. A button the
      // game does not know is neither fed nor recorded.
      if (!name || !Input::is_pad_button(name)) break;
      const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      input.feed_pad_button(name, down);
      send(std::string("pad ") + name + (down ? " down" : " up"));
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const char* name =
          SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(event.caxis.axis));
      if (!name || !Input::is_pad_axis(name)) break;
      // The axis runs from -32768 to 32767, so its lowest value divides to just below -1 and is
      // clamped back.
      const float value =
          as_recorded(std::clamp(static_cast<float>(event.caxis.value) / 32767.0f, -1.0f, 1.0f));
      input.feed_pad_axis(name, value);
      // Kept by axis name, so each axis has only its latest value waiting, and moving one does not
      // overwrite another.
      pending_moves_[std::string("pad ") + name] =
          std::string("pad ") + name + " " + app::format_value(value);
      break;
    }
    default:
      break;
  }
}

void Player::key(const std::string& name, bool down) {
  // Keys without a name the game knows (the system keys) stay out of the game and the recording.
  if (!Input::is_key_name(name)) return;
  world_.service<Input>().feed_key(name, down);
  // A line reads, for example, `key down space`; token() quotes names of more than one word.
  send(std::string("key ") + (down ? "down " : "up ") + Recorder::token(name));
}

void Player::pointer_moved(int x, int y) {
  // Two kinds of pixel are in use: `mouse_at_` is in the drawn picture, to be tested against
  // `frame_`, while Input gets a point on the game's screen.
  mouse_at_ = drawn_pixel(x, y);
  // Rounded once, before both uses, so that the game and the recording get the same numbers.
  const auto [sx, sy] = as_recorded(window_point_on_screen(x, y));
  world_.service<Input>().feed_pointer(sx, sy);
  pending_moves_["pointer"] = "pointer " + app::format_value(sx) + " " + app::format_value(sy);
}

void Player::mouse_button(int button, bool down, int x, int y) {
  // The inspector takes the presses on its panel, down and up alike.
  if (down && overlay_) {
    const auto [px, py] = drawn_pixel(x, y);
    // Remembered until the release, so the game does not see a release without its press, even
    // when the pointer has left the panel or F1 has closed it in between.
    overlay_press_ = overlay_click(px, py);
  }
  if (overlay_press_) {
    if (!down) overlay_press_ = false;
    return;
  }
  // The pointer is brought to the place of the click first, so the button acts there; send() then
  // writes that move ahead of the button's line.
  pointer_moved(x, y);
  world_.service<Input>().feed_mouse_button(button, down);
  send(std::string("mouse ") + (down ? "down " : "up ") + std::to_string(button));
}

void Player::finger(const SDL_TouchFingerEvent& f) {
  const auto [x, y] = as_recorded(screen_pixel(f.x, f.y));
  const std::string id = std::to_string(f.fingerId);
  const std::string at = " " + app::format_value(x) + " " + app::format_value(y);
  Input& input = world_.service<Input>();
  if (f.type == SDL_FINGERMOTION) {
    input.feed_touch(f.fingerId, Input::Touch::move, x, y);
    // Kept by finger, so two fingers moving in the same frame both have their last place recorded.
    pending_moves_["touch " + id] = "touch move " + id + at;
  } else if (f.type == SDL_FINGERDOWN) {
    input.feed_touch(f.fingerId, Input::Touch::down, x, y);
    send("touch down " + id + at);
  } else {
    // Lifting carries no position, so the finger is first moved to where it left the screen.
    // send() writes that waiting move before the `touch up` line, and the replay ends in the same
    // place.
    input.feed_touch(f.fingerId, Input::Touch::move, x, y);
    pending_moves_["touch " + id] = "touch move " + id + at;
    input.lift_finger(f.fingerId);
    send("touch up " + id);
  }
}

void Player::record(Recorder* recorder) {
  recorder_ = recorder;
  const Resolution size = world_.service<Screen>().size();
  // A default-sized screen writes nothing; any other size is recorded so that the replay lays out
  // its controls, and takes its pointer positions, on the same screen.
  if (size.width == Screen::kDefaultWindow.width && size.height == Screen::kDefaultWindow.height)
    return;
  send("set screen.width " + std::to_string(size.width));
  send("set screen.height " + std::to_string(size.height));
}

void Player::resized(int width, int height) {
  // follow_screen() stores a new size before SDL reports it, so a change the game made itself ends
  // here and is not recorded as one made by the player.
  if (width == window_width_ && height == window_height_) return;
  window_width_ = width;
  window_height_ = height;
  Screen& screen = world_.service<Screen>();
  screen.set_resolution({width, height}, full_screen_);
  send("set screen.width " + std::to_string(width));
  send("set screen.height " + std::to_string(height));
}

void Player::follow_screen() {
  const Screen& screen = world_.service<Screen>();
  // Compared with the mode last applied, so SDL is asked only when the game changes it.
  if (screen.full_screen() != full_screen_) {
    full_screen_ = screen.full_screen();
    SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  const Resolution size = screen.size();
  // In full screen the window keeps the desktop's size whatever the game's resolution is, and an
  // empty size is never passed on.
  if (!full_screen_ && (size.width != window_width_ || size.height != window_height_) &&
      size.width > 0 && size.height > 0) {
    SDL_SetWindowSize(window_, size.width, size.height);
    // Stored at once, so the event SDL sends for this change finds nothing new in resized().
    window_width_ = size.width;
    window_height_ = size.height;
  }
  const PointerMode mode = pointer_mode();
  SDL_ShowCursor(mode.shown ? SDL_ENABLE : SDL_DISABLE);
  SDL_SetWindowGrab(window_, mode.confined ? SDL_TRUE : SDL_FALSE);
}

// The pointer hider asks for the pointer hidden and locked; a desktop game honours that without
// losing its HUD: locked is kept inside the window (never captured, so it still clicks where it
// is), hidden only over the 3D view, and shown and free while play is frozen (the pause panel,
// an outcome dialog) or the inspector is open. Each new scene gives it back (Screen).
Player::PointerMode Player::pointer_mode() const {
  const Screen& screen = world_.service<Screen>();
  if (overlay_ || world_.time().scale() == 0) return {};
  // Tested against the frame last built. Until the mouse has first moved there is no point to
  // test, and the screen's own setting alone decides.
  const Element* over = mouse_at_ ? frame_.hit((*mouse_at_)[0], (*mouse_at_)[1]) : nullptr;
  const bool over_control = over && over->interactive();
  return {screen.cursor_visible() || over_control, screen.cursor_locked()};
}

void Player::draw() {
  // The window's size is only a starting value; the frame is built at the drawable size, which is
  // larger on displays with more pixels than window units.
  int w = window_width_, h = window_height_;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  frame_ = build_frame(world_, w, h);
  painter_->draw(frame_, world_);
  // Drawn after the scene so that it lies on top, and before the swap so that it shows in the same
  // frame.
  if (overlay_) draw_overlay();
  SDL_GL_SwapWindow(window_);
}

bool Player::set_vsync(bool on) {
  const int wanted = on ? 1 : 0;
  // SDL is called only when the wanted state differs from the one held. A refused request is
  // stored as 0, so asking for sync on a display without it returns false, and the caller must
  // then wait out the frame itself.
  if (wanted != swap_interval_) swap_interval_ = SDL_GL_SetSwapInterval(wanted) == 0 ? wanted : 0;
  return swap_interval_ == wanted;
}

std::vector<unsigned char> Player::pixels() const {
  // Reads what the painter last drew, so draw() has to come first.
  return painter_->read_pixels();
}

// ---- F1: frame, state record and inspector ----

void Player::draw_overlay() {
  // Rebuilt with every drawing, so a click is matched to the rows last shown.
  overlay_lines_.clear();
  const float line = 18;
  const Color text{1, 1, 1, 1}, dim{0.65f, 0.65f, 0.7f, 1}, picked{1, 0.85f, 0.3f, 1};
  const float top = static_cast<float>(frame_.height) - 8;
  // overlay_click() takes clicks over this same 0.62 of the width; the two numbers must change
  // together.
  painter_->rect(
      {0, 0, static_cast<float>(frame_.width) * 0.62f, static_cast<float>(frame_.height)},
      {0, 0, 0, 0.72f});
  float y = top - line;
  const Time& t = world_.time();
  painter_->text(8, y,
                 "frame " + std::to_string(world_.frame()) + "   scene " +
                     std::to_string(world_.service<Scenes>().loaded_index()) + "   time " +
                     app::format_value(t.now()) + " s   scale " + app::format_value(t.scale()),
                 14, text);
  y -= line;
  std::string state;
  // A field that the state record does not have is passed over.
  for (const char* field : kMainStateFields)
    if (const RecordField* f = Records::instance().find("state", field))
      state += std::string(field) + "=" + app::format_value(f->get(world_)) + "  ";
  painter_->text(8, y, state, 13, text);
  y -= line * 1.5f;
  draw_bindings(top);

  // The object tree, opened along the picked object's ancestors.
  Object* picked_object = nullptr;
  // The picked object is kept by id and looked up afresh each time, so one that has since been
  // removed is simply not found and the tree is drawn closed.
  std::function<void(Object&)> seek = [&](Object& o) {
    if (o.id() == picked_) picked_object = &o;
    for (std::size_t i = 0; i < o.child_count() && !picked_object; ++i) seek(*o.child(i));
  };
  for (Object* root : world_.roots()) seek(*root);
  const float column = 8, tree_width = static_cast<float>(frame_.width) * 0.25f;
  std::function<void(Object&, int)> show = [&](Object& o, int depth) {
    // y falls towards the bottom of the picture; rows that no longer fit are neither drawn nor
    // made clickable.
    if (y < line) return;
    const bool is_picked = &o == picked_object;
    const std::string label = std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                              (o.child_count() ? "+ " : "  ") + o.name();
    painter_->text(column, y, label, 13,
                   is_picked ? picked : (o.active_in_hierarchy() ? text : dim));
    overlay_lines_.push_back({{column, y, tree_width, line}, o.id()});
    y -= line;
    // Only the picked object and its ancestors are opened. Everything else stays on one row, with
    // a plus sign when it has children.
    if (picked_object && (picked_object == &o || picked_object->is_descendant_of(o)))
      for (std::size_t i = 0; i < o.child_count(); ++i) show(*o.child(i), depth + 1);
  };
  for (Object* root : world_.roots()) show(*root, 0);

  if (!picked_object) return;
  // Level with the first row of the tree, which began after the two heading lines: 1 + 1 + 1.5
  // lines below the top.
  float fy = top - line * 3.5f;
  const float fx = column + tree_width + 12;
  const Transform& tr = picked_object->transform();
  painter_->text(fx, fy, picked_object->path(), 14, picked);
  fy -= line;
  painter_->text(fx, fy,
                 "position " + app::format_value(tr.position()) + "  scale " +
                     app::format_value(tr.local_scale()),
                 13, text);
  fy -= line;
  for (const auto& c : picked_object->components()) {
    painter_->text(fx, fy, c->type_name() + (c->enabled() ? "" : " (off)"), 13, picked);
    fy -= line;
    // A component without type information shows its name alone.
    if (const TypeInfo* type = c->type())
      for (const auto& f : type->fields) {
        painter_->text(fx + 12, fy, f.name + " = " + app::format_value(f.get(*c)), 13, text);
        fy -= line;
      }
  }
}

// The binding table beside the inspector: each row's keys and gamepad inputs, and what they do.
void Player::draw_bindings(float top) {
  const float line = 15, left = static_cast<float>(frame_.width) * 0.63f;
  const auto rows = bindings();
  // Two lines for each row, plus room for the heading: 10 rows make 22 lines, or 330 pixels at 15
  // each.
  const float lines = static_cast<float>(2 * rows.size() + 2);
  painter_->rect({left - 6, top - line * lines, static_cast<float>(frame_.width) - left + 6,
                  line * (lines + 0.5f)},
                 {0, 0, 0, 0.72f});
  float y = top - line;
  painter_->text(left, y, "Keys and gamepad (docs/playing.md)", 13, {1, 0.85f, 0.3f, 1});
  for (const Binding& b : rows) {
    std::string inputs;
    for (std::string_view input : b.inputs)
      if (!input.empty()) inputs += (inputs.empty() ? "" : ", ") + std::string(input);
    painter_->text(left, y -= line, inputs, 12, {1, 1, 1, 1});
    painter_->text(left + 16, y -= line, std::string(b.does), 12, {0.65f, 0.65f, 0.7f, 1});
  }
}

// True means the panel takes the press and the game must not see it. A press on a row also picks
// its object, and the next drawing opens the tree down to it.
bool Player::overlay_click(float x, float y) {
  for (const Line& l : overlay_lines_)
    if (l.rect.contains(x, y)) {
      picked_ = l.object;
      return true;
    }
  // The panel takes every click while it shows.
  return x < static_cast<float>(frame_.width) * 0.62f;
}

}  // namespace player
