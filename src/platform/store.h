#pragma once
// Saved progress: a persistent key-value store of integers, floats and strings on SQLite.
//
// Every write is one transaction, durable when the call returns (WAL journal, synchronous=FULL).
// Keys and values only ever travel as bound parameters. Only a file that SQLite finds is no
// database, that fails its quick check or that is another program's database is moved aside to
// "<file>.corrupt-<n>" (never deleted) and a fresh store starts in its place. A store another
// process holds locked is waited for (the busy timeout), then left untouched and not written this
// run; a read-only store is read and never written.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"
#include "platform/world.h"

struct sqlite3;

namespace platform {

// $XDG_DATA_HOME/rushline/progress.db, else $HOME/.local/share/rushline/progress.db.
std::filesystem::path default_store_file();

class Store {
 public:
  // How long an open or a write waits for another process holding the store locked.
  static constexpr int kBusyTimeoutMs = 5000;

  // What opening the file found: a store to read and write, one to read only, one another
  // process holds locked, or a file that could not be opened at all.
  enum class Access { writable, read_only, in_use, unavailable };

  // Opens (or creates) the store file, creating its directories. The name ":memory:" keeps
  // the store in memory only (tests, worlds without saved progress).
  explicit Store(std::filesystem::path file, int busy_timeout_ms = kBusyTimeoutMs);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  const std::filesystem::path& file() const { return file_; }
  // Where a broken file found at open was moved, if one was.
  const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }
  Access access() const { return access_; }
  // What opening a file found (a store, one to read only, a broken file, one held locked, or
  // one that cannot be opened).
  enum class Found { store, read_only, not_a_store, in_use, unreachable };
  bool writable() const { return access_ == Access::writable; }
  // Why writes are refused ("the saved progress is read-only"); empty when writable.
  const std::string& problem() const { return problem_; }

  bool has_key(std::string_view key) const;
  int get_int(std::string_view key, int fallback = 0) const;
  float get_float(std::string_view key, float fallback = 0) const;
  std::string get_string(std::string_view key, std::string fallback = {}) const;
  // The stored value as it is (int, float or string), or an empty Value when absent.
  Value get(std::string_view key) const;
  // Every key and value, ordered by key.
  std::vector<std::pair<std::string, Value>> all() const;

  // Booleans are integers 1/0. Without a default an absent key reads false; with one, the
  // default. A stored value is true exactly when it is the integer 1.
  bool get_bool(std::string_view key) const;
  bool get_bool(std::string_view key, bool fallback) const;

  // Each write returns true once it is durable.
  bool set_int(std::string_view key, int value);
  bool set_float(std::string_view key, float value);
  bool set_string(std::string_view key, std::string_view value);
  bool set_bool(std::string_view key, bool value) { return set_int(key, value ? 1 : 0); }
  // Writes an int, float or string Value; false for any other kind.
  bool set(std::string_view key, const Value& value);
  bool delete_key(std::string_view key);

  // Told of every completed write: the key and the new value (empty when deleted).
  std::function<void(std::string_view key, const Value& value)> on_write;

 private:
  Found open_file(int busy_timeout_ms);
  // One way of opening the file; `unread` when it opened but is too read-only to be read.
  Found open_as(const char* name, int flags, int busy_timeout_ms, bool& unread);
  void settle(Found found);
  void close();
  void move_aside();
  bool write(std::string_view key, const Value& value);

  std::filesystem::path file_;
  std::optional<std::filesystem::path> moved_aside_;
  Access access_ = Access::unavailable;
  std::string problem_;
  sqlite3* db_ = nullptr;
};

// How a stored value is written in reports and dumps: 3, 2.5, "text".
std::string describe_stored(const Value& value);

// The process's saved progress as the game scripts reach it: world.service<Prefs>().store().
// The store itself outlives the world and its scenes; the runner attaches it.
class Prefs : public Service {
 public:
  explicit Prefs(World& world) : world_(world) {}
  ~Prefs() override;

  // Attaches the store and reports its writes through the world ("store KEY = VALUE").
  void attach(Store& store);
  bool has_store() const { return store_ != nullptr; }
  // The attached store; a world that was given none keeps a private one in memory.
  Store& store();

 private:
  World& world_;
  Store* store_ = nullptr;
  std::unique_ptr<Store> own_;
};

}  // namespace platform
