#pragma once
// The window player: a window (SDL2) that draws the world each frame and feeds the player's
// mouse and keys into the same engine the headless runner drives, optionally recording them as
// a session script that `rushline run` replays to the same state.
//
// Input. Keys reach the input service by their lower-case names ("escape" is the back key, "f5"
// the full-screen key). A mouse button reaches it as "mouseN"; on an on-screen element the
// press also goes down/up to its behaviours, and a release over the same element clicks its
// button, exactly as the session commands `down`, `up` and `press` do. Driving keys press the
// on-screen pedals by their object names (kKeyPedals). F1 shows the frame, the state record's
// main fields and an inspector of the object tree (click a line to pick an object).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/runner.h"
#include "player/view.h"

struct SDL_Window;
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

  void record(Recorder* recorder) { recorder_ = recorder; }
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

  // Feeds one SDL event (the tests make synthetic ones). False for a close request.
  bool handle(const SDL_Event& event);

 private:
  void key(const std::string& name, bool down);
  void mouse_button(int button, bool down, float x, float y);
  void pointer_moved(float x, float y);
  std::array<float, 2> drawn_pixel(int x, int y) const;
  void resized(int width, int height);
  void draw_overlay();
  bool overlay_click(float x, float y);
  void send(const std::string& line);
  platform::Object* object_of(const Element& e) const;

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
  std::optional<std::array<float, 2>> pointer_to_record_;
  std::uint64_t pressed_element_ = 0;  // object id of the element a mouse press went down on
  std::string pressed_path_;
  std::vector<std::pair<std::string, std::string>> pedals_down_;  // key, object name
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
