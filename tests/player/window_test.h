#pragma once
// The window player on a world of its own, for the checks that run it under xvfb-run with Mesa's
// software OpenGL: each test gets a fresh scratch folder, a store in it, the world prepared as
// the program prepares it and a 1280 x 720 window, all gone again when it ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/runner.h"
#include "platform/store.h"
#include "platform/world.h"
#include "player/player.h"

namespace window_test {

constexpr int kWidth = 1280, kHeight = 720;

// An empty folder of that name under the temporary one, for this process alone.
inline std::filesystem::path fresh_dir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("rushline-player-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    store_ = std::make_unique<platform::Store>(dir_ / "progress.db");
    options_.content = RUSHLINE_CONTENT_DIR;
    world_ = std::make_unique<platform::World>();
    app::prepare_world(*world_, *store_, options_);
    player_ =
        std::make_unique<player::Player>(*world_, player::WindowOptions{kWidth, kHeight, true});
    ASSERT_TRUE(player_->ok()) << player_->error();
  }
  void TearDown() override {
    player_.reset();
    world_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::unique_ptr<platform::Store> store_;
  app::Options options_;
  std::unique_ptr<platform::World> world_;
  std::unique_ptr<player::Player> player_;
};

}  // namespace window_test
