#include "platform/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace platform {

namespace {

// Marks a file as this game's store ("RSLN"), so another program's database is not taken for one.
constexpr int kApplicationId = 0x52534C4E;
constexpr const char* kMemory = ":memory:";
constexpr int kBusyStepMs = 5;

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  Statement(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }
  explicit operator bool() const { return stmt_ != nullptr; }

  void bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, const Value& v) {
    if (auto i = v.as<int>()) sqlite3_bind_int(stmt_, index, *i);
    if (auto f = v.as<float>()) sqlite3_bind_double(stmt_, index, *f);
    if (auto s = v.as<std::string>()) bind(index, std::string_view(*s));
    if (v.empty()) sqlite3_bind_null(stmt_, index);
  }
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

  // A key column (TEXT NOT NULL).
  std::string text(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)))
                : std::string();
  }

  Value column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
      case SQLITE_INTEGER:
        return static_cast<int>(sqlite3_column_int64(stmt_, index));
      case SQLITE_FLOAT:
        return static_cast<float>(sqlite3_column_double(stmt_, index));
      case SQLITE_TEXT: {
        // The text is fetched before its length, so that sqlite3_column_bytes counts the bytes of
        // that same UTF-8 form. The string is a copy because SQLite's pointer does not outlive the
        // statement.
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
  // A query that runs without yielding a row also counts as SQLITE_OK. A failed prepare has no
  // step result of its own, so its code comes from the connection.
  rc = !s ? sqlite3_errcode(db) : step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
  return step == SQLITE_ROW ? s.column(0) : Value{};
}

// Whether a file's application id is this game's (compared as the integer it is).
bool ours(const Value& id) {
  const int* i = id.as<int>();
  return i && *i == kApplicationId;
}

int exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string format_float(float f) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 2.5f gives 2.5 and 0.1f gives 0.1.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

int primary(int rc) {
  return rc & 0xff;
}

bool is_busy(int rc) {
  return primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED;
}

// Writes one key (an empty Value deletes it) into a table of key and value.
// Roughly what a write adds to a file.
std::size_t size_of(std::string_view key, const Value& value) {
  const auto* text = value.as<std::string>();
  return key.size() + (text ? text->size() : sizeof(double));
}

