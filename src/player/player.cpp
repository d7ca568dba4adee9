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
#include "platform/input.h"
#include "platform/record.h"
#include "platform/scene.h"
#include "platform/screen.h"
#include "player/draw.h"

namespace player {

using namespace platform;

namespace {

// Driving keys press the on-screen controls of these names: the first active one found.
struct KeyPedal {
  const char* key;
  std::array<const char*, 2> names;
};
constexpr KeyPedal kKeyPedals[] = {
    {"w", {"Gas", "Accelerator"}},     {"s", {"Brake", nullptr}},
    {"a", {"Left", "SteerLeft"}},      {"d", {"Right", "SteerRight"}},
    {"space", {"Handbrake", nullptr}}, {"left shift", {"Shift", nullptr}},
    {"up", {"CannonUp", nullptr}},     {"down", {"CannonDown", nullptr}},
    {"left", {"CannonLeft", nullptr}}, {"right", {"CannonRight", nullptr}},
};

// The state record's fields the F1 view shows first.
constexpr const char* kMainStateFields[] = {"i_CurrentLevel", "timer", "f_Seconds", "gamewin",
                                            "gameover",       "pause", "time",      "lives",
                                            "shoot",          "count", "i"};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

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
  if (out_)
    out_ << "# Recorded by rushline play; replay with: rushline run " << file.filename().string()
         << "\n";
}

std::string Recorder::token(const std::string& text) {
  return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

void Recorder::flush_frames() {
  if (frames_) out_ << "frames " << frames_ << "\n";
  frames_ = 0;
}

void Recorder::command(const std::string& line) {
  flush_frames();
  out_ << line << "\n";
}

void Recorder::finish() {
  flush_frames();
  out_.flush();
}

// ---- Player ----

Player::Player(World& world, WindowOptions options) : world_(world) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("cannot start SDL video: ") + SDL_GetError();
    return;
  }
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
  painter_ = std::make_unique<Painter>();
  window_width_ = options.width;
  window_height_ = options.height;
  Screen& screen = world_.service<Screen>();
  if (SDL_DisplayMode mode; SDL_GetDesktopDisplayMode(0, &mode) == 0)
    screen.set_display({mode.w, mode.h});
  screen.set_resolution({options.width, options.height}, false);
  frame_ = build_frame(world_, window_width_, window_height_);
}

Player::~Player() {
  painter_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Player::send(const std::string& line) {
  if (!recorder_) return;
  if (pointer_to_record_) {
    const auto [x, y] = *pointer_to_record_;
    pointer_to_record_.reset();
    recorder_->command("pointer " + app::format_value(x) + " " + app::format_value(y));
  }
  if (!line.empty()) recorder_->command(line);
}

void Player::stepped() {
  if (recorder_) recorder_->frame();
}

Object* Player::object_of(const Element& e) const {
  Component* c = world_.component(e.handle);
  return c && c->object().id() == e.object ? &c->object() : nullptr;
}

bool Player::handle_events() {
  SDL_Event event;
  bool open = true;
  while (SDL_PollEvent(&event))
    if (!handle(event)) open = false;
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
      if (event.key.repeat) break;
      const bool down = event.type == SDL_KEYDOWN;
      if (event.key.keysym.sym == SDLK_F1) {
        if (down) overlay_ = !overlay_;
        break;
      }
      if (own_keys_ && own_keys_(event.key.keysym.sym, down)) break;
      key(lower(SDL_GetKeyName(event.key.keysym.sym)), down);
      break;
    }
    case SDL_MOUSEMOTION: {
      const auto [x, y] = drawn_pixel(event.motion.x, event.motion.y);
      pointer_moved(x, y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const auto [x, y] = drawn_pixel(event.button.x, event.button.y);
      mouse_button(mouse_button_number(event.button.button), event.type == SDL_MOUSEBUTTONDOWN, x,
                   y);
      break;
    }
    default:
      break;
  }
  return true;
}

// A window point (from the top-left, in window units) as a pixel of the drawn picture, from
// the bottom-left: the two differ on displays with more pixels than window units.
std::array<float, 2> Player::drawn_pixel(int x, int y) const {
  const float sx = window_width_ > 0 && frame_.width > 0
                       ? static_cast<float>(frame_.width) / static_cast<float>(window_width_)
                       : 1;
  const float sy = window_height_ > 0 && frame_.height > 0
                       ? static_cast<float>(frame_.height) / static_cast<float>(window_height_)
                       : 1;
  return {static_cast<float>(x) * sx, static_cast<float>(window_height_ - y) * sy};
}

void Player::key(const std::string& name, bool down) {
  // Keys without a name the game knows (the system keys) stay out of the game and the recording.
  if (!Input::is_key_name(name)) return;
  world_.service<Input>().feed_key(name, down);
  send(std::string("key ") + (down ? "down " : "up ") + Recorder::token(name));
  if (!down) {
    for (auto it = pedals_down_.begin(); it != pedals_down_.end();)
      if (it->first == name) {
        if (Object* o = world_.find(it->second)) app::pointer(*o, false, it->second, tell_);
        send("up " + Recorder::token(it->second));
        it = pedals_down_.erase(it);
      } else {
        ++it;
      }
    return;
  }
  for (const KeyPedal& p : kKeyPedals) {
    if (name != p.key) continue;
    for (const char* pedal : p.names) {
      Object* o = pedal ? world_.find(pedal) : nullptr;
      if (!o) continue;
      app::pointer(*o, true, pedal, tell_);
      send("down " + Recorder::token(pedal));
      pedals_down_.emplace_back(name, pedal);
      break;
    }
  }
}

