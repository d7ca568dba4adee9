// Feeds arbitrary bytes to the scene loader: any input must be loaded or refused, never crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::World world;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::load_scene_text(world, text, "fuzz.json");
  world.step(1.0f / 60.0f);
  return 0;
}
