#pragma once
// Session scripts: one command a line, '#' starts a comment, tokens split on spaces, a token
// with spaces in double quotes.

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

}  // namespace app
