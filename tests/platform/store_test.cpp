/*
 * Checks the key-value Store that keeps progress in an SQLite file, and the reports Prefs makes of
 * its writes. Many tests write through one Store, let it close, then open the file again or read
 * it with on_disk, which separates what reached the disk from what the store merely holds in
 * memory. LockHolder stands in for another program that has the file locked, Warnings collects
 * what the store logs meanwhile, and forked processes play writers that are killed or compete. Two
 * policies for files that are no store are covered too: moving them aside and refusing them.
 */
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "lock_holder.h"
#include "platform/log.h"
#include "support/store_file.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

fs::path fresh_dir(const std::string& name) {
  // The process id keeps test runs of other checkouts on this machine out of each other's way.
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("store_test_" + name + "_" + std::to_string(getpid()));
  // Process ids come round again, so a folder with this very name may be left from an older run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Covers the five kinds of stored value once without a default and once with true. The name
// ":memory:" makes SQLite keep the database in memory, so no file is involved.
TEST(StoreEncodings, BooleansReadWithAndWithoutDefault) {
  Store store(":memory:");
  store.set_int("one", 1);
  store.set_int("zero", 0);
  store.set_int("two", 2);
  store.set_string("text", "1");
  struct Case {
    const char* key;
    bool without_default;
    bool with_default_true;
  };
  // The default counts only for an absent key. A stored 2 or the text "1" reads as false even when
  // the default is true, unlike get_int, which falls back to its default on a wrong type.
  const Case cases[] = {
      {"absent", false, true}, {"one", true, true},    {"zero", false, false},
      {"two", false, false},   {"text", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.get_bool(c.key), c.without_default) << c.key;
    EXPECT_EQ(store.get_bool(c.key, true), c.with_default_true) << c.key;
  }
  store.set_bool("flag", true);
  // A boolean is stored as the number 1, so it can be read as an int as well.
  EXPECT_EQ(store.get("flag").number(), 1);
}

TEST(Store, KeepsIntsFloatsAndStringsAcrossReopening) {
  // fresh_dir doesn't make "deeper", so the store has to create the missing folder itself.
  const fs::path file = fresh_dir("reopen") / "deeper" / "progress.db";
  std::vector<std::string> writes;
  {
    Store store(file);
    // The callback refers to writes, which is declared outside the block and so outlives the
    // store.
    store.on_write = [&](std::string_view key, const Value& v) {
      writes.push_back(std::string(key) + "=" + describe_stored(v));
    };
    EXPECT_TRUE(store.set_int("LEVEL_2_LOCKED", 0));
    EXPECT_TRUE(store.set_float("speed", 2.5f));
    EXPECT_TRUE(store.set_string("USER_NAME", "Ann O'Neil"));
    // A key is data, never SQL.
    EXPECT_TRUE(store.set_int("x'); DROP TABLE prefs; --", 5));
    EXPECT_TRUE(store.set_int("gone", 1));
    EXPECT_TRUE(store.delete_key("gone"));
  }
  // A deletion is reported like a write, with "absent" for the value: five sets and one delete
  // give six entries in order.
  EXPECT_EQ(writes,
            (std::vector<std::string>{"LEVEL_2_LOCKED=0", "speed=2.5", "USER_NAME=\"Ann O'Neil\"",
                                      "x'); DROP TABLE prefs; --=5", "gone=1", "gone=absent"}));
  Store again(file);
  EXPECT_FALSE(again.moved_aside());
  EXPECT_TRUE(again.has_key("LEVEL_2_LOCKED"));
  // The default 9 differs from the stored 0, so a lost key couldn't pass for a kept one.
  EXPECT_EQ(again.get_int("LEVEL_2_LOCKED", 9), 0);
  EXPECT_FLOAT_EQ(again.get_float("speed"), 2.5f);
  EXPECT_EQ(again.get_string("USER_NAME"), "Ann O'Neil");
  EXPECT_EQ(again.get_int("x'); DROP TABLE prefs; --"), 5);
  EXPECT_FALSE(again.has_key("gone"));
  // A read of the wrong type gives the default.
  EXPECT_EQ(again.get_int("USER_NAME", 7), 7);
  EXPECT_EQ(again.get_int("FIRSTTIMEOPENING", 1), 1);
  // Five keys were set and "gone" was deleted again, which leaves 4.
  EXPECT_EQ(again.all().size(), 4u);
}

TEST(Store, AFileThatIsNoStoreAtTheGamesOwnPlaceIsMovedAsideAndAFreshStoreStarts) {
  const fs::path dir = fresh_dir("garbage");
  const fs::path file = dir / "progress.db";
  std::ofstream(file) << "this is not a database, just some words typed into a file";
  {
    // The block closes this store before the file is opened again below.
    Store store(file, Store::NotAStore::keep_aside);
    ASSERT_TRUE(store.moved_aside());
    EXPECT_EQ(*store.moved_aside(), dir / "progress.db.corrupt-1");
    EXPECT_TRUE(store.set_int("k", 1));
  }
  std::ifstream kept(dir / "progress.db.corrupt-1");
  std::string first_word;
  kept >> first_word;
  EXPECT_EQ(first_word, "this");
  EXPECT_EQ(Store(file).get_int("k"), 1);

  // Another program's database is not ours either: moved aside, next number.
  fs::remove(file);
  // The old file was removed first; otherwise the songs table would be added to a real store and
  // not make a foreign database.
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE songs (title TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  Store store(file, Store::NotAStore::keep_aside);
  ASSERT_TRUE(store.moved_aside());
  // Number 1 is taken by the first file, so the earlier copy isn't overwritten.
  EXPECT_EQ(*store.moved_aside(), dir / "progress.db.corrupt-2");
  EXPECT_FALSE(store.has_key("k"));
}

// Reads in binary so that a comparison covers each byte. A file that can't be opened gives an
// empty string.
std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Without keep_aside the store must not touch a file it doesn't recognise, whether that is plain
// text or a valid database of other tables.
TEST(Store, AChosenFileThatIsNotAStoreIsRefusedAndLeftUntouched) {
  const fs::path dir = fresh_dir("foreign");
  const fs::path words = dir / "notes.txt";
  std::ofstream(words) << "a shopping list, not a database";
  const fs::path songs = dir / "songs.db";
  sqlite3* db = nullptr;
  sqlite3_open(songs.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('one')", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  const std::pair<fs::path, std::string> cases[] = {
      {words, "not a Rushline store (not an SQLite database)"},
      {songs, "not a Rushline store (another program's database)"},
  };
  for (const auto& [file, why] : cases) {
    const std::string before = bytes_of(file);
    {
      Store store(file);
      EXPECT_TRUE(store.refused()) << file;
      EXPECT_EQ(store.problem(), file.string() + ": " + why);
      EXPECT_FALSE(store.moved_aside());
    }
    EXPECT_EQ(bytes_of(file), before) << file;
  }
  // Also rules out new files beside the two, such as a journal or a renamed copy.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"notes.txt", "songs.db"}));
}

// A writer process writes keys 1..N and confirms each completed write on a pipe; it is killed at
// varying moments, and every confirmed write must be there afterwards.
TEST(Store, EveryConfirmedWriteSurvivesTheWriterBeingKilled) {
  const fs::path file = fresh_dir("kill") / "progress.db";
  constexpr int kRounds = 50;
  int total_confirmed = 0;
  for (int round = 0; round < kRounds; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child only writes to the pipe, and the parent only reads from it.
      close(pipe_fds[0]);
      Store store(file);
      for (int i = 1; i < 100000; ++i) {
        if (!store.set_int("r" + std::to_string(round) + "_" + std::to_string(i), i)) _exit(3);
        // The number is sent after set_int has returned true, so a number in the pipe stands for a
        // finished write. _exit ends the child without running the test program's own clean-up,
        // which belongs to the parent.
        if (write(pipe_fds[1], &i, sizeof i) != sizeof i) _exit(4);
      }
      _exit(0);
    }
    // While the parent kept a write end open, the reading loop after the kill would never see the
    // end of the pipe and would hang.
    close(pipe_fds[1]);
    // Kill after a varying number of confirmations (none at all: while it opens the store).
    const int kill_after = (round * 37) % 41;
    std::set<int> confirmed;
    int i = 0;
    // Round 0 waits for none, round 1 for 37, round 2 for 74 % 41 = 33. As 37 and 41 share no
    // factor, rounds 0 to 40 hit each count from 0 to 40 once.
    while (static_cast<int>(confirmed.size()) < kill_after &&
           read(pipe_fds[0], &i, sizeof i) == sizeof i)
      confirmed.insert(i);
    // SIGKILL can't be caught, so the writer gets no chance to close its store. Numbers it sent
    // before dying stay in the pipe, and the next loop collects them as confirmed too.
    kill(child, SIGKILL);
    while (read(pipe_fds[0], &i, sizeof i) == sizeof i) confirmed.insert(i);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Fails if the writer ended by itself, for instance through _exit(3) after a refused write.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << status;

    Store store(file);
    // A store cut off in the middle of a write must be recovered, not taken for a corrupt file.
    ASSERT_FALSE(store.moved_aside()) << "round " << round;
    // All rounds share one file, so the round is part of the key. Written values start at 1, so
    // the default -1 means a lost write.
    for (int k : confirmed)
      ASSERT_EQ(store.get_int("r" + std::to_string(round) + "_" + std::to_string(k), -1), k)
          << "round " << round << " write " << k;
    total_confirmed += static_cast<int>(confirmed.size());
  }
  // Makes sure that writes were really confirmed; with none, the loop above would check nothing.
  EXPECT_GT(total_confirmed, kRounds);
}

std::string lock_key(int level) {
  return "LEVEL_" + std::to_string(level) + "_LOCKED";
}

using store_file::on_disk;

// A store with the first-run level locks, as a first run leaves it.
fs::path first_run_store(const std::string& name) {
  const fs::path file = fresh_dir(name) / "progress.db";
  Store store(file);
  // Level 1 is stored as 0 and levels 2 to 15 as 1. The store closes on return, before a test
  // takes a lock on the file.
  for (int level = 1; level <= 15; ++level) store.set_bool(lock_key(level), level > 1);
  return file;
}

// Collects log lines for as long as it lives. The sink points at this object, so it must outlive
// the stores whose closing messages a test wants to see.
struct Warnings {
  Warnings() {
    log::set_sink([this](log::Level, std::string_view text) { lines.emplace_back(text); });
  }
  ~Warnings() { log::set_sink(nullptr); }
  std::vector<std::string> lines;
};

TEST(Store, ALockHeldForTheWholeRunNeitherStallsNorLosesAWrite) {
  const fs::path file = first_run_store("locked_run");
  Warnings warnings;
  // This kind of lock keeps writes out while the store can still read the saved progress.
  LockHolder holder(file, LockHolder::writes);
  ASSERT_TRUE(holder.locked());
  {
    Store store(file);
    ASSERT_TRUE(store.writable());
    // Many writes, as a long run makes: each is kept, and reads see the latest.
    for (int round = 0; round < 20; ++round)
      for (int level = 2; level <= 15; ++level)
        ASSERT_TRUE(store.set_bool(lock_key(level), round % 2 == 0)) << store.refusal();
    // Leaves each of the 14 levels at 0, whatever the rounds before wrote.
    for (int level = 2; level <= 15; ++level) store.set_bool(lock_key(level), false);
    EXPECT_TRUE(store.delete_key(lock_key(1)));
    EXPECT_FALSE(store.get_bool(lock_key(15)));
    EXPECT_FALSE(store.has_key(lock_key(1)));
    // Of the 15 keys one is deleted, and reads already take that into account.
    EXPECT_EQ(store.all().size(), 14u);
    // There were 20 * 14 + 14 + 1 = 295 calls, but only the latest state of a key waits: 14 values
    // and one deletion.
    EXPECT_EQ(store.waiting(), 15u);
    // However many writes, the store waited for the lock once, and briefly.
    EXPECT_LE(store.waited_ms(), Store::kLockWaitMs);
    EXPECT_EQ(on_disk(file, lock_key(15)), 1) << "the file is locked: nothing reached it yet";
  }
  // One warning comes when the lock is met and one when the store closes, not one for each write.
  ASSERT_EQ(warnings.lines.size(), 2u);
  EXPECT_EQ(warnings.lines[0], "store " + file.string() +
                                   " is locked by another program: play goes on, and what it "
                                   "saves waits in " +
                                   file.string() + ".pending until the store is free");
  EXPECT_EQ(warnings.lines[1], "store " + file.string() +
                                   " is still locked by another program: 15 writes wait in " +
                                   file.string() + ".pending and are saved by the next run");
  holder.release();

  // Opening the store with the lock gone is enough to carry the waiting writes into the file.
  Store next_run(file);
  EXPECT_EQ(next_run.waiting(), 0u);
  for (int level = 2; level <= 15; ++level) EXPECT_EQ(on_disk(file, lock_key(level)), 0) << level;
  // The deletion waited as well and is carried out, so no value is found.
  EXPECT_FALSE(on_disk(file, lock_key(1)));
  // A locked store must not be mistaken for a damaged one and moved aside.
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path().string().find("corrupt"), std::string::npos) << entry.path();
}

