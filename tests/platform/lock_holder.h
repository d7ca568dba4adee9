#pragma once
// Holds a store locked from another process until released, as another program would: with a
// write transaction (`BEGIN EXCLUSIVE`, which in WAL mode still lets others read), or so that
// nothing else can even read it (exclusive locking mode). The child confirms on a pipe once the
// lock is taken, and lets go when the pipe to it closes.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

class LockHolder {
 public:
  enum Mode { writes, everything };
  LockHolder(const std::filesystem::path& file, Mode mode) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release_[1]);
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      const char* sql =
          mode == writes ? "BEGIN EXCLUSIVE" : "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;";
      const char ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1) _exit(4);
      char c;
      while (read(release_[0], &c, 1) > 0) {
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char ok = 0;
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  LockHolder(const LockHolder&) = delete;
  ~LockHolder() { release(); }
  bool locked() const { return locked_; }
  // Lets go of the lock and waits until the holder has closed the store.
  void release() {
    if (child_ <= 0) return;
    close(release_[1]);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int release_[2] = {-1, -1};
  bool locked_ = false;
};
