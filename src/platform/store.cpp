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

// The first column of the first row of a query, or an empty Value when the query fails.
Value query_one(sqlite3* db, const char* sql, bool* failed = nullptr) {
  Statement s(db, sql);
  const int rc = s.step();
  if (failed) *failed = !s || (rc != SQLITE_ROW && rc != SQLITE_DONE);
  return rc == SQLITE_ROW ? s.column(0) : Value{};
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

Store::Store(std::filesystem::path file) : file_(std::move(file)) {
  const bool in_memory = file_ == kMemory;
  if (!in_memory && file_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
  }
  if (open_valid()) return;
  close();
  if (in_memory) return;
  move_aside();
  if (!open_valid()) {
    close();
    log::warning("store " + file_.string() + " cannot be opened; progress will not be saved");
  }
}

Store::~Store() { close(); }

void Store::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Store::open_valid() {
  if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    return false;
  bool failed = false;
  const Value id = query_one(db_, "PRAGMA application_id", &failed);
  if (failed) return false;
  if (id.number() != kApplicationId) {
    // Only an empty database may become a store; anything else belongs to someone else.
    const Value objects = query_one(db_, "SELECT count(*) FROM sqlite_master", &failed);
    if (failed || objects.number() != 0) return false;
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
    if (!exec(db_, mark.c_str())) return false;
  } else {
    const Value check = query_one(db_, "PRAGMA quick_check", &failed);
    const auto* verdict = check.as<std::string>();
    if (failed || !verdict || *verdict != "ok") return false;
  }
  return exec(db_, "PRAGMA journal_mode = WAL") && exec(db_, "PRAGMA synchronous = FULL") &&
         exec(db_,
              "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) "
              "WITHOUT ROWID");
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
    log::warning("store " + file_.string() + " is not a valid store and cannot be moved aside: " +
                 ec.message());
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

bool Store::has_key(std::string_view key) const { return !get(key).empty(); }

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

bool Store::get_bool(std::string_view key) const { return get_bool(key, false); }

bool Store::get_bool(std::string_view key, bool fallback) const {
  const Value v = get(key);
  if (v.empty()) return fallback;
  const int* i = v.as<int>();
  return i && *i == 1;
}

bool Store::set_int(std::string_view key, int value) { return write(key, value); }
bool Store::set_float(std::string_view key, float value) { return write(key, value); }
bool Store::set_string(std::string_view key, std::string_view value) {
  return write(key, std::string(value));
}

bool Store::set(std::string_view key, const Value& value) {
  if (!value.is<int>() && !value.is<float>() && !value.is<std::string>()) return false;
  return write(key, value);
}

bool Store::delete_key(std::string_view key) { return write(key, Value{}); }

bool Store::write(std::string_view key, const Value& value) {
  Statement s(db_, value.empty() ? "DELETE FROM prefs WHERE key = ?1"
                                 : "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  if (!s) {
    log::warning("store: cannot write " + std::string(key) + ": the store is not open");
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
