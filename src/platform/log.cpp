#include "platform/log.h"

#include <set>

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

void warning_once(std::string_view subject, std::string_view text, std::source_location site) {
  static std::set<std::string> seen;
  std::string key = std::string(site.file_name()) + ":" + std::to_string(site.line()) + ":" +
                    std::string(subject);
  if (seen.insert(std::move(key)).second) warning(text);
}

}  // namespace platform::log
