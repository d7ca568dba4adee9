// What the program refuses at once, and how it says so: files that are no regular file or too
// large, scene files whose links lead out of the scene folder, stores that are not ours, and
// store writes that cannot be made. It also plays a whole game on a store another program holds.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/script.h"
#include "platform/lock_holder.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "program.h"
#include "support/store_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPlainContent = fs::path(RUSHLINE_TESTS_DIR) / "app" / "plain";

// The process id keeps test processes that run at the same time out of each other's folders.
// Clearing first matters within one process too, because a test may ask for the same name more
// than once.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("refusals_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary, so the file is flushed and closed before the path is returned and a
// program started next reads the full text. Binary mode keeps the bytes as given.
fs::path write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// A content folder of the plain scenes, plus a scene that includes a part and one to load by name.
fs::path content_copy(const fs::path& dir) {
  const fs::path content = dir / "content";
  fs::create_directories(content);
  // With no options, fs::copy takes the files directly in the folder but nothing from its
  // subfolders. The tests work on a copy because they delete scenes and put other things in their
  // place.
  fs::copy(kPlainContent / "scenes", content / "scenes");
  write_file(content / "scenes" / "with_part.json",
             R"({ "include": ["with_part/part.json"], "objects": [] })");
  write_file(content / "scenes" / "with_part" / "part.json", R"({ "objects": [] })");
  return content;
}

// A thing that can stand where a file is read, made at a place, and what refusing it says.
struct Kind {
  const char* name;
  std::function<bool(const fs::path& at, std::uintmax_t limit)> make;  // false: cannot here
  std::function<std::string(std::uintmax_t limit)> said;
};

const Kind kKinds[] = {
    {"the device itself",
     [](const fs::path& at, std::uintmax_t) {
       return mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;  // /dev/zero; root only
     },
     [](std::uintmax_t) { return std::string("not a regular file (a device)"); }},
    {"a link to /dev/zero",
     [](const fs::path& at, std::uintmax_t) {
       // The link is followed, so the refusal speaks of a device and not of a link. Unlike the
       // case above, this one needs no root rights.
       fs::create_symlink("/dev/zero", at);
       return true;
     },
     [](std::uintmax_t) { return std::string("not a regular file (a device)"); }},
    {"a FIFO", [](const fs::path& at, std::uintmax_t) { return mkfifo(at.c_str(), 0644) == 0; },
     [](std::uintmax_t) { return std::string("not a regular file (a FIFO)"); }},
    {"a folder", [](const fs::path& at, std::uintmax_t) { return fs::create_directory(at); },
     [](std::uintmax_t) { return std::string("not a regular file (a folder)"); }},
    {"a file past the bound",
     [](const fs::path& at, std::uintmax_t limit) {
       // resize_file needs an existing file, so one byte is written first. One byte past the limit
       // is the smallest size that must be refused: a limit of 1000 gives a file of 1001 bytes and
       // the words "larger than 1000 bytes".
       write_file(at, "#");
       fs::resize_file(at, limit + 1);  // sparse: no disk is used
       return true;
     },
     [](std::uintmax_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }},
};

// Where a file is read: where the thing goes, the command that reads it and the name that
// the refusal gives.
struct Role {
  const char* name;
  std::uintmax_t limit;
  // Besides naming the path, this removes a scene file that the content copy put there, since a
  // node, link or FIFO can only be made at a free name.
  std::function<fs::path(const fs::path& content)> place;
  // The path goes into the command only where the command line names the file. The scene roles
  // ignore it, because their script's load command leads the program there.
  std::function<std::string(const fs::path& dir, const fs::path& at)> command;
  // The end of a path is enough, because the test looks for this name, a colon and the reason as
  // one piece of text.
  std::function<std::string(const fs::path& at)> named;
};

// The folder must already hold the content copy. Each call overwrites the same play.session, so a
// command has to be run before the next one is built for that folder. The extra options are
// appended as they stand and must begin with a space.
std::string run_on(const fs::path& dir, const std::string& script, const std::string& more = "") {
  const fs::path session = write_file(dir / "play.session", script);
  return "run " + session.string() + " --content " + (dir / "content").string() + more;
}