TEST(Store, WritesThatWaitedAreSavedOnceTheLockIsLetGoMidRun) {
  const fs::path file = first_run_store("lock_let_go");
  Warnings warnings;
  // Held in an optional so that reset() can end the run while the file is still to be checked.
  std::optional<Store> run(std::in_place, file);
  Store& store = *run;
  {
    LockHolder holder(file, LockHolder::writes);
    ASSERT_TRUE(holder.locked());
    EXPECT_TRUE(store.set_bool(lock_key(2), false));
    EXPECT_EQ(store.waiting(), 1u);
  }
  // The next write finds the store free: what waited goes first, then the write itself.
  EXPECT_TRUE(store.set_bool(lock_key(3), false));
  EXPECT_EQ(store.waiting(), 0u);
  EXPECT_EQ(on_disk(file, lock_key(2)), 0);
  EXPECT_EQ(on_disk(file, lock_key(3)), 0);
  EXPECT_EQ(warnings.lines.back(),
            "store " + file.string() + " is free again: the 1 writes that waited are saved");

  // With no write after the lock is let go, the end of the run saves what waited.
  {
    LockHolder holder(file, LockHolder::writes);
    ASSERT_TRUE(holder.locked());
    EXPECT_TRUE(store.set_bool(lock_key(4), false));
  }
  // The lock is gone by now, but the file still has the old 1, because nothing has prompted the
  // store to try again.
  EXPECT_EQ(on_disk(file, lock_key(4)), 1);
  // Destroying the store saves what still waits.
  run.reset();
  EXPECT_EQ(on_disk(file, lock_key(4)), 0);
}

