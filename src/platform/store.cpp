#include "platform/store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/log.h"

namespace platform {

namespace {

// Marks a file as this game's store ("RSLN"), so another program's database is not taken for one.
constexpr int kApplicationId = 0x52534C4E;
constexpr const char* kMemory = ":memory:";

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  Statement(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }

  void bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, const Value& v) {
    if (auto i = v.as<int>()) sqlite3_bind_int(stmt_, index, *i);
    if (auto f = v.as<float>()) sqlite3_bind_double(stmt_, index, *f);
    if (auto s = v.as<std::string>()) bind(index, std::string_view(*s));
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

  Value column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
      case SQLITE_INTEGER:
        return static_cast<int>(sqlite3_column_int64(stmt_, index));
      case SQLITE_FLOAT:
        return static_cast<float>(sqlite3_column_double(stmt_, index));
      case SQLITE_TEXT: {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
      }
      default:
        return {};
    }
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The first column of the first row of a query, or an empty Value when the query fails (its
// result code in `rc`: SQLITE_OK when it ran).
Value query_one(sqlite3* db, const char* sql, int& rc) {
  Statement s(db, sql);
  const int step = s.step();
  rc = !s ? sqlite3_errcode(db) : step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
  return step == SQLITE_ROW ? s.column(0) : Value{};
}

int exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string format_float(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

}  // namespace

std::filesystem::path default_store_file() {
  namespace fs = std::filesystem;
  // Relative XDG paths are to be ignored, as the XDG rules say.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "rushline" / "progress.db";
  const char* home = std::getenv("HOME");
  const fs::path base = home && *home ? fs::path(home) : fs::current_path();
  return base / ".local" / "share" / "rushline" / "progress.db";
}

std::string describe_stored(const Value& v) {
  if (auto i = v.as<int>()) return std::to_string(*i);
  if (auto f = v.as<float>()) return format_float(*f);
  if (auto s = v.as<std::string>()) return "\"" + *s + "\"";
  return "absent";
}

// ---- Store ----

Store::Store(std::filesystem::path file, int busy_timeout_ms) : file_(std::move(file)) {
  const bool in_memory = file_ == kMemory;
  if (!in_memory && file_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
  }
  Found found = open_file(busy_timeout_ms);
  if (found == Found::not_a_store && !in_memory) {
    close();
    move_aside();
    found = open_file(busy_timeout_ms);
  }
  settle(found);
}

Store::~Store() {
  close();
}

void Store::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

namespace {
// A file is only taken for broken when SQLite itself says so; a lock or an unreadable file
// leaves it where it is.
int primary(int rc) {
  return rc & 0xff;
}

Store::Found found_for(int rc) {
  switch (primary(rc)) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Store::Found::not_a_store;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Store::Found::in_use;
    case SQLITE_READONLY:
      return Store::Found::read_only;
    default:
      return Store::Found::unreachable;
  }
}

// The store file as an SQLite URI, so it can be opened with query parameters.
std::string file_uri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(file).string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri;
}

}  // namespace

Store::Found Store::open_file(int busy_timeout_ms) {
  bool unread = false;
  Found found =
      open_as(file_.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busy_timeout_ms, unread);
  // A read-only store kept in WAL mode cannot be read the ordinary way where no shared-memory
  // file can be made beside it; read-only and then as an unchanging file it can.
  for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
    if (!unread) break;
    close();
    found = open_as((file_uri(file_) + query).c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                    busy_timeout_ms, unread);
  }
  return found;
}

Store::Found Store::open_as(const char* name, int flags, int busy_timeout_ms, bool& unread) {
  unread = false;
  int rc = sqlite3_open_v2(name, &db_, flags, nullptr);
  if (rc != SQLITE_OK) return found_for(rc);
  sqlite3_busy_timeout(db_, busy_timeout_ms);
  const Value id = query_one(db_, "PRAGMA application_id", rc);
  unread = primary(rc) == SQLITE_READONLY;
  if (rc != SQLITE_OK) return found_for(rc);
  const bool read_only = sqlite3_db_readonly(db_, "main") == 1;
  if (id.number() != kApplicationId) {
    // Only an empty database may become a store; anything else belongs to someone else.
    const Value objects = query_one(db_, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) return found_for(rc);
    if (objects.number() != 0) return Found::not_a_store;
    if (read_only) return Found::read_only;
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
    if ((rc = exec(db_, mark.c_str())) != SQLITE_OK) return found_for(rc);
  } else {
    const Value check = query_one(db_, "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return found_for(rc);
    const auto* verdict = check.as<std::string>();
    if (!verdict || *verdict != "ok") return Found::not_a_store;
  }
  if (read_only) return Found::read_only;
  for (const char* sql : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL",
                          "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) "
                          "WITHOUT ROWID"})
    if ((rc = exec(db_, sql)) != SQLITE_OK) return found_for(rc);
  return Found::store;
}