void Player::pointer_moved(float x, float y) {
  world_.service<Input>().feed_pointer(x, y);
  pointer_to_record_ = std::array<float, 2>{x, y};
}

void Player::mouse_button(int button, bool down, float x, float y) {
  pointer_moved(x, y);
  if (down && overlay_ && overlay_click(x, y)) return;
  world_.service<Input>().feed_mouse_button(button, down);
  send(std::string("mouse ") + (down ? "down " : "up ") + std::to_string(button));
  if (button != 0) return;
  if (down) {
    const Element* e = frame_.hit(x, y);
    pressed_element_ = 0;
    if (!e || (!e->has_button && !e->has_behaviours)) return;
    Object* o = object_of(*e);
    if (!o) return;
    pressed_element_ = e->handle;
    pressed_path_ = e->path;
    if (e->has_behaviours) {
      app::pointer(*o, true, e->path, tell_);
      send("down " + Recorder::token(e->path));
    }
    return;
  }
  if (!pressed_element_) return;
  const std::uint64_t pressed = std::exchange(pressed_element_, 0);
  Component* c = world_.component(pressed);
  if (!c) return;
  Object& o = c->object();
  const bool listens = std::any_of(o.components().begin(), o.components().end(), [](const auto& k) {
    return dynamic_cast<const Behaviour*>(k.get()) && k->enabled();
  });
  if (listens) {
    app::pointer(o, false, pressed_path_, tell_);
    send("up " + Recorder::token(pressed_path_));
  }
  // A click: released over the element it went down on.
  const Element* over = frame_.hit(x, y);
  if (over && over->handle == pressed && over->has_button) {
    app::press(o, pressed_path_, tell_);
    send("press " + Recorder::token(pressed_path_));
  }
}

void Player::resized(int width, int height) {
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
  if (screen.full_screen() != full_screen_) {
    full_screen_ = screen.full_screen();
    SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  const Resolution size = screen.size();
  if (!full_screen_ && (size.width != window_width_ || size.height != window_height_) &&
      size.width > 0 && size.height > 0) {
    SDL_SetWindowSize(window_, size.width, size.height);
    window_width_ = size.width;
    window_height_ = size.height;
  }
  SDL_ShowCursor(screen.cursor_visible() ? SDL_ENABLE : SDL_DISABLE);
  SDL_SetRelativeMouseMode(screen.cursor_locked() ? SDL_TRUE : SDL_FALSE);
}

void Player::draw() {
  int w = window_width_, h = window_height_;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  frame_ = build_frame(world_, w, h);
  painter_->draw(frame_, world_);
  if (overlay_) draw_overlay();
  SDL_GL_SwapWindow(window_);
}

bool Player::set_vsync(bool on) {
  const int wanted = on ? 1 : 0;
  if (wanted != swap_interval_) swap_interval_ = SDL_GL_SetSwapInterval(wanted) == 0 ? wanted : 0;
  return swap_interval_ == wanted;
}

std::vector<unsigned char> Player::pixels() const {
  return painter_->read_pixels();
}

// ---- F1: frame, state record and inspector ----

void Player::draw_overlay() {
  overlay_lines_.clear();
  const float line = 18;
  const Color text{1, 1, 1, 1}, dim{0.65f, 0.65f, 0.7f, 1}, picked{1, 0.85f, 0.3f, 1};
  const float top = static_cast<float>(frame_.height) - 8;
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
  for (const char* field : kMainStateFields)
    if (const RecordField* f = Records::instance().find("state", field))
      state += std::string(field) + "=" + app::format_value(f->get(world_)) + "  ";
  painter_->text(8, y, state, 13, text);
  y -= line * 1.5f;

  // The object tree, opened along the picked object's ancestors.
  Object* picked_object = nullptr;
  std::function<void(Object&)> seek = [&](Object& o) {
    if (o.id() == picked_) picked_object = &o;
    for (std::size_t i = 0; i < o.child_count() && !picked_object; ++i) seek(*o.child(i));
  };
  for (Object* root : world_.roots()) seek(*root);
  const float column = 8, tree_width = static_cast<float>(frame_.width) * 0.25f;
  std::function<void(Object&, int)> show = [&](Object& o, int depth) {
    if (y < line) return;
    const bool is_picked = &o == picked_object;
    const std::string label = std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                              (o.child_count() ? "+ " : "  ") + o.name();
    painter_->text(column, y, label, 13,
                   is_picked ? picked : (o.active_in_hierarchy() ? text : dim));
    overlay_lines_.push_back({{column, y, tree_width, line}, o.id()});
    y -= line;
    if (picked_object && (picked_object == &o || picked_object->is_descendant_of(o)))
      for (std::size_t i = 0; i < o.child_count(); ++i) show(*o.child(i), depth + 1);
  };
  for (Object* root : world_.roots()) show(*root, 0);

  if (!picked_object) return;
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
    if (const TypeInfo* type = c->type())
      for (const auto& f : type->fields) {
        painter_->text(fx + 12, fy, f.name + " = " + app::format_value(f.get(*c)), 13, text);
        fy -= line;
      }
  }
}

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
