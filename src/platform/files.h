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

// What tells one version of a file from another without reading it: the file itself (device and
// inode), its size and the times of its last write and last change of any kind (which no copy
// keeps, so a file copied over another with its old write time still differs).
struct FileStamp {
  std::uintmax_t device = 0, inode = 0, size = 0;
  std::int64_t written_ns = 0, changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file as it stands (links followed); nothing when it cannot be looked at.
std::optional<FileStamp> file_stamp(const std::filesystem::path& file);

// The whole text of a regular file of at most `limit` bytes; nothing, with the reason in
// `problem` (as file_problem gives it), for anything else. A file that grows past the limit while
// it is read is refused too. `stamp`, when given, receives the stamp of the file opened, taken
// before its text is read.
std::optional<std::string> read_bounded_file(const std::filesystem::path& file,
                                             std::uintmax_t limit, std::string& problem,
                                             FileStamp* stamp = nullptr);

// `text` as it may be shown on one line: control characters written as \xNN (\t, \n, \r by
// name), cut after `limit` bytes with "…" and the whole length ("… (300000 bytes)").
std::string printable(std::string_view text, std::size_t limit = 80);

}  // namespace platform
