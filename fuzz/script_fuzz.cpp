// Feeds arbitrary bytes to the session-script parser: lines, tokens, quotes and vectors, then
// every literal, argument, count and number a command could read from the tokens. Any input
// must be split or refused with a line, never crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  int error_line = 0;
  const auto lines = app::split_script(text, error, error_line);
  if (!error.empty() && (error_line < 1 || !lines.empty())) __builtin_trap();
  for (const auto& line : lines) {
    if (line.tokens.empty()) __builtin_trap();
    for (const auto& token : line.tokens) {
      (void)app::parse_literal(token);
      (void)app::parse_argument(token);
      (void)app::parse_count(token.text);
      (void)app::parse_number(token.text);
      (void)app::parse_frame_time(token.text);
    }
  }
  return 0;
}