const Role kRoles[] = {
    {"a session script", app::kMaxScriptBytes,
     [](const fs::path& content) { return content.parent_path() / "bad.session"; },
     [](const fs::path& dir, const fs::path& at) {
       // The thing under test is the session itself, so run_on, which writes a readable session,
       // is not used here.
       return "run " + at.string() + " --store " + (dir / "p.db").string();
     },
     [](const fs::path& at) { return at.string(); }},
    {"the store", platform::Store::kMaxBytes,
     [](const fs::path& content) { return content.parent_path() / "bad.db"; },
     [](const fs::path& dir, const fs::path& at) {
       // The script and the content are both good, which leaves the store as the one thing to
       // refuse.
       return run_on(dir, "frames 1\n", " --store " + at.string());
     },
     [](const fs::path& at) { return at.string(); }},
    {"a scene by build index (load 1)", platform::kMaxSceneFileBytes,
     [](const fs::path& content) {
       fs::remove(content / "scenes" / "selection.json");
       return content / "scenes" / "selection.json";
     },
     [](const fs::path& dir, const fs::path&) {
       return run_on(dir, "load 1\n", " --store " + (dir / "p.db").string());
     },
     [](const fs::path&) { return std::string("selection.json"); }},
    {"a scene by name (load NAME)", platform::kMaxSceneFileBytes,
     [](const fs::path& content) { return content / "scenes" / "extra.json"; },
     [](const fs::path& dir, const fs::path&) {
       return run_on(dir, "load extra\n", " --store " + (dir / "p.db").string());
     },
     [](const fs::path&) { return std::string("extra.json"); }},
    {"an include", platform::kMaxSceneFileBytes,
     [](const fs::path& content) {
       fs::remove(content / "scenes" / "with_part" / "part.json");
       return content / "scenes" / "with_part" / "part.json";
     },
     [](const fs::path& dir, const fs::path&) {
       return run_on(dir, "load with_part\n", " --store " + (dir / "p.db").string());
     },
     [](const fs::path&) { return std::string("with_part/part.json"); }},
};

// Pairs each of the five kinds with each of the five roles, up to 25 runs of the program. Where
// the system does not allow a device node, that kind is skipped and 20 remain.
TEST(Refusals, EveryFileReadMustBeARegularFileWithinItsBound) {
  int kind_index = 0;
  for (const Kind& kind : kKinds) {
    for (const Role& role : kRoles) {
      // The roles of one kind share a folder name, and fresh_dir empties it each time, so what one
      // role removed or replaced does not reach the next.
      const fs::path dir = fresh_dir("kind" + std::to_string(kind_index));
      const fs::path content = content_copy(dir);
      const fs::path at = role.place(content);
      if (!kind.make(at, role.limit)) continue;
      // Opening a FIFO that has no writer would block, and /dev/zero has no end. A program that
      // tried to read them would be stopped after a minute with status 124, not 2.
      const ProgramRun r = run_rushline(role.command(dir, at));
      // For the include role and the FIFO this gives "with_part/part.json: not a regular file (a
      // FIFO)".
      const std::string told = role.named(at) + ": " + kind.said(role.limit);
      EXPECT_EQ(r.status, 2) << kind.name << " as " << role.name << "\n" << r.out;
      EXPECT_NE(r.out.find(told), std::string::npos)
          << kind.name << " as " << role.name << ": wanted '" << told << "' in\n"
          << r.out;
    }
    ++kind_index;
  }
}

#ifdef RUSHLINE_PLAYER
// Play also exits with 2 when it has no display, so the check of the message is what shows that
// the font was the cause.
TEST(Refusals, TheWindowPlayerRefusesAFontThatIsNoRegularFile) {
  const fs::path dir = fresh_dir("font");
  const ProgramRun r =
      run_rushline("play --frames 1 --store " + (dir / "p.db").string(), "RUSHLINE_FONT=/dev/zero");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("/dev/zero: not a regular file (a device)"), std::string::npos) << r.out;
}
#endif

