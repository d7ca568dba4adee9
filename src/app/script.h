#pragma once
// Session scripts: one command a line, '#' starts a comment, tokens split on spaces, a token
// with spaces in double quotes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace app {

struct Token {
  std::string text;
  bool quoted = false;
};

struct Line {
  int number = 0;
  std::vector<Token> tokens;  // never empty
};

// Splits script text into lines of tokens; blank and comment-only lines are left out.
// A "(x, y, z)" vector written with spaces is one token. On a bad line, `error` says why and
// `error_line` where.
std::vector<Line> split_script(std::string_view text, std::string& error, int& error_line);

// A literal as `set` and `expect` write it: a number (int, or float with a decimal point or an
// exponent), true/false, a quoted string, a vector "(x,y,z)" or colour "(r,g,b,a)", or
// `absent` (an empty Value). Nothing when the token is none of these.
std::optional<platform::Value> parse_literal(const Token& token);

// The argument of `call`: an int, a float or a quoted string.
std::optional<platform::Value> parse_argument(const Token& token);

// Non-negative whole number / positive number, for frames, load and frame times.
std::optional<int> parse_count(std::string_view text);
std::optional<float> parse_number(std::string_view text);

// Script text as errors echo it: in single quotes, control characters escaped, cut after 80
// bytes ("'xxxx… (300000 bytes)'").
std::string quote(std::string_view text);

// Bounds that keep every command finite and the clocks' arithmetic meaningful.
inline constexpr int kMaxFrames = 10'000'000;  // frames one command may run
inline constexpr float kMaxSeconds = 86'400;   // what one `seconds` may ask: a simulated day
inline constexpr float kMinFrameTime = 1e-4f;  // frame times, seconds
inline constexpr float kMaxFrameTime = 10;
inline constexpr float kMaxTimeScale = 100;                  // `set time.scale` takes 0 to this
inline constexpr std::uintmax_t kMaxScriptBytes = 1u << 20;  // a session script file
// A frame time from kMinFrameTime to kMaxFrameTime seconds; nothing for any other text.
std::optional<float> parse_frame_time(std::string_view text);

}  // namespace app
