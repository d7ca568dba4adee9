#pragma once
// Debug lines and warnings. Quiet by default: a sink set by the program decides what is shown.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace platform::log {

enum class Level { debug, warning };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink; an empty sink silences everything. Debug lines reach it only when asked for.
void set_sink(Sink sink, bool with_debug = false);
// Whether debug lines are shown (so callers can skip building a line nobody reads).
bool debug_enabled();
void debug(std::string_view text);
void warning(std::string_view text);
// "src/objectives/GameWin.cpp:204": a call site as a warning names it.
std::string where(const std::source_location& site);

}  // namespace platform::log