TEST(Refusals, SceneFilesWhoseLinksLeadOutOfTheSceneFolderAreRefused) {
  const fs::path dir = fresh_dir("links");
  const fs::path content = content_copy(dir);
  const fs::path scenes = content / "scenes";
  const fs::path outside = dir / "outside";
  // The files outside are well-formed scenes, so only the place they lie in can be the reason to
  // refuse them.
  write_file(outside / "part.json", R"({ "objects": [ { "name": "Stranger" } ] })");
  write_file(outside / "t.json", R"({ "objects": [ { "name": "Stranger" } ] })");
  fs::create_directory_symlink(outside, scenes / "linked");
  write_file(scenes / "via_link.json", R"({ "include": ["linked/part.json"], "objects": [] })");
  write_file(scenes / "instance_link.json",
             R"({ "objects": [ { "instance": "linked/t.json", "name": "X" } ] })");
  fs::create_symlink(outside / "part.json", scenes / "outside.json");
  // A link that stays inside the folder is as good as the file.
  fs::create_symlink("main_menu.json", scenes / "alias.json");
  // The refusal names the resolved target. The temporary folder may itself be reached through a
  // link, so the expected path is resolved in the same way.
  const std::string leads = "(it leads to " + fs::canonical(outside).string();
  // Three ways out are tried: an include through a linked folder, an instance through the same
  // folder, and a scene file that is itself a link. The first two messages quote the reference as
  // written, and the instance also names its object, /X.
  const std::pair<const char*, std::string> cases[] = {
      {"via_link", "via_link.json: include \"linked/part.json\" leaves the scene folder " + leads +
                       "/part.json)"},
      {"instance_link",
       "instance_link.json: /X: instance \"linked/t.json\" leaves the scene "
       "folder " +
           leads + "/t.json)"},
      {"outside", "outside.json: leaves the scene folder " + leads + "/part.json)"},
  };
  for (const auto& [scene, told] : cases) {
    const ProgramRun r = run_rushline(
        run_on(dir, "load " + std::string(scene) + "\n", " --store " + (dir / "p.db").string()));
    EXPECT_EQ(r.status, 2) << scene << "\n" << r.out;
    EXPECT_NE(r.out.find(told), std::string::npos) << "wanted '" << told << "' in\n" << r.out;
  }
  // Finding the menu's text shows that the alias really opened main_menu.json, not merely that
  // loading it raised no error.
  const ProgramRun alias = run_rushline(run_on(dir, "load alias\nexpect Menu.text == \"Menu\"\n",
                                               " --store " + (dir / "p.db").string()));
  EXPECT_EQ(alias.status, 0) << alias.out;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Refusals, AnotherProgramsFileIsRefusedAsTheStoreButABrokenOneAtTheGamesOwnPlaceIsKeptAside) {
  const fs::path dir = fresh_dir("not_ours");
  content_copy(dir);
  const fs::path songs = dir / "songs.db";
  sqlite3* db = nullptr;
  sqlite3_open(songs.c_str(), &db);
  // This is a valid SQLite database with a table of its own, so it has to be refused for what it
  // holds and not as a damaged file.
  sqlite3_exec(db, "CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('one')", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  // Read after the database is closed, so SQLite's own writes are finished and a later difference
  // can only come from the run.
  const std::string before = bytes_of(songs);
  const ProgramRun chosen = run_rushline(run_on(dir, "frames 1\n", " --store " + songs.string()));
  EXPECT_EQ(chosen.status, 2) << chosen.out;
  EXPECT_NE(chosen.out.find(songs.string() + ": not a Rushline store (another program's database)"),
            std::string::npos)
      << chosen.out;
  EXPECT_EQ(bytes_of(songs), before);
  EXPECT_FALSE(fs::exists(songs.string() + ".corrupt-1"));

  // At the game's own place a broken store is the game's own: kept aside, and play goes on.
  const fs::path own = write_file(dir / "xdg" / "rushline" / "progress.db", "scribbled over");
  // With no --store option the program uses its own place, which XDG_DATA_HOME moves into the
  // test's folder. Setting a key and reading it back shows that a working store has replaced the
  // broken one.
  const ProgramRun fallback = run_rushline(run_on(dir, "set store.K 1\nexpect store.K == 1\n"),
                                           "XDG_DATA_HOME=" + (dir / "xdg").string());
  EXPECT_EQ(fallback.status, 0) << fallback.out;
  EXPECT_EQ(bytes_of(own.string() + ".corrupt-1"), "scribbled over");
}

using store_file::on_disk;

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Refusals, AWholeGameOnAStoreAnotherProgramHoldsLockedPlaysOnAndLosesNothing) {
  const fs::path dir = fresh_dir("locked_game");
  content_copy(dir);
  const fs::path store = dir / "progress.db";
  const std::string whole_game =
      std::string(RUSHLINE_TESTS_DIR) + "/sessions/levels/whole_game.session";
  // An earlier run made the store (WAL); another program then holds it for the whole run.
  ASSERT_EQ(run_rushline(run_on(dir, "frames 1\n", " --store " + store.string())).status, 0);
  {
    LockHolder holder(store, LockHolder::writes);
    // Without the lock the run would pass through the ordinary path and prove nothing, so the test
    // stops here if the lock was not gained.
    ASSERT_TRUE(holder.locked());
    const ProgramRun r = run_rushline("run " + whole_game + " --store " + store.string());
    // A failure prints only the last 4000 characters. The size is compared first because
    // subtracting from a shorter, unsigned length would wrap around.
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    // The two phrases do not contain one another, since "still" stands between "is" and "locked",
    // so each count covers its own message.
    EXPECT_EQ(count(r.out, "is locked by another program"), 1u) << "told once";
    EXPECT_EQ(count(r.out, "is still locked by another program"), 1u);
    EXPECT_FALSE(on_disk(store, "LEVEL_15_LOCKED")) << "nothing reached the locked file";
  }
  // The lock is let go; the next run starts and finds the whole game's progress.
  std::string check;
  for (int level = 1; level <= 15; ++level)
    check += "expect store.LEVEL_" + std::to_string(level) + "_LOCKED == 0\n";
  const ProgramRun next = run_rushline(run_on(dir, check, " --store " + store.string()));
  EXPECT_EQ(next.status, 0) << next.out;
  // The run above asked the program; this reads the store file directly, so the progress must have
  // reached the disk.
  for (int level = 1; level <= 15; ++level)
    EXPECT_EQ(on_disk(store, "LEVEL_" + std::to_string(level) + "_LOCKED"), 0) << level;
  // A locked store is not a broken one, so no copy may have been set aside as corrupt.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find("corrupt"), std::string::npos) << entry.path();
}