TEST(Store, AStoreLockedSoThatNothingCanReadItIsToldAndLeftUntouched) {
  const fs::path file = first_run_store("locked_unread");
  Warnings warnings;
  {
    LockHolder holder(file, LockHolder::everything);
    ASSERT_TRUE(holder.locked());
    Store store(file);
    EXPECT_EQ(store.access(), Store::Access::in_use);
    // Even when the file can't be read, opening it gives up within the same bound.
    EXPECT_LE(store.waited_ms(), Store::kLockWaitMs);
    // What the run writes it reads back; nothing is saved over progress it could not see.
    EXPECT_FALSE(store.set_bool(lock_key(5), false));
    EXPECT_EQ(store.refusal(),
              "store is locked by another program (it cannot even be read, so nothing is saved "
              "this run)");
    // Asks has_key first, because get_bool gives false for an absent key as well and alone would
    // prove nothing.
    EXPECT_TRUE(store.has_key(lock_key(5)));
    EXPECT_FALSE(store.get_bool(lock_key(5)));
  }
  // Told at once, and the end of the run promises nothing.
  ASSERT_EQ(warnings.lines.size(), 2u);
  EXPECT_EQ(warnings.lines.front(),
            "store " + file.string() +
                " is locked by another program that lets nothing read it: this run starts "
                "without saved progress and saves nothing");
  // The lock ended with the block. The level 5 value written during the locked run must not show
  // up here.
  Store next_run(file);
  EXPECT_TRUE(next_run.writable());
  EXPECT_FALSE(next_run.moved_aside());
  for (int level = 1; level <= 15; ++level)
    EXPECT_EQ(next_run.get_bool(lock_key(level)), level > 1) << level;
}

