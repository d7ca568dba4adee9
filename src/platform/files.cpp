/*
 * Opens, stamps and reads regular files under a size limit, and makes text fit to show on one
 * line. file_problem and read_bounded_file both go through open_regular, which checks the name,
 * opens it and checks the open descriptor again; a Descriptor then closes it on each way out.
 * Failures come back as text for the caller, not as exceptions of this code's own.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a file";
}

// Why a file of this status is refused, or nothing.
std::optional<std::string> status_problem(const struct stat& st, std::uintmax_t limit) {
  if (!S_ISREG(st.st_mode)) return "not a regular file (" + kind_of(st.st_mode) + ")";
  if (static_cast<std::uintmax_t>(st.st_size) > limit)
    return "larger than " + std::to_string(limit) + " bytes";
  return std::nullopt;
}

// Reads errno, so call it straight after the failed call, before another one can overwrite it.
std::string cannot_open() {
  return std::string("cannot be opened: ") + std::strerror(errno);
}

std::int64_t nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp stamp_of(const struct stat& st) {
  return {static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino),
          static_cast<std::uintmax_t>(st.st_size), nanoseconds(st.st_mtim),
          nanoseconds(st.st_ctim)};
}

// Closes the descriptor on scope exit.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a file that its status says is regular and checks the opened file again, since the
// name may have been changed in between; -1 with the reason in `problem` otherwise.
int open_regular(const std::filesystem::path& file, std::uintmax_t limit, std::string& problem,
                 FileStamp* stamp = nullptr) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    problem = cannot_open();
    return -1;
  }
  if (auto p = status_problem(st, limit)) {
    problem = *p;
    return -1;
  }
  // Non-blocking, so that a FIFO put there since the check cannot hold the open.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    problem = cannot_open();
    return -1;
  }
  // fstat describes the very file that will be read, whatever its name points to by now. The text
  // is built before the close below, which could change errno.
  const auto opened = ::fstat(fd, &st) != 0 ? cannot_open() : status_problem(st, limit);
  if (opened) {
    problem = *opened;
    ::close(fd);
    return -1;
  }
  if (stamp) *stamp = stamp_of(st);
  return fd;
}

}  // namespace

std::optional<std::string> file_problem(const std::filesystem::path& file, std::uintmax_t limit) {
  std::string problem;
  // The open itself is the test; the descriptor is closed again on return.
  const Descriptor d{open_regular(file, limit, problem)};
  if (d.fd < 0) return problem;
  return std::nullopt;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::optional<std::string> read_bounded_file(const std::filesystem::path& file,
                                             std::uintmax_t limit, std::string& problem,
                                             FileStamp* stamp) {
  const Descriptor d{open_regular(file, limit, problem, stamp)};
  if (d.fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
    // A signal interrupted the call before it read anything, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::string("cannot be read: ") + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return text;
    // Counts the bytes really read, since the size seen at the open may be out of date. Testing
    // before the append keeps `text` within `limit`.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      problem = "larger than " + std::to_string(limit) + " bytes";
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string printable(std::string_view text, std::size_t limit) {
  std::string out;
  // For example, "abc€" is 6 bytes; a limit of 4 falls inside the three-byte sign, so the cut
  // steps back to 3 and shows "abc".
  std::size_t shown = text.size() > limit ? limit : text.size();
  // Cut on a character boundary: UTF-8 continuation bytes stay with the character they end.
  while (shown > 0 && shown < text.size() &&
         (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
    --shown;
  for (std::size_t i = 0; i < shown; ++i) {
    // Unsigned, because where char is signed the UTF-8 bytes from 0x80 up would be negative and be
    // escaped as control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (shown < text.size()) out += "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace platform