int put(sqlite3* db, const char* table, std::string_view key, const Value& value) {
  const bool prefs = std::string_view(table) == "prefs";
  const char* sql = value.empty() && prefs ? "DELETE FROM prefs WHERE key = ?1"
                    : prefs                ? "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                             "ON CONFLICT (key) DO UPDATE SET value = excluded.value"
                                           : "INSERT INTO pending (key, value) VALUES (?1, ?2) "
                                             "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
  Statement s(db, sql);
  if (!s) return sqlite3_errcode(db);
  s.bind(1, key);
  s.bind(2, value);
  const int rc = s.step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Each table holds keys and values; the pending file's null value is a deletion waiting.
constexpr const char* kCreatePrefs =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kCreatePending =
    "CREATE TABLE IF NOT EXISTS pending (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

void limit_size(sqlite3* db) {
  int rc = SQLITE_OK;
  const Value page = query_one(db, "PRAGMA page_size", rc);
  const auto pages = Store::kMaxBytes / static_cast<std::uintmax_t>(std::max(1.0f, page.number()));
  exec(db, ("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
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
  if (auto s = v.as<std::string>()) return "\"" + printable(*s) + "\"";
  return "absent";
}

// ---- Store: opening ----

Store::Store(std::filesystem::path file, NotAStore not_a_store, int lock_wait_ms)
    : file_(std::move(file)), lock_wait_ms_(lock_wait_ms) {
  namespace fs = std::filesystem;
  const bool in_memory = file_ == kMemory;
  std::error_code ec;
  if (!in_memory) {
    // Nothing but a regular file of a store's size is opened: a device or a FIFO would be read
    // without end or block the open.
    if (fs::exists(file_, ec))
      if (auto problem = file_problem(file_, kMaxBytes)) {
        refuse_open(*problem);
        return;
      }
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  }
  Found found = open_file();
  if (found == Found::damaged ||
      (found == Found::foreign && not_a_store == NotAStore::keep_aside && !in_memory)) {
    close();
    move_aside();
    found = open_file();
  }
  settle(found, not_a_store);
  if (writable() && !in_memory && fs::exists(pending_file(), ec)) {
    open_pending();
    flush();
  }
}

Store::~Store() {
  if (writable() && !waiting_.empty() && !flush())
    log::warning("store " + file_.string() +
                 " is still locked by another program: " + std::to_string(waiting_.size()) +
                 " writes wait in " + pending_file().string() + " and are saved by the next run");
  close();
  if (pending_) sqlite3_close_v2(pending_);
}

std::filesystem::path Store::pending_file() const {
  return file_.string() + ".pending";
}

void Store::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int Store::on_busy(void* store, int) {
  auto* self = static_cast<Store*>(store);
  if (self->waited_ms_ >= self->lock_wait_ms_) return 0;
  sqlite3_sleep(kBusyStepMs);
  self->waited_ms_ += kBusyStepMs;
  return 1;
}

namespace {

// The store file as an SQLite URI, so it can be opened with query parameters.
std::string file_uri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(file).string()) {
    // These three have a meaning in a URI: unescaped, a '?' in a folder name would start the
    // query. So a?b becomes a%3Fb.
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

Store::Found Store::open_file() {
  bool unread = false;
  Found found = open_as(file_.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, unread);
  // A read-only store kept in WAL mode cannot be read the ordinary way where no shared-memory
  // file can be made beside it; read-only and then as an unchanging file it can.
  for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
    if (!unread) break;
    close();
    found =
        open_as((file_uri(file_) + query).c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, unread);
  }
  return found;
}

// A file is only taken for broken when SQLite itself says so; a lock or an unreadable file
// leaves it where it is.
Store::Found Store::found_for(int rc) {
  switch (primary(rc)) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Found::foreign;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Found::in_use;
    case SQLITE_READONLY:
      return Found::read_only;
    default:
      return Found::unreachable;
  }
}

Store::Found Store::open_as(const char* name, int flags, bool& unread) {
  unread = false;
  int rc = sqlite3_open_v2(name, &db_, flags, nullptr);
  const auto failed = [&rc] { return found_for(rc); };
  if (rc != SQLITE_OK) return failed();
  sqlite3_busy_handler(db_, &Store::on_busy, this);
  query_one(db_, "PRAGMA application_id", rc);
  unread = primary(rc) == SQLITE_READONLY;
  if (rc != SQLITE_OK) return failed();
  const bool read_only = sqlite3_db_readonly(db_, "main") == 1;
  const Found found = check_contents(read_only, rc);
  if (found != Found::store || rc != SQLITE_OK) return rc != SQLITE_OK ? failed() : found;
  if (read_only) return Found::read_only;
  limit_size(db_);
  for (const char* sql : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", kCreatePrefs})
    if ((rc = exec(db_, sql)) != SQLITE_OK) return failed();
  return Found::store;
}

// Whether the open file is a store of ours (an empty database becomes one), another program's
// database, or ours and damaged.
Store::Found Store::check_contents(bool read_only, int& rc) {
  const Value id = query_one(db_, "PRAGMA application_id", rc);
  if (rc != SQLITE_OK) return Found::foreign;
  if (!ours(id)) {
    // Only an empty database may become a store; anything else belongs to someone else.
    const Value objects = query_one(db_, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) return Found::foreign;
    if (objects.number() != 0) return Found::foreign;
    if (read_only) return Found::store;
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
    rc = exec(db_, mark.c_str());
    return Found::store;
  }
  // Ours: a check that fails or finds the file corrupt says it is damaged.
  const Value check = query_one(db_, "PRAGMA quick_check", rc);
  if (found_for(rc) == Found::foreign) rc = SQLITE_OK;
  const auto* verdict = check.as<std::string>();
  if (rc == SQLITE_OK && (!verdict || *verdict != "ok")) return Found::damaged;
  return Found::store;
}

void Store::refuse_open(const std::string& reason) {
  close();
  access_ = Access::refused;
  problem_ = file_.string() + ": " + reason;
}

void Store::settle(Found found, NotAStore not_a_store) {
  std::string reason;
  switch (found) {
    case Found::store:
      access_ = Access::writable;
      return;
    case Found::read_only:
      // Reads go on from the file as it is.
      access_ = Access::read_only;
      problem_ = "store is read-only";
      break;
    case Found::in_use:
      access_ = Access::in_use;
      problem_ = "store is locked by another program";
      log::warning("store " + file_.string() +
                   " is locked by another program that lets nothing read it: this run starts "
                   "without saved progress and saves nothing");
      close();
      return;
    case Found::foreign:
      if (not_a_store == NotAStore::refuse && file_ != kMemory) {
        refuse_open(db_ && sqlite3_errcode(db_) == SQLITE_NOTADB
                        ? "not a Rushline store (not an SQLite database)"
                        : "not a Rushline store (another program's database)");
        return;
      }
      [[fallthrough]];
    case Found::damaged:
    case Found::unreachable:
      access_ = Access::unavailable;
      problem_ = "store cannot be opened";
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

// ---- Store: writes that wait for a lock ----

// Opens (or makes) the pending file and reads what waits in it, so the run sees it.
void Store::open_pending() {
  if (pending_) return;
  const std::filesystem::path file = pending_file();
  std::error_code ec;
  if (std::filesystem::exists(file, ec))
    if (auto problem = file_problem(file, kMaxBytes)) {
      refusal_ = file.string() + ": " + *problem;
      return;
    }
  if (sqlite3_open_v2(file.c_str(), &pending_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    refusal_ = file.string() + ": " + sqlite3_errmsg(pending_);
    sqlite3_close_v2(pending_);
    pending_ = nullptr;
    return;
  }
  sqlite3_busy_handler(pending_, &Store::on_busy, this);
  limit_size(pending_);
  int rc = SQLITE_OK;
  const Value id = query_one(pending_, "PRAGMA application_id", rc);
  const Value objects = query_one(pending_, "SELECT count(*) FROM sqlite_master", rc);
  if (rc == SQLITE_OK && !ours(id) && objects.number() == 0)
    rc = exec(pending_, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
  const Value marked = query_one(pending_, "PRAGMA application_id", rc);
  if (rc != SQLITE_OK || !ours(marked) ||
      // Kept writes must outlive the run, and a killed run; one sync a write is enough for that.
      exec(pending_, "PRAGMA journal_mode = WAL") != SQLITE_OK ||
      exec(pending_, "PRAGMA synchronous = NORMAL") != SQLITE_OK ||
      exec(pending_, kCreatePending) != SQLITE_OK) {
    refusal_ = file.string() + ": not a list of writes waiting for the store";
    sqlite3_close_v2(pending_);
    pending_ = nullptr;
    return;
  }
  Statement s(pending_, "SELECT key, value FROM pending");
  while (s && s.step() == SQLITE_ROW) waiting_.emplace(s.text(0), s.column(1));
}

bool Store::keep(std::string_view key, const Value& value) {
  waiting_.insert_or_assign(std::string(key), value);
  const std::string locked = "store is locked by another program";
  open_pending();
  const int rc = pending_ ? put(pending_, "pending", key, value) : SQLITE_CANTOPEN;
  if (rc != SQLITE_OK) {
    const std::string why = pending_           ? cause(pending_, rc, size_of(key, value))
                            : refusal_.empty() ? "it cannot be made"
                                               : refusal_;
    return refuse_write(locked + ", and " + pending_file().string() +
                        " cannot keep the write till it is free: " + why);
  }
  if (std::find(told_.begin(), told_.end(), locked) == told_.end()) {
    told_.push_back(locked);
    log::warning("store " + file_.string() +
                 " is locked by another program: play goes on, and what it saves waits in " +
                 pending_file().string() + " until the store is free");
  }
  if (on_write) on_write(key, value);
  return true;
}

bool Store::flush() {
  if (!writable() || (waiting_.empty() && !pending_)) return waiting_.empty();
  // The pending file is held while its writes move, so no other run adds to it meanwhile.
  if (pending_ && exec(pending_, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  const auto rollback = [this] {
    exec(db_, "ROLLBACK");
    if (pending_) exec(pending_, "ROLLBACK");
    return false;
  };
  if (const int rc = exec(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
    if (!is_busy(rc)) refusal_ = cause(db_, rc, 0);
    if (pending_) exec(pending_, "ROLLBACK");
    return false;
  }
  // What other runs left waiting first, then this run's own writes, which are the latest.
  std::vector<std::pair<std::string, Value>> writes;
  if (pending_) {
    Statement s(pending_, "SELECT key, value FROM pending");
    while (s && s.step() == SQLITE_ROW) writes.emplace_back(s.text(0), s.column(1));
  }
  writes.insert(writes.end(), waiting_.begin(), waiting_.end());
  std::size_t adding = 0;
  for (const auto& [key, value] : writes) {
    adding += size_of(key, value);
    if (const int rc = put(db_, "prefs", key, value); rc != SQLITE_OK) {
      refusal_ = cause(db_, rc, adding);
      return rollback();
    }
  }
  if (const int rc = exec(db_, "COMMIT"); rc != SQLITE_OK) {
    refusal_ = cause(db_, rc, adding);
    return rollback();
  }
  // Once in the store, the writes leave the pending file (a crash in between writes them again).
  if (pending_) exec(pending_, "DELETE FROM pending; COMMIT");
  if (!waiting_.empty())
    log::warning("store " + file_.string() + " is free again: the " +
                 std::to_string(waiting_.size()) + " writes that waited are saved");
  waiting_.clear();
  return true;
}

// ---- Store: reads and writes ----

Value Store::get(std::string_view key) const {
  if (auto it = waiting_.find(key); it != waiting_.end()) return it->second;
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
  // Kinds are not converted: a stored 2.5 read with fallback 7 gives 7.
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
  std::map<std::string, Value, std::less<>> merged;
  Statement s(db_, "SELECT key, value FROM prefs");
  while (s && s.step() == SQLITE_ROW) merged.emplace(s.text(0), s.column(1));
  for (const auto& [key, value] : waiting_) merged.insert_or_assign(key, value);
  std::vector<std::pair<std::string, Value>> out;
  for (auto& [key, value] : merged)
    if (!value.empty()) out.emplace_back(key, std::move(value));
  return out;
}

bool Store::get_bool(std::string_view key) const {
  return get_bool(key, false);
}

bool Store::get_bool(std::string_view key, bool fallback) const {
  const Value v = get(key);
  if (v.empty()) return fallback;
  const int* i = v.as<int>();
  // The fallback covers absent keys only: a stored 2, 1.0 or text reads false even when the
  // fallback is true.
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
  // An empty Value must be refused here because write would take it as a delete.
  if (!value.is<int>() && !value.is<float>() && !value.is<std::string>()) return false;
  return write(key, value);
}

bool Store::delete_key(std::string_view key) {
  return write(key, Value{});
}

std::string Store::cause(sqlite3* db, int rc, std::size_t adding) const {
  switch (primary(rc)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "store is locked by another program";
    case SQLITE_READONLY:
      return "store is read-only";
    case SQLITE_FULL: {
      // The file's own bound, or the disk: whichever the write would pass.
      int q = SQLITE_OK;
      const double size = query_one(db, "PRAGMA page_count", q).number() *
                          query_one(db, "PRAGMA page_size", q).number();
      if (size + static_cast<double>(adding) >= static_cast<double>(kMaxBytes))
        return "store is full (at most " + std::to_string(kMaxBytes) + " bytes)";
      return "disk is full";
    }
    case SQLITE_IOERR: {
      const int error = sqlite3_system_errno(db);
      return std::string("disk error") + (error ? std::string(": ") + std::strerror(error) : "");
    }
    default:
      return sqlite3_errmsg(db);
  }
}

bool Store::refuse_write(std::string reason) {
  refusal_ = std::move(reason);
  // Each cause is told once: a run that keeps writing is not flooded with the same line.
  if (std::find(told_.begin(), told_.end(), refusal_) == told_.end()) {
    told_.push_back(refusal_);
    log::warning("store " + file_.string() + ": cannot save progress: " + refusal_);
  }
  return false;
}

bool Store::write(std::string_view key, const Value& value) {
  refusal_.clear();
  if (access_ == Access::in_use) {
    // Unreadable: the run reads what it wrote, and nothing is saved over what it could not see.
    waiting_.insert_or_assign(std::string(key), value);
    return refuse_write(problem_ + " (it cannot even be read, so nothing is saved this run)");
  }
  if (!writable() || !db_) return refuse_write(problem_.empty() ? "store is closed" : problem_);
  // Writes that wait go first, so the store never holds an older value over a newer one.
  if (!waiting_.empty() && !flush()) {
    if (!refusal_.empty()) return refuse_write(refusal_);
    return keep(key, value);
  }
  const int rc = put(db_, "prefs", key, value);
  if (is_busy(rc)) return keep(key, value);
  if (rc != SQLITE_OK) return refuse_write(cause(db_, rc, size_of(key, value)));
  if (on_write) on_write(key, value);
  return true;
}

// ---- Prefs ----

namespace {

// A write as the run tells it, appended to `out`: a long text (a ghost's path, say) by its start
// and length. Numbers and long texts are written without a temporary, so a write in play
// allocates nothing.
void append_written(std::string& out, const Value& v) {
  constexpr std::size_t kShown = 40;
  char number[32];
  if (auto s = v.as<std::string>(); s && s->size() > 2 * kShown) {
    const auto end = std::to_chars(number, number + sizeof number, s->size()).ptr;
    out.append("\"").append(*s, 0, kShown).append("...\" (");
    out.append(number, end).append(" characters)");
  } else if (auto i = v.as<int>()) {
    out.append(number, std::to_chars(number, number + sizeof number, *i).ptr);
  } else if (auto f = v.as<float>()) {
    std::snprintf(number, sizeof number, "%g", static_cast<double>(*f));
    out.append(number);
  } else {
    out.append(describe_stored(v));
  }
}

}  // namespace

Prefs::~Prefs() {
  // The store can outlive this object and its callback captures this, so the hook must be cleared.
  if (store_) store_->on_write = nullptr;
}

void Prefs::attach(Store& store) {
  if (store_) store_->on_write = nullptr;
  store_ = &store;
  store.on_write = [this](std::string_view key, const Value& value) {
    report_.assign("store ").append(key);
    if (value.empty())
      report_.append(" deleted");
    else
      append_written(report_.append(" = "), value);
    world_.report(report_);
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