TEST(Store, AWriteThatWouldGrowTheStorePastItsBoundIsRefusedAndSaysWhy) {
  const fs::path file = fresh_dir("full") / "progress.db";
  Store store(file);
  // 1u << 20 is 1048576 bytes, so 16 such strings alone would fill the bound of 16777216, with
  // SQLite's own pages still to fit in.
  const std::string megabyte(1u << 20, 'x');
  int written = 0;
  while (written < 40 && store.set_string("BIG" + std::to_string(written), megabyte)) ++written;
  EXPECT_GT(written, 10);
  EXPECT_LT(written, 17);
  EXPECT_EQ(store.refusal(), "store is full (at most 16777216 bytes)");
  // A refused value isn't held in memory either, so reads agree with the file.
  EXPECT_FALSE(store.has_key("BIG" + std::to_string(written)));
  EXPECT_LE(fs::file_size(file), Store::kMaxBytes);
  // What fits is still written.
  EXPECT_TRUE(store.set_int("LEVEL_2_LOCKED", 0));
}

TEST(Store, TwoProcessesWritingOneStoreBothSucceed) {
  const fs::path file = fresh_dir("two_writers") / "progress.db";
  // Creates the store and closes it again before the forks, as an SQLite connection must not be
  // carried into a child process.
  Store(file).set_int("start", 1);
  constexpr int kWrites = 100;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      // A refused write says why on stderr, for the failure report.
      log::set_sink([](log::Level, std::string_view text) {
        std::fprintf(stderr, "writer: %.*s\n", static_cast<int>(text.size()), text.data());
      });
      Store store(file);
      for (int i = 0; i < kWrites; ++i)
        if (!store.set_int("w" + std::to_string(w) + "_" + std::to_string(i), i)) _exit(3);
      // Ends the child here, so it neither forks a writer of its own nor goes on to the checks.
      _exit(0);
    }
  }
  for (pid_t writer : writers) {
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Store store(file);
  // The start key and 100 keys from each writer make 201, as the writer's number keeps their keys
  // apart.
  EXPECT_EQ(store.all().size(), 1u + 2 * kWrites);
  EXPECT_EQ(store.get_int("w0_99", -1), 99);
  EXPECT_EQ(store.get_int("w1_99", -1), 99);
}

