#include "platform/log.h"

namespace platform::log {
namespace {
Sink& sink() {
  static Sink s;
  return s;
}
}  // namespace

void set_sink(Sink s) { sink() = std::move(s); }

bool debug_enabled() { return static_cast<bool>(sink()); }

void debug(std::string_view text) {
  if (sink()) sink()(Level::debug, text);
}

void warning(std::string_view text) {
  if (sink()) sink()(Level::warning, text);
}

std::string where(const std::source_location& site) {
  std::string_view file = site.file_name();
  // Sources are named from the project's own folders, wherever the tree was built.
  for (std::string_view folder : {"/src/", "/tests/", "/bench/"})
    if (auto at = file.rfind(folder); at != std::string_view::npos) {
      file.remove_prefix(at + 1);
      break;
    }
  return std::string(file) + ":" + std::to_string(site.line());
}

}  // namespace platform::log