TEST(Refusals, ARefusedStoreWriteSaysWhyInTheErrorItselfEvenQuiet) {
  const fs::path dir = fresh_dir("refused_write");
  content_copy(dir);
  // 300,000 bytes cannot fit on the 160k disk made below, which holds 163,840.
  const std::string big(300000, 'x');
  write_file(dir / "big.session", "set store.BIG7 \"" + big + "\"\n");

  // A disk with no room: a small file system of the test's own, where the system allows one.
  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  // unshare gives the shell its own user and mount namespaces, where it may mount without real
  // root rights, and the mount vanishes with the shell. The session and content stay outside the
  // small disk, so only the store uses its space.
  const ProgramRun full = run_shell(
      "unshare -rm sh -c 'mount -t tmpfs -o size=160k none " + disk.string() + " && " +
      rushline_command() + " run " + (dir / "big.session").string() + " --quiet --content " +
      (dir / "content").string() + " --store " + (disk / "progress.db").string() + "' 2>&1");
  // If either tool fails, its error names it and the && keeps the game from starting, so such
  // output means the case could not be set up.
  if (full.out.find("unshare") != std::string::npos ||
      full.out.find("mount") != std::string::npos) {
    std::printf("no private file system here (%s): the disk-full case is left out\n",
                full.out.c_str());
  } else {
    EXPECT_EQ(full.status, 2) << full.out;
    // The message keeps the first 80 bytes of the value, then an ellipsis and the full length. The
    // 1 is the script line of the set command.
    const std::string told = ":1: store.BIG7 = \"" + big.substr(0, 80) +
                             "\xE2\x80\xA6 (300000 bytes)\" not written: disk is full\n";
    EXPECT_NE(full.out.find(told), std::string::npos) << full.out.substr(0, 400);
    EXPECT_LT(full.out.size(), 400u) << "the value is not echoed whole";
  }

  // A store another program holds so that it cannot even be read.
  const fs::path store = dir / "progress.db";
  ASSERT_EQ(run_rushline(run_on(dir, "frames 1\n", " --store " + store.string())).status, 0);
  // The first run had to create the store so that there is a file to lock. This holder shuts out
  // readers as well, and the run ends with status 2, whereas the whole game above, shut out from
  // writing only, plays on to status 0.
  LockHolder holder(store, LockHolder::everything);
  ASSERT_TRUE(holder.locked());
  const ProgramRun locked =
      run_rushline(run_on(dir, "set store.K 1\n", " --quiet --store " + store.string()));
  EXPECT_EQ(locked.status, 2) << locked.out;
  EXPECT_NE(locked.out.find(":1: store.K = 1 not written: store is locked by another program"),
            std::string::npos)
      << locked.out;
}

}  // namespace
