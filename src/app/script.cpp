/*
 * Turns session script text into numbered lines of tokens, and single tokens into typed values.
 * split_script cuts the text at newlines, and each line passes through split_line and then
 * join_vectors, so a vector written with spaces arrives as one token. The parse functions work on
 * one piece of text at a time and return nullopt for whatever they cannot read in full. A token's
 * quoted flag survives the splitting because the value parsers use it to tell the text "true" from
 * the boolean.
 */
#include "app/script.h"

#include <charconv>
#include <cmath>

#include "platform/files.h"

namespace app {

using platform::Value;

namespace {

// Quotes have no escapes, and a quote or # also ends a bare word: a"b c"#d gives a, then the
// quoted b c. Treating \r as a blank lets files with CRLF line ends read the same.
std::vector<Token> split_line(std::string_view line, std::string& error) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        error = "unterminated quoted string";
        return {};
      }
      tokens.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
             line[end] != '"' && line[end] != '#')
        ++end;
      tokens.push_back({std::string(line.substr(i, end - i)), false});
      i = end;
    }
  }
  return tokens;
}

// "(1," "2," "3)" written apart are one vector token.
void join_vectors(std::vector<Token>& tokens) {
  std::vector<Token> out;
  for (auto& t : tokens) {
    // A vector stays open until its text ends with ')', so an unclosed one takes in the bare words
    // after it; a quoted token stops the joining.
    const bool open = !out.empty() && !out.back().quoted && out.back().text.starts_with('(') &&
                      !out.back().text.ends_with(')');
    if (open && !t.quoted)
      out.back().text += t.text;
    else
      out.push_back(std::move(t));
  }
  tokens = std::move(out);
}

}  // namespace

// The caller must pass `error` in empty, since any text in it counts as a failure of the current
// line. `error_line` is set only on failure, counting from 1.
std::vector<Line> split_script(std::string_view text, std::string& error, int& error_line) {
  // Editors may start a UTF-8 file with a byte-order mark; it is no part of the first command.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty() || number == 0) {
    ++number;
    const std::size_t nl = text.find('\n');
    const std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    std::vector<Token> tokens = split_line(raw, error);
    if (!error.empty()) {
      error_line = number;
      return {};
    }
    join_vectors(tokens);
    // Blank and comment lines yield no entry but are still counted, so numbers match the file.
    if (!tokens.empty()) lines.push_back({number, std::move(tokens)});
  }
  return lines;
}

std::string quote(std::string_view text) {
  return "'" + platform::printable(text) + "'";
}

std::optional<int> parse_count(std::string_view text) {
  int n = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Checking the end pointer rejects trailing text such as "12x"; empty or overflowing input is
  // caught by the error code.
  if (ec != std::errc{} || p != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

std::optional<float> parse_number(std::string_view text) {
  float f = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
  if (ec != std::errc{} || p != text.data() + text.size() || !std::isfinite(f)) return std::nullopt;
  return f;
}

std::optional<float> parse_frame_time(std::string_view text) {
  auto s = parse_number(text);
  if (!s || *s < kMinFrameTime || *s > kMaxFrameTime) return std::nullopt;
  return s;
}

namespace {

std::optional<Value> parse_numeric(std::string_view text) {
  // The spelling picks the type: "3" is an int, "3.0" and "3e2" are floats. A whole number too
  // large for int is refused, not turned into a float.
  if (text.find_first_of(".eE") == std::string_view::npos) {
    int i = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
    if (ec == std::errc{} && p == text.data() + text.size()) return Value(i);
    return std::nullopt;
  }
  if (auto f = parse_number(text)) return Value(*f);
  return std::nullopt;
}

std::optional<Value> parse_vector(std::string_view text) {
  if (!text.starts_with('(') || !text.ends_with(')')) return std::nullopt;
  // Both parentheses are present here, so the size is at least 2; "()" leaves an empty part, which
  // parse_number refuses.
  text = text.substr(1, text.size() - 2);
  std::vector<float> parts;
  while (true) {
    const std::size_t comma = text.find(',');
    auto part = parse_number(text.substr(0, comma));
    if (!part) return std::nullopt;
    parts.push_back(*part);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (parts.size() == 3) return Value(platform::Vec3{parts[0], parts[1], parts[2]});
  if (parts.size() == 4) return Value(platform::Color{parts[0], parts[1], parts[2], parts[3]});
  return std::nullopt;
}

}  // namespace

std::optional<Value> parse_literal(const Token& token) {
  if (token.quoted) return Value(token.text);
  if (token.text == "true") return Value(true);
  if (token.text == "false") return Value(false);
  if (token.text == "absent") return Value();
  if (token.text.starts_with('(')) return parse_vector(token.text);
  return parse_numeric(token.text);
}

// Unlike parse_literal, bare true, false, absent and vectors give nullopt here.
std::optional<Value> parse_argument(const Token& token) {
  if (token.quoted) return Value(token.text);
  return parse_numeric(token.text);
}

}  // namespace app
