#include "platform/log.h"

namespace platform::log {
namespace {
struct Listener {
  Sink sink;
  bool with_debug = false;
};
// The program's own output, chosen once by the program: no state of any run.
Listener& listener() {
  static Listener l;
  return l;
}
}  // namespace

void set_sink(Sink s, bool with_debug) {
  listener() = {std::move(s), with_debug};
}

bool debug_enabled() {
  return listener().sink && listener().with_debug;
}

void debug(std::string_view text) {
  if (debug_enabled()) listener().sink(Level::debug, text);
}

void warning(std::string_view text) {
  if (listener().sink) listener().sink(Level::warning, text);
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
