#pragma once
// The window player: a window (SDL2) that draws the world each frame and feeds the player's
// mouse and keys into the same engine the headless runner drives, optionally recording them as
// a session script that `rushline run` replays to the same state.
//
// Input. Everything a person does reaches the game only through the input service, as the
// session commands `key`, `pointer`, `mouse`, `touch` and `pad` feed it headless, and is
// recorded as those commands: keys by their lower-case names ("escape" is the back key, "f5" the
// full-screen key), the mouse and each finger at pixels of the game's screen, a gamepad through
// SDL's game controller API (plugged in or out while playing). The input service presses the
// on-screen controls from there (platform/input.h, platform/bindings.h). F1 shows the frame,
// the state record's main fields, the key and gamepad bindings and an inspector of the object
// tree (click a line to pick an object).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/runner.h"
#include "player/view.h"

struct SDL_Window;
struct _SDL_GameController;
struct SDL_TouchFingerEvent;
union SDL_Event;

namespace player {

class Painter;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool hidden = false;  // drawn offscreen only (tests, benchmarks, screenshots)
};

// Writes the player's input as a session script: frame counts between the commands.
class Recorder {
 public:
  explicit Recorder(const std::filesystem::path& file);
  bool ok() const { return static_cast<bool>(out_); }
  void command(const std::string& line);
  void frame() { ++frames_; }
  // Writes the frames still owed; the script then ends where the play did.
  void finish();
  // A token as the session reader reads it back (quoted when it holds a space).
  static std::string token(const std::string& text);

 private:
  void flush_frames();
  std::ofstream out_;
  std::uint64_t frames_ = 0;
};

class Player {
 public:
  // Opens the window and its OpenGL context; `ok()` says whether that worked.
  Player(platform::World& world, WindowOptions options);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool ok() const { return painter_ != nullptr; }
  const std::string& error() const { return error_; }

  // Handles the window's events between two frames. False once the window was closed.
  bool handle_events();
  // Draws the world as it is now and shows it.
  void draw();
  const Frame& frame() const { return frame_; }
  // The last drawn picture, RGBA rows from the top.
  std::vector<unsigned char> pixels() const;
  int width() const { return frame_.width; }
  int height() const { return frame_.height; }

  // Records from now on; a screen of another size than the game's first is recorded first, so
  // that the replay lays out the controls where they were pressed.
  void record(Recorder* recorder);
  // Called after every world step, so the recording counts it.
  void stepped();
  // Applies the game's display requests (full screen, window size) to the window.
  void follow_screen();
  // Swaps wait for the display's vertical sync. False when the display cannot do it.
  bool set_vsync(bool on);
  // Where the actions this player sends are told.
  void set_tell(app::Tell tell) { tell_ = std::move(tell); }
  // Hears the player's own keys first (the sound's F9, F10, F11), down and up: true when it took
  // the key, which then goes no further.
  void set_own_keys(std::function<bool(int sdl_key, bool down)> keys) {
    own_keys_ = std::move(keys);
  }

  // How the window shows the mouse pointer now (docs/playing.md, "The pointer"): shown or
  // hidden, and kept inside the window or free. It is never captured.
  struct PointerMode {
    bool shown = true;
    bool confined = false;
  };
  PointerMode pointer_mode() const;

  // Feeds one SDL event (the tests make synthetic ones). False for a close request.
  bool handle(const SDL_Event& event);

 private:
  void key(const std::string& name, bool down);
  void mouse_button(int button, bool down, int x, int y);
  void pointer_moved(int x, int y);
  void finger(const SDL_TouchFingerEvent& f);
  void pad_event(const SDL_Event& event);
  std::array<float, 2> drawn_pixel(int x, int y) const;
  std::array<float, 2> screen_pixel(float x, float y) const;
  std::array<float, 2> window_point_on_screen(int x, int y) const;
  void resized(int width, int height);
  void draw_overlay();
  void draw_bindings(float top);
  bool overlay_click(float x, float y);
  void send(const std::string& line);

  platform::World& world_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<Painter> painter_;
  std::string error_;
  Frame frame_;
  int window_width_ = 0, window_height_ = 0;
  bool full_screen_ = false;
  int swap_interval_ = -1;  // as last asked of SDL; -1 before the first request
  Recorder* recorder_ = nullptr;
  app::Tell tell_ = [](std::string_view) {};
  std::function<bool(int, bool)> own_keys_;
  // The last move of each pointer, finger and gamepad axis, recorded once something else
  // happens or the frame ends.
  std::map<std::string, std::string> pending_moves_;
  std::vector<_SDL_GameController*> pads_;
  bool overlay_press_ = false;                    // the mouse press went down on the inspector
  std::optional<std::array<float, 2>> mouse_at_;  // the mouse, in pixels of the drawn picture
  // The inspector.
  bool overlay_ = false;
  std::uint64_t picked_ = 0;
  struct Line {
    Rect rect;
    std::uint64_t object;
  };
  std::vector<Line> overlay_lines_;
};

// rushline play: the game in a window.
struct PlayOptions {
  int frames = 0;  // 0: until the window closes
  std::optional<std::filesystem::path> screenshot, session, record;
  std::optional<std::filesystem::path> audio_out;  // a WAV file of what was heard
  // Draws each screen state the session marks (`screen NAME`) as DIR/NAME.png, and all of them
  // small on DIR/contact_sheet.png.
  std::optional<std::filesystem::path> gallery;
  WindowOptions window;
};

// Reads the options of `play` beyond the shared ones; false for an argument it does not know.
// `value` hands out the next argument (null when there is none).
bool take_play_option(std::string_view arg, const std::function<const char*()>& value,
                      PlayOptions& options, std::string& error);

int play_command(const app::Options& options, const PlayOptions& play);
// `play` as a command of the command line: its usage, its own options and play_command.
app::Command play_command_line();

}  // namespace player

// The window player's module gives the program its `play` through this (src/main.cpp loads it).
extern "C" void rushline_player_command(app::Command& command);
