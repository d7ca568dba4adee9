// Feeds arbitrary bytes to the scene manager as a small content tree, so that file reading,
// includes, template instances and scene loads are all reached: any input must be loaded or
// refused, never crash.
//
// The bytes are cut at each line "====" into up to four files, in this order:
//   scenes/main_menu.json        (build index 0, opened by the scene manager)
//   scenes/main_menu/a.json      (include it as "main_menu/a.json")
//   scenes/main_menu/b.json      (include it from a.json as "b.json")
//   scenes/templates/t.json      (an instance from the top file: "templates/t.json")

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCut = "\n====\n";
constexpr const char* kFiles[] = {"scenes/main_menu.json", "scenes/main_menu/a.json",
                                  "scenes/main_menu/b.json", "scenes/templates/t.json"};

// A content folder of this process's own, made once.
const fs::path& content_dir() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "rushline-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    fs::create_directories(fs::path(pattern) / "scenes" / "main_menu");
    fs::create_directories(fs::path(pattern) / "scenes" / "templates");
    return fs::path(pattern);
  }();
  return dir;
}

// Writes each piece to its file; a file with no piece is removed (a missing include).
void write_tree(std::string_view bytes) {
  for (const char* name : kFiles) {
    const fs::path file = content_dir() / name;
    if (bytes.data() == nullptr) {
      std::error_code ec;
      fs::remove(file, ec);
      continue;
    }
    const std::size_t cut = bytes.find(kCut);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, cut);
    bytes = cut == std::string_view::npos ? std::string_view{} : bytes.substr(cut + kCut.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input still writes an empty top file.
  static const char kNothing = 0;
  write_tree(std::string_view(size ? reinterpret_cast<const char*>(data) : &kNothing, size));
  constexpr float kFrame = 1.0f / 60.0f;
  platform::World world;
  auto& scenes = world.service<platform::Scenes>();
  scenes.set_content_dir(content_dir());
  if (scenes.open(0)) {
    world.step(kFrame);
    // Again through the end-of-frame load and the background load, over the scene in place.
    scenes.load(0);
    world.step(kFrame);
    scenes.load_async(0);
    world.step(kFrame);
    world.step(kFrame);
  }
  return 0;
}