// A folder another user can reach for root's run: the scratch folder may lie in a checkout under
// a private home (root's own is closed to others), where the child of the read-only test could
// not even find the file.
struct ReachableDir {
  fs::path path;
  ReachableDir() {
    if (geteuid() != 0) {
      path = fresh_dir("read_only");
      return;
    }
    std::string pattern = "/tmp/rushline-store-read-only-XXXXXX";
    // mkdtemp replaces the X's in the string itself. If it fails, path stays empty, and the test
    // checks for that.
    if (!mkdtemp(pattern.data())) return;
    path = pattern;
    // mkdtemp opens the folder to its owner alone. The execute bit lets others reach a file in it
    // by name, without listing the folder.
    fs::permissions(path, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  }
  ~ReachableDir() {
    // With an error code remove_all reports a failure quietly; an exception must not leave a
    // destructor.
    std::error_code ec;
    if (geteuid() == 0 && !path.empty()) fs::remove_all(path, ec);
  }
};

TEST(Store, AReadOnlyStoreIsReadAndSaysSoOnWrite) {
  const ReachableDir dir;
  ASSERT_FALSE(dir.path.empty());
  const fs::path file = dir.path / "progress.db";
  Store(file).set_int("LEVEL_2_LOCKED", 0);
  // Done after the first store has created and closed the file. In the child below, setgid comes
  // before setuid, because a process that has given up root can no longer change its group.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // In a child process, as a user the file's permissions apply to (root writes any file).
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(5);
        log::set_sink([](log::Level, std::string_view text) {
          std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
        });
        Store store(file);
        std::fprintf(stderr, "read-only %d, moved aside %d, LEVEL_2_LOCKED %d, write %d\n",
                     store.access() == Store::Access::read_only, store.moved_aside().has_value(),
                     store.get_int("LEVEL_2_LOCKED", 9), store.set_int("NEW", 5));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "store is read-only; progress will not be saved this run\n"
      "warning: store .*: cannot save progress: store is read-only\n"
      "read-only 1, moved aside 0, LEVEL_2_LOCKED 0, write 0\n");
}

TEST(Prefs, ReportsEveryWriteThroughTheWorld) {
  // The store outlives the world that writes to it.
  Store store(":memory:");
  World world;
  std::vector<std::string> reports;
  world.on_report = [&](std::string_view text) { reports.emplace_back(text); };
  // Prefs works on the store it is given, so its writes reach on_report through this world.
  world.service<Prefs>().attach(store);
  world.service<Prefs>().store().set_bool("LEVEL_4_LOCKED", false);
  // The key was never set, and the deletion is reported all the same.
  world.service<Prefs>().store().delete_key("USER_NAME");
  EXPECT_EQ(reports,
            (std::vector<std::string>{"store LEVEL_4_LOCKED = 0", "store USER_NAME deleted"}));
}

}  // namespace
