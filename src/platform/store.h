#pragma once
// Saved progress: a persistent key-value store of integers, floats and strings on SQLite.
//
// Every write is one transaction, durable when the call returns (WAL journal, synchronous=FULL).
// Keys and values only ever travel as bound parameters.
//
// Another program holding the store locked never stalls play: the store waits for it at most
// kLockWaitMs over the whole run, then keeps each write in "<file>.pending" (a small database of
// its own, durable too) and in memory, so the run reads what it wrote. What waits there is
// written into the store as soon as a later write or the end of the run finds it free, or by the
// next run that opens it. A locked store is never moved aside.
//
// The file must be a regular file of at most kMaxBytes (nothing else is opened), and one that
// is a Rushline store (marked with the game's application id), an empty database or no file
// yet. Anything else is refused and left untouched; only at the game's own default place is a
// broken file moved aside to "<file>.corrupt-<n>" (never deleted) for a fresh store. A store of
// ours that fails its check is moved aside wherever it is. A read-only store is read and never
// written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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
  // The largest store file opened; writes never grow the store past it.
  static constexpr std::uintmax_t kMaxBytes = 16u << 20;
  // How long the store waits in all, over its whole life, for another program's lock.
  static constexpr int kLockWaitMs = 250;

  // What becomes of a file in the store's place that is not a store: refused (a file the
  // player named), or moved aside for a fresh store (the game's own default place).
  enum class NotAStore { refuse, keep_aside };

  // What opening the file found: a store to read and write (writes may wait for a lock), one to
  // read only, one another program holds so locked that it cannot even be read, one that could
  // not be opened, or a file refused outright (not regular, too large, another program's).
  enum class Access { writable, read_only, in_use, unavailable, refused };

  // Opens (or creates) the store file, creating its directories. The name ":memory:" keeps
  // the store in memory only (tests, worlds without saved progress).
  explicit Store(std::filesystem::path file, NotAStore not_a_store = NotAStore::refuse,
                 int lock_wait_ms = kLockWaitMs);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // Writes what still waits, or leaves it in the pending file for the next run.
  ~Store();

  const std::filesystem::path& file() const { return file_; }
  // Where writes wait while the store is locked: "<file>.pending".
  std::filesystem::path pending_file() const;
  // Where a broken file found at open was moved, if one was.
  const std::optional<std::filesystem::path>& moved_aside() const { return moved_aside_; }
  Access access() const { return access_; }
  bool writable() const { return access_ == Access::writable; }
  bool refused() const { return access_ == Access::refused; }
  // Why writes are refused ("store is read-only"), or, when refused, why the file was
  // ("FILE: not a regular file (a FIFO)"); empty when writable.
  const std::string& problem() const { return problem_; }
  // Why the last write was refused ("store is locked by another program", "disk is full").
  const std::string& refusal() const { return refusal_; }
  // How many of this run's writes wait for the store to be free.
  std::size_t waiting() const { return waiting_.size(); }
  // How long the store has waited for other programs' locks, in all (at most kLockWaitMs).
  int waited_ms() const { return waited_ms_; }

  bool has_key(std::string_view key) const;
  int get_int(std::string_view key, int fallback = 0) const;
  float get_float(std::string_view key, float fallback = 0) const;
  std::string get_string(std::string_view key, std::string fallback = {}) const;
  // The value as last written (int, float or string), or an empty Value when absent.
  Value get(std::string_view key) const;
  // Every key and value, ordered by key.
  std::vector<std::pair<std::string, Value>> all() const;

  // Booleans are integers 1/0. Without a default an absent key reads false; with one, the
  // default. A stored value is true exactly when it is the integer 1.
  bool get_bool(std::string_view key) const;
  bool get_bool(std::string_view key, bool fallback) const;

  // Each write returns true once it is durable: in the store, or kept in the pending file while
  // the store is locked. False when refused (refusal() says why).
  bool set_int(std::string_view key, int value);
  bool set_float(std::string_view key, float value);
  bool set_string(std::string_view key, std::string_view value);
  bool set_bool(std::string_view key, bool value) { return set_int(key, value ? 1 : 0); }
  // Writes an int, float or string Value; false for any other kind.
  bool set(std::string_view key, const Value& value);
  bool delete_key(std::string_view key);

  // Writes into the store what waits in the pending file and in memory, if the store is free
  // now (waiting no longer than the run's lock wait has left); true when nothing waits.
  bool flush();

  // Told of every completed write: the key and the new value (empty when deleted).
  std::function<void(std::string_view key, const Value& value)> on_write;

 private:
  enum class Found { store, read_only, foreign, damaged, in_use, unreachable };
  Found open_file();
  // One way of opening the file; `unread` when it opened but is too read-only to be read.
  Found open_as(const char* name, int flags, bool& unread);
  Found check_contents(bool read_only, int& rc);
  static Found found_for(int rc);
  void settle(Found found, NotAStore not_a_store);
  void refuse_open(const std::string& reason);
  void close();
  void move_aside();
  void open_pending();
  bool keep(std::string_view key, const Value& value);
  bool write(std::string_view key, const Value& value);
  bool refuse_write(std::string reason);
  // The cause of a failed SQLite call on `db` in a player's words; `adding` is about how many
  // bytes the failed write would have added.
  std::string cause(sqlite3* db, int rc, std::size_t adding) const;
  static int on_busy(void* store, int attempts);

  std::filesystem::path file_;
  std::optional<std::filesystem::path> moved_aside_;
  Access access_ = Access::unavailable;
  std::string problem_;
  std::string refusal_;
  std::vector<std::string> told_;  // causes already warned about (each is told once)
  sqlite3* db_ = nullptr;
  sqlite3* pending_ = nullptr;  // the pending file, once it is needed
  // The writes that wait for the store (an empty Value: deleted), as reads must see them.
  std::map<std::string, Value, std::less<>> waiting_;
  int lock_wait_ms_;
  int waited_ms_ = 0;
};

// How a stored value is written in reports and dumps: 3, 2.5, "text" (a long text cut short).
std::string describe_stored(const Value& value);

// The process's saved progress as the game scripts reach it: world.service<Prefs>().store().
// The store itself outlives the world and its scenes; the runner attaches it.
class Prefs : public Service {
 public:
  explicit Prefs(World& world) : world_(world) { report_.reserve(kReportRoom); }
  ~Prefs() override;

  // Attaches the store and reports its writes through the world ("store KEY = VALUE").
  void attach(Store& store);
  bool has_store() const { return store_ != nullptr; }
  // The attached store; a world that was given none keeps a private one in memory.
  Store& store();

 private:
  static constexpr std::size_t kReportRoom = 256;
  World& world_;
  Store* store_ = nullptr;
  std::unique_ptr<Store> own_;
  std::string report_;  // the last write as told ("store KEY = VALUE"), its room kept
};

}  // namespace platform