void Store::settle(Found found) {
  std::string reason;
  switch (found) {
    case Found::store:
      access_ = Access::writable;
      return;
    case Found::read_only:
      // Reads go on from the file as it is.
      access_ = Access::read_only;
      problem_ = "the saved progress is read-only";
      break;
    case Found::in_use:
      access_ = Access::in_use;
      problem_ = "the saved progress is in use by another Rushline";
      break;
    case Found::not_a_store:
    case Found::unreachable:
      access_ = Access::unavailable;
      problem_ = "the saved progress cannot be opened";
      if (db_) reason = std::string(" (") + sqlite3_errmsg(db_) + ")";
      break;
  }
  if (access_ != Access::read_only) close();
  log::warning("store " + file_.string() + ": " + problem_ + reason +
               "; progress will not be saved this run");
}

void Store::move_aside() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(file_, ec)) return;
  int n = 1;
  auto aside = [&](int k) { return fs::path(file_.string() + ".corrupt-" + std::to_string(k)); };
  while (fs::exists(aside(n), ec)) ++n;
  const fs::path target = aside(n);
  fs::rename(file_, target, ec);
  if (ec) {
    log::warning("store " + file_.string() +
                 " is not a valid store and cannot be moved aside: " + ec.message());
    return;
  }
  // A journal left beside the broken file belongs to it, not to the fresh store.
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    const fs::path from(file_.string() + side);
    if (fs::exists(from, ec)) fs::rename(from, fs::path(target.string() + side), ec);
  }
  moved_aside_ = target;
  log::warning("store " + file_.string() + " is not a valid store; moved aside to " +
               target.string() + " and starting a fresh one");
}

Value Store::get(std::string_view key) const {
  Statement s(db_, "SELECT value FROM prefs WHERE key = ?1");
  if (!s) return {};
  s.bind(1, key);
  return s.step() == SQLITE_ROW ? s.column(0) : Value{};
}

bool Store::has_key(std::string_view key) const {
  return !get(key).empty();
}

int Store::get_int(std::string_view key, int fallback) const {
  const Value v = get(key);
  const int* i = v.as<int>();
  return i ? *i : fallback;
}

float Store::get_float(std::string_view key, float fallback) const {
  const Value v = get(key);
  const float* f = v.as<float>();
  return f ? *f : fallback;
}

std::string Store::get_string(std::string_view key, std::string fallback) const {
  Value v = get(key);
  auto* s = v.as<std::string>();
  return s ? *s : fallback;
}

std::vector<std::pair<std::string, Value>> Store::all() const {
  std::vector<std::pair<std::string, Value>> out;
  Statement s(db_, "SELECT key, value FROM prefs ORDER BY key");
  while (s && s.step() == SQLITE_ROW) {
    const Value key = s.column(0);
    if (auto k = key.as<std::string>()) out.emplace_back(*k, s.column(1));
  }
  return out;
}

bool Store::get_bool(std::string_view key) const {
  return get_bool(key, false);
}

bool Store::get_bool(std::string_view key, bool fallback) const {
  const Value v = get(key);
  if (v.empty()) return fallback;
  const int* i = v.as<int>();
  return i && *i == 1;
}

bool Store::set_int(std::string_view key, int value) {
  return write(key, value);
}
bool Store::set_float(std::string_view key, float value) {
  return write(key, value);
}
bool Store::set_string(std::string_view key, std::string_view value) {
  return write(key, std::string(value));
}

bool Store::set(std::string_view key, const Value& value) {
  if (!value.is<int>() && !value.is<float>() && !value.is<std::string>()) return false;
  return write(key, value);
}

bool Store::delete_key(std::string_view key) {
  return write(key, Value{});
}

bool Store::write(std::string_view key, const Value& value) {
  Statement s(db_, value.empty() ? "DELETE FROM prefs WHERE key = ?1"
                                 : "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  if (!writable() || !s) {
    log::warning("store: cannot write " + std::string(key) + ": " +
                 (problem_.empty() ? std::string(sqlite3_errmsg(db_)) : problem_));
    return false;
  }
  s.bind(1, key);
  if (!value.empty()) s.bind(2, value);
  if (s.step() != SQLITE_DONE) {
    log::warning("store: writing " + std::string(key) + " failed: " + sqlite3_errmsg(db_));
    return false;
  }
  if (on_write) on_write(key, value);
  return true;
}

// ---- Prefs ----

Prefs::~Prefs() {
  if (store_) store_->on_write = nullptr;
}

void Prefs::attach(Store& store) {
  if (store_) store_->on_write = nullptr;
  store_ = &store;
  store.on_write = [this](std::string_view key, const Value& value) {
    world_.report(value.empty() ? "store " + std::string(key) + " deleted"
                                : "store " + std::string(key) + " = " + describe_stored(value));
  };
}

Store& Prefs::store() {
  if (!store_) {
    own_ = std::make_unique<Store>(kMemory);
    attach(*own_);
  }
  return *store_;
}

}  // namespace platform
