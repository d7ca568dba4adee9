#pragma once
// Reading the files the game is given (session scripts, scene files, the font, the store): each
// must be a regular file of at most a stated size, so that a device, a FIFO or a folder in its
// place is refused at once instead of blocking the run or filling its memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Why `file` cannot be read as a regular file of at most `limit` bytes ("not a regular file (a
// folder)", "larger than 1048576 bytes", "cannot be opened: No such file or directory"), or
// nothing when it can. Never opens anything but a regular file, so it never blocks.
std::optional<std::string> file_problem(const std::filesystem::path& file, std::uintmax_t limit);

// The whole text of a regular file of at most `limit` bytes; nothing, with the reason in
// `problem` (as file_problem gives it), for anything else. A file that grows past the limit while
// it is read is refused too.
std::optional<std::string> read_bounded_file(const std::filesystem::path& file,
                                             std::uintmax_t limit, std::string& problem);

// `text` as it may be shown on one line: control characters written as \xNN (\t, \n, \r by
// name), cut after `limit` bytes with "…" and the whole length ("… (300000 bytes)").
std::string printable(std::string_view text, std::size_t limit = 80);

}  // namespace platform
