#pragma once
// What a saved-progress file itself holds, read past any store logic: the tests that show a write
// reached the disk (or did not) look at the file this way.

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace store_file {

// The integer the file holds under `key`, or nothing when the key is not in the file.
inline std::optional<int> on_disk(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::optional<int> value;
  if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

}  // namespace store_file
