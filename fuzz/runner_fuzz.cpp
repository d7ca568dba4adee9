// Plays arbitrary bytes as a session script on the shipped content, as `rushline run` does:
// every command, path, target and value a script can name reaches the runner and the game, on a
// fresh world and an in-memory store each time. Any input must play, fail or be refused with a
// line, never crash. A play stops after a few seconds of game frames, so that one input cannot
// ask for a simulated day.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/runner.h"
#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMostFrames = 300;

// Says nothing: the fuzzer's own report is what matters.
class Silent : public app::Output {
 public:
  Silent() : Output(true) {}
  void event(double, std::string_view) override {}
  void echo(std::string_view) override {}
  void dump(std::string_view) override {}
  void error(std::string_view) override {}
};

// The script's file, in a folder of this process's own.
const fs::path& script_file() {
  static const fs::path file = [] {
    std::string pattern = (fs::temp_directory_path() / "rushline-fuzz-runner-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern) / "input.session";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(script_file(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  app::Options options;
  options.content = RUSHLINE_CONTENT_DIR;
  options.quiet = true;
  platform::Store store(":memory:");
  platform::World world;
  app::prepare_world(world, store, options);
  Silent out;
  int frames = 0;
  const app::Status status = app::play_session(world, script_file(), store, options, out,
                                               [&frames] { return ++frames < kMostFrames; });
  if (status != app::kPassed && status != app::kFailed && status != app::kMalformed)
    __builtin_trap();
  return 0;
}
