// rushline play: the game in a window, optionally driven by a session, recorded, or ending in a
// screenshot.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/script.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "player/audio_out.h"
#include "player/draw.h"
#include "player/player.h"
#include "player/text.h"

namespace player {

using namespace platform;

// A true result means the option belongs to this command, not that its value was good: a bad value
// also returns true and leaves its message in `error`. The name is tested before value() is
// called, so no value is asked for on behalf of an option that is not in the list.
bool take_play_option(std::string_view arg, const std::function<const char*()>& value,
                      PlayOptions& options, std::string& error) {
  if (arg != "--frames" && arg != "--screenshot" && arg != "--session" && arg != "--record" &&
      arg != "--size" && arg != "--audio-out" && arg != "--gallery")
    return false;
  const char* v = value();
  if (!v) return true;
  if (arg == "--frames") {
    auto n = app::parse_count(v);
    // Zero is refused because `frames` uses it for no limit: done() and the --screenshot check
    // both test it as a flag.
    if (!n || *n == 0)
      error = "--frames takes a positive whole number";
    else
      options.frames = *n;
  } else if (arg == "--size") {
    int w = 0, h = 0;
    // Both numbers must be read: "1280x720" gives 2, while "1280" alone gives 1 and is refused.
    // The limits themselves, 64 and 8192, are allowed.
    if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
      error = "--size takes WIDTHxHEIGHT in pixels (64 to 8192)";
    else
      options.window.width = w, options.window.height = h;
  } else if (arg == "--screenshot") {
    options.screenshot = v;
  } else if (arg == "--audio-out") {
    options.audio_out = v;
  } else if (arg == "--session") {
    options.session = v;
  } else if (arg == "--gallery") {
    options.gallery = v;
  } else {
    // Only --record is left here, because the list at the top let nothing else through. A name
    // added to that list without a branch of its own would end up as the recording's file.
    options.record = v;
  }
  return true;
}

namespace {

constexpr const char* kPlayUsage = R"(usage: rushline play [OPTIONS]

The game in a window, from the main menu, or driven by a session script.
  --size WxH          window size in pixels, 64 to 8192 (default 1280x720)
  --frames N          end after N frames (with --session: at the end of the session or after
                      N frames, whichever is later)
  --session FILE      drive the frames by a session script; without --frames the window stays
                      open for play once the script ends, unless --screenshot is given
  --screenshot FILE   draw offscreen (no window shown) and write the last frame as a PNG when
                      the play ends: needs --frames or --session to end it
  --record FILE       write the player's input as a session script (not with --session)
  --audio-out FILE    write what is heard as a WAV file (48 kHz, 16-bit stereo), with or
                      without a sound device; a session's sound is the same every run
  --gallery DIR       with --session: draw offscreen each screen state the session marks
                      (`screen NAME`) as DIR/NAME.png, and DIR/contact_sheet.png of them all;
                      the play ends with the session
A window needs a display (X11 or Wayland): without one, play says so and exits 2 at once;
--screenshot draws offscreen and needs none.
Exit status: 0 when the play ended, 1 when the window or a file could not be made, 2 for a
malformed command line or session script, or no display to open the window on.
)";

// Without a display SDL falls back to drawing offscreen, where a window nobody sees would play
// on until killed. A driver asked for by name (SDL_VIDEODRIVER) is taken as meant.
bool no_display() {
  // An empty SDL_VIDEODRIVER counts as not set. SDL names its current driver only once video has
  // started, so this must be asked after the Player is made; before that the null driver would
  // read as no display.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The gallery's pictures, and a contact sheet of them a sixth of their size, kColumns a row.
class Gallery {
 public:
  explicit Gallery(std::filesystem::path dir) : dir_(std::move(dir)) {}
  bool add(const std::string& name, int width, int height, const std::vector<unsigned char>& rgba) {
    // The thumbnail is kept whether or not the full picture can be written, so the contact sheet
    // still has a cell for each screen added.
    thumbs_.push_back(shrink(width, height, rgba));
    return write_png(dir_ / (name + ".png"), width, height, rgba);
  }
  bool finish() const {
    // A session that marked no screen writes no sheet, and that is not a failure.
    if (thumbs_.empty()) return true;
    // The first thumbnail sets the size of each cell. A later one that is larger is cropped to it,
    // and a smaller one leaves background showing.
    const int w = thumbs_[0].width, h = thumbs_[0].height, gap = 4;
    const int columns = std::min<int>(kColumns, static_cast<int>(thumbs_.size()));
    // Rounded up, so that a part-filled row still gets its space: 10 thumbnails in 8 columns make
    // (10 + 7) / 8 = 2 rows.
    const int rows = (static_cast<int>(thumbs_.size()) + columns - 1) / columns;
    // The gap stands before each cell and once after the last. Thumbnails of 213x120 in 8 columns
    // and 2 rows make a sheet 8 * 217 + 4 = 1740 wide and 2 * 124 + 4 = 252 high.
    const int sheet_w = columns * (w + gap) + gap, sheet_h = rows * (h + gap) + gap;
    std::vector<unsigned char> sheet(static_cast<std::size_t>(sheet_w) * sheet_h * 4, 24);
    // The fill above gave the alpha bytes the background's 24 too; they are made opaque here.
    for (std::size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
    for (std::size_t t = 0; t < thumbs_.size(); ++t) {
      // With those sizes thumbnail 9 falls in column 1 of row 1, so its corner is at x 4 + 217 =
      // 221 and y 4 + 124 = 128.
      const int x0 = gap + static_cast<int>(t % columns) * (w + gap);
      const int y0 = gap + static_cast<int>(t / columns) * (h + gap);
      for (int y = 0; y < std::min(h, thumbs_[t].height); ++y)
        std::copy_n(&thumbs_[t].rgba[static_cast<std::size_t>(y) * thumbs_[t].width * 4],
                    std::min(w, thumbs_[t].width) * 4,
                    &sheet[(static_cast<std::size_t>(y0 + y) * sheet_w + x0) * 4]);
    }
    return write_png(dir_ / "contact_sheet.png", sheet_w, sheet_h, sheet);
  }

 private:
  static constexpr int kColumns = 8, kShrink = 6;
  struct Thumb {
    int width, height;
    std::vector<unsigned char> rgba;
  };
  // Each pixel the mean of a kShrink x kShrink block.
  static Thumb shrink(int width, int height, const std::vector<unsigned char>& rgba) {
    // The division drops the pixels that do not fill a block, so no block reads past the right or
    // bottom edge: 1280x720 becomes 213x120, and the last 2 columns are left out.
    Thumb t{width / kShrink, height / kShrink, {}};
    t.rgba.resize(static_cast<std::size_t>(t.width) * t.height * 4);
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x)
        for (int c = 0; c < 4; ++c) {
          // Each channel is summed by itself; 36 bytes add up to at most 9180, far inside an int.
          int sum = 0;
          for (int dy = 0; dy < kShrink; ++dy)
            for (int dx = 0; dx < kShrink; ++dx)
              sum +=
                  rgba[((static_cast<std::size_t>(y) * kShrink + dy) * width + x * kShrink + dx) *
                           4 +
                       c];
          t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4 + c] =
              static_cast<unsigned char>(sum / (kShrink * kShrink));
        }
    return t;
  }
  std::filesystem::path dir_;
  std::vector<Thumb> thumbs_;
};

// Holds the window to a frame rate; SDL's clock, never the world's.
class Pacer {
 public:
  // `next_` is the moment the coming frame is due, in counter ticks. Each call moves it on by one
  // period from the last due time rather than from now, so a frame that ran 3 ms late is followed
  // by a wait 3 ms shorter and the average rate holds. The rate must be above zero, as it divides.
  void wait(int frames_per_second) {
    const Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 period = SDL_GetPerformanceFrequency() / static_cast<Uint64>(frames_per_second);
    // Being late by up to four periods, about 67 ms at 60 frames per second, is caught up by not
    // sleeping. Zero marks the first call.
    if (next_ == 0 || now > next_ + period * 4) next_ = now;  // fell behind: start afresh
    next_ += period;
    // The ticks are unsigned, so the subtraction is made only when the due time is still ahead.
    // The delay is cut to whole milliseconds, 16 for a wait of 16.67, but `next_` keeps the exact
    // time and the loss does not add up.
    if (next_ > now)
      SDL_Delay(static_cast<Uint32>((next_ - now) * 1000 / SDL_GetPerformanceFrequency()));
  }

