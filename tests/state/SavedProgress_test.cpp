// Saved progress on a fresh store: first-run level locks and the jet-ski and world locks.

#include <gtest/gtest.h>

#include "platform/store.h"
#include "platform/world.h"
#include "state/AppConstants.h"
#include "state/LockInApps.h"
#include "state/prefs1.h"

namespace {

using game::level_locked_key;

// Every key and value as text, to compare whole stores.
std::vector<std::string> contents(const platform::Store& store) {
  std::vector<std::string> out;
  for (const auto& [key, value] : store.all())
    out.push_back(key + "=" + platform::describe_stored(value));
  return out;
}

class SavedProgress : public ::testing::Test {
 protected:
  platform::Store store{":memory:"};
  platform::World world;

  void SetUp() override { world.service<platform::Prefs>().attach(store); }

  // A new scene object with LockInApps that starts on the next frame.
  void start_lock_in_apps() {
    world.create("LockInApps").add<game::LockInApps>();
    world.step(1.0f / 60);
  }
};

TEST(LevelKeys, LevelNumberInPlainDecimal) {
  EXPECT_EQ(level_locked_key(3), "LEVEL_3_LOCKED");
  EXPECT_EQ(level_locked_key(12), "LEVEL_12_LOCKED");
  EXPECT_EQ(level_locked_key(15), game::AppConstants::CHECK_LEVEL_15_LOCKED);
}

TEST_F(SavedProgress, FreshInstallLocksEveryLevelButTheFirstOnce) {
  // Before the first start every level reads open.
  EXPECT_FALSE(store.get_bool(level_locked_key(2)));
  start_lock_in_apps();
  EXPECT_TRUE(store.get_bool("first_time_lock_items", false));
  EXPECT_FALSE(store.get_bool(level_locked_key(1)));
  for (int level = 2; level <= 15; ++level) EXPECT_TRUE(store.get_bool(level_locked_key(level)));
  EXPECT_EQ(store.get_int("LEVEL_15_LOCKED"), 1);
  EXPECT_FALSE(store.has_key("LEVEL_16_LOCKED"));

  // The player opens level 2; a second start keeps it open.
  store.set_bool(level_locked_key(2), false);
  start_lock_in_apps();
  EXPECT_FALSE(store.get_bool(level_locked_key(2)));
  EXPECT_TRUE(store.get_bool(level_locked_key(3)));
}

TEST_F(SavedProgress, TamperedLevelKeyReadsOpen) {
  start_lock_in_apps();
  store.set_int(level_locked_key(4), 7);
  EXPECT_FALSE(store.get_bool(level_locked_key(4)));
}

TEST_F(SavedProgress, JetSkiAndWorldLocks) {
  auto& prefs = world.create("Prefs").add<game::prefs1>();
  EXPECT_EQ(prefs.JETS,
            (std::vector<std::string>{"JETSKI1", "JETSKI2", "JETSKI3", "JETSKI4", "JETSKI5"}));
  // Nothing written yet: every jet ski and the second world read open.
  EXPECT_FALSE(prefs.check_world2());
  EXPECT_FALSE(prefs.check_jetski_locked(2));

  prefs.setFIRST();
  EXPECT_EQ(store.get_int("JETSKI1", -1), 0);
  for (int ski = 2; ski <= 5; ++ski) EXPECT_TRUE(prefs.check_jetski_locked(ski)) << ski;
  EXPECT_EQ(store.get_int("WORLD22", -1), 1);
  EXPECT_TRUE(prefs.check_world2());

  prefs.unlock_jetski(3);
  EXPECT_FALSE(prefs.check_jetski_locked(3));
  EXPECT_EQ(store.get_int("JETSKI3", -1), 0);
  prefs.unlock_WORLD2();
  EXPECT_FALSE(prefs.check_world2());
}

TEST_F(SavedProgress, JetSkiNumbersOutsideOneToFiveAreRefused) {
  auto& prefs = world.create("Prefs").add<game::prefs1>();
  prefs.setFIRST();
  const auto before = contents(store);
  for (int ski : {0, 6, -1}) {
    EXPECT_FALSE(prefs.check_jetski_locked(ski));
    prefs.unlock_jetski(ski);
  }
  EXPECT_EQ(contents(store), before);
}

TEST_F(SavedProgress, OperationsReachableByName) {
  platform::Object& holder = world.create("Prefs");
  holder.add<game::prefs1>();
  EXPECT_EQ(holder.send("setFIRST"), 1);
  EXPECT_EQ(holder.send("unlock_jetski", 2), 1);
  EXPECT_EQ(store.get_int("JETSKI2", -1), 0);
}

}  // namespace