 private:
  Uint64 next_ = 0;
};

// The run's output; a button press it tells is heard as a click.
class HeardOutput : public app::Output {
 public:
  using app::Output::Output;
  // Borrowed from the AudioOut, and null until play_command has made one: events told before then
  // are written without a click.
  Mixer* mixer = nullptr;
  void event(double now, std::string_view text) override {
    // The click hangs on the wording of the event: "press " at the start, and no " ignored: "
    // anywhere. Changing that wording where it is reported would silence the buttons or make
    // refused presses click.
    if (mixer && text.starts_with("press ") && text.find(" ignored: ") == std::string_view::npos)
      mixer->click();
    app::Output::event(now, text);
  }
};

}  // namespace

app::Command play_command_line() {
  // Shared by the two lambdas below, which outlive this function: the first fills the options in
  // as arguments are read, the second plays with them.
  auto play = std::make_shared<PlayOptions>();
  return {"play",
          "the game in a window",
          kPlayUsage,
          false,
          [play](std::string_view arg, const app::OptionValue& value, app::Options&,
                 std::string& error) { return take_play_option(arg, value, *play, error); },
          [play](const app::Options& options) { return play_command(options, *play); }};
}

int play_command(const app::Options& given, const PlayOptions& play) {
  // A copy, because the gallery hooks its own `on_screen` into the options further down.
  app::Options options = given;
  if (play.gallery && !play.session) {
    std::fprintf(stderr, "rushline: --gallery draws the screens a session marks; give --session\n");
    return app::kMalformed;
  }
  if (play.record && play.session) {
    std::fprintf(stderr, "rushline: --record takes the player's own input; leave out --session\n");
    return app::kMalformed;
  }
  // With neither, done() would stay false for a hidden window, and the play would run until the
  // game itself asked to quit.
  if (play.screenshot && !play.frames && !play.session) {
    std::fprintf(stderr, "rushline: --screenshot needs --frames or --session to end the play\n");
    return app::kMalformed;
  }
  HeardOutput out(options.quiet);
  log::set_sink([&out](log::Level level, std::string_view text) {
    if (level == log::Level::warning) out.warning(text);
  });
  // Asked before the store and the window are opened, so that a bad choice of font ends the
  // command without a window showing up.
  if (const auto problem = chosen_font_problem()) {
    out.error(*problem);
    return app::kMalformed;
  }
  const auto store = app::open_store(options, default_store_file());
  if (store->refused()) {
    out.error(store->problem());
    return app::kMalformed;
  }
  World world;
  app::prepare_world(world, *store, options);
  // Set after prepare_world, so reports made while the world is being prepared do not pass through
  // this handler.
  world.on_report = [&](std::string_view text) { out.event(world.time().now_precise(), text); };

  WindowOptions window = play.window;
  // A screenshot or a gallery hides the window whatever the options say. `interactive` below
  // follows from this, and with it the drawing of every frame, the pacing and the vertical sync.
  window.hidden = window.hidden || play.screenshot.has_value() || play.gallery.has_value();
  Player player(world, window);
  if (!player.ok()) {
    std::fprintf(stderr, "rushline: %s\n", player.error().c_str());
    return 1;
  }
  // This has to follow the Player, whose constructor starts SDL video and so settles the driver
  // that no_display() looks at.
  if (!window.hidden && no_display()) {
    std::fprintf(stderr,
                 "rushline: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                 "unset); --screenshot draws without one\n");
    return app::kMalformed;
  }
  player.set_tell([&](std::string_view text) { out.event(world.time().now_precise(), text); });
  AudioOut audio(world, play.audio_out, store.get());
  if (!audio.ok()) {
    std::fprintf(stderr, "rushline: cannot write %s\n", play.audio_out->c_str());
    return 1;
  }
  out.mixer = &audio.mixer();
  // Returning true for both the press and the release keeps these keys from the game and from a
  // recording; only the press changes the sound.
  player.set_own_keys([&audio](int key, bool down) {
    constexpr std::pair<SDL_Keycode, AudioOut::Change> kSoundKeys[] = {
        {SDLK_F9, AudioOut::Change::mute},
        {SDLK_F10, AudioOut::Change::quieter},
        {SDLK_F11, AudioOut::Change::louder}};
    for (auto [k, change] : kSoundKeys)
      if (k == key) {
        if (down) audio.change(change);
        return true;
      }
    return false;
  });
  std::optional<Gallery> gallery;
  bool gallery_ok = true;
  if (play.gallery) {
    std::error_code ec;
    // The error code is not read: a folder that could not be made shows up when a picture cannot
    // be written into it.
    std::filesystem::create_directories(*play.gallery, ec);
    gallery.emplace(*play.gallery);
    options.on_screen = [&](World&, const std::string& name) {
      // A hidden play does not draw its session frames, so the marked screen is drawn here before
      // its pixels are read.
      player.draw();
      // add() stands to the left of the && so that one failed picture does not keep the later ones
      // from being written.
      gallery_ok =
          gallery->add(name, player.width(), player.height(), player.pixels()) && gallery_ok;
    };
  }
  std::optional<Recorder> recorder;
  if (play.record) {
    recorder.emplace(*play.record);
    if (!recorder->ok()) {
      std::fprintf(stderr, "rushline: cannot write %s\n", play.record->c_str());
      return 1;
    }
    // Attached before the main menu opens, so the lines Player::record writes for an unusual
    // window size come ahead of all frames and input.
    player.record(&*recorder);
  }

  auto& app = world.service<App>();
  const bool interactive = !window.hidden;
  // A session's sound follows its frames alone, so that it is the same every time.
  const bool live = interactive && !play.session;
  Pacer pacer;
  bool open = true;
  // The frame rate the window keeps: the game's target, else 60. A recording steps the world by
  // the fixed frame time so that `rushline run` replays it exactly.
  // With no target the display's vertical sync paces the window when the game asks for it (and
  // the display can); otherwise the window waits out each frame itself.
  auto pace = [&] {
    const int target = app.target_frame_rate() > 0 ? app.target_frame_rate() : 60;
    // A recording never relies on the display's sync, and a target set by the game wins over it.
    const bool vsync = !recorder && app.target_frame_rate() <= 0 && app.vsync_count() > 0;
    // Asked again every frame, so a change of setting takes effect at once. The last `&& vsync`
    // matters because set_vsync(false) also returns true when it succeeds, and that must not skip
    // the wait.
    const bool synced = interactive && player.set_vsync(vsync) && vsync;
    // For a recording the rate comes from the fixed step, rounded to the nearest whole number: a
    // step of 0.016667 s gives 59.999 + 0.5, cut to 60.
    if (interactive && !synced)
      pacer.wait(recorder ? static_cast<int>(1 / options.frame_time + 0.5f) : target);
    // The step is the nominal one, not a measured time: a target of 30 moves the world by 1/30 s a
    // frame.
    return recorder || !interactive ? options.frame_time : 1.0f / static_cast<float>(target);
  };
  // A session plays to its end whatever --frames says; then the play ends after the frames,
  // or, without them, when the session ends unless a window is open for play.
  bool session_over = !play.session;
  auto stopped = [&] { return !open || app.quit_requested(); };
  auto done = [&] {
    // While a session is still running only a closed window or a quit counts, so --frames cannot
    // cut it short.
    if (stopped() || !session_over) return stopped();
    // The world's count includes the session's frames: a session that ends at frame 100 under
    // --frames 300 leaves 200 to play.
    if (play.frames) return world.frame() >= static_cast<std::uint64_t>(play.frames);
    return play.session && !interactive;
  };
  // Does for a session's frames what the main loop below does for the others. Returning false
  // tells the session that the window was closed or the game quit.
  auto after_frame = [&] {
    player.stepped();
    audio.frame(live);
    player.follow_screen();
    open = player.handle_events() && open;
    if (interactive) player.draw();
    // Only the waiting is wanted here; the step that pace() returns is not used.
    if (interactive) pace();
    return !stopped();
  };

  const Uint64 started = SDL_GetPerformanceCounter();
  // Taken before the session starts, so the summary counts the session's frames but none the world
  // had before.
  const std::uint64_t first_frame = world.frame();
  if (play.session) {
    const app::Status status =
        app::play_session(world, *play.session, *store, options, out, after_frame);
    // A malformed session ends the command at once, with no summary, contact sheet or screenshot.
    if (status == app::kMalformed) return status;
    session_over = true;
  } else if (!world.service<Scenes>().open(0)) {
    std::fprintf(stderr, "rushline: the main menu failed to load\n");
    return app::kMalformed;
  }
  float frame_time = options.frame_time;
  // The gallery ends with the session that marks its screens.
  while (!gallery && !done()) {
    open = player.handle_events() && open;
    // Asked again after the events, so that closing the window does not step the world once more.
    if (done()) break;
    world.step(frame_time);
    player.stepped();
    audio.frame(live);
    player.follow_screen();
    // A hidden play draws only the frame that ends it, which is why done() is asked again after
    // the step.
    if (interactive || done()) player.draw();
    if (interactive) frame_time = pace();
  }
  if (recorder) recorder->finish();
  const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - started) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
  const std::uint64_t frames = world.frame() - first_frame;
  if (!options.quiet && seconds > 0)
    std::printf("played %llu frames in %.2f s (%.1f frames per second)\n",
                static_cast<unsigned long long>(frames), seconds,
                static_cast<double>(frames) / seconds);
  // finish() comes first so that the sheet is written even when one of the pictures failed.
  if (gallery && !(gallery->finish() && gallery_ok)) {
    std::fprintf(stderr, "rushline: cannot write the gallery in %s\n", play.gallery->c_str());
    return 1;
  }
  if (play.screenshot) {
    // Needed even after the loop: a hidden play that ended with its session has not drawn its last
    // frame, and pixels() only reads back what was drawn.
    player.draw();
    if (!write_png(*play.screenshot, player.width(), player.height(), player.pixels())) {
      std::fprintf(stderr, "rushline: cannot write %s\n", play.screenshot->c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace player

void rushline_player_command(app::Command& command) {
  // Replaces the whole command, so nothing set in it before survives.
  command = player::play_command_line();
}
