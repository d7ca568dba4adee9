// The scene manager: build indices to scene files, loads at the end of a frame, and the scene
// put in place.
#include "platform/log.h"
#include "platform/scene_impl.h"
#include "platform/screen.h"

#ifndef RUSHLINE_CONTENT_DIR
// The default is a relative path, so it is looked up from the working directory.
#define RUSHLINE_CONTENT_DIR "content"
#endif

namespace platform {

// Returns null outside 0 to kSceneCount - 1, and scene_file and read use that as their range test.
// The table only seeds build_: after set_build_scene_name the file that is read follows build_,
// not this list.
const char* Scenes::file_name(int index) {
  static constexpr const char* kFiles[kSceneCount] = {"main_menu.json", "selection.json",
                                                      "gameplay.json"};
  return index >= 0 && index < kSceneCount ? kFiles[index] : nullptr;
}

bool Scenes::is_scene_name(std::string_view name) {
  // The allowed characters leave out '/', '\' and '.', so a name can only be one file directly
  // inside the scenes folder: "../x" is refused.
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

Scenes::Scenes(World& world) : world_(world), content_dir_(RUSHLINE_CONTENT_DIR) {
  // The stem drops the extension, "main_menu.json" giving "main_menu"; scene_file puts ".json"
  // back.
  for (int index = 0; index < kSceneCount; ++index)
    build_[index] = fs::path(file_name(index)).stem().string();
}

const std::string& Scenes::build_scene_name(int index) const {
  static const std::string kNone;
  return index >= 0 && index < kSceneCount ? build_[index] : kNone;
}

// Takes effect at the next read, as read looks the name up in build_ at that moment. Two indices
// may be given one name; index_of then answers with the lower.
bool Scenes::set_build_scene_name(int index, std::string name) {
  if (index < 0 || index >= kSceneCount || !is_scene_name(name)) return false;
  build_[index] = std::move(name);
  return true;
}

int Scenes::index_of(std::string_view name) const {
  for (int index = 0; index < kSceneCount; ++index)
    if (build_[index] == name) return index;
  return -1;
}

fs::path Scenes::scene_file(int index) const {
  return file_name(index) ? scene_file(build_[index]) : fs::path{};
}

fs::path Scenes::scene_file(std::string_view name) const {
  return is_scene_name(name) ? content_dir_ / "scenes" / (std::string(name) + ".json") : fs::path{};
}

// Only notes the request, and end_of_frame opens it. The index is not checked until then, and a
// second call in the same frame replaces the first.
void Scenes::load(int index) {
  cancel_pending();
  load_now_ = index;
}

std::shared_ptr<const SceneLoading> Scenes::load_async(int index) {
  cancel_pending();
  load_now_.reset();
  pending_ = Pending{std::make_shared<SceneLoading>(index), nullptr, false};
  return pending_->operation;
}

// A dropped operation is marked done as well as failed, because its caller may still hold it and
// wait for it to finish.
void Scenes::cancel_pending() {
  if (!pending_) return;
  pending_->operation->done_ = true;
  pending_->operation->failed_ = true;
  pending_.reset();
}

std::shared_ptr<const SceneData> Scenes::read(int index) {
  if (!file_name(index)) {
    last_errors_.clear();
    last_errors_.push_back(
        {"scene " + std::to_string(index), "", "no scene with that build index"});
    return nullptr;
  }
  return read(build_[index]);
}

std::shared_ptr<const SceneData> Scenes::read(const std::string& name) {
  last_errors_.clear();
  if (!is_scene_name(name)) {
    last_errors_.push_back({"scene " + name, "", "not a scene name"});
    return nullptr;
  }
  const fs::path file = scene_file(name);
  // A reference into the map, so the assignment below also updates the cache. The kept scene is
  // reused only while the stamps of all the files it was read from still match.
  std::shared_ptr<const SceneData>& kept = read_[file.string()];
  if (kept && scene_detail::unchanged_on_disk(*kept)) return kept;
  // A file that has become unreadable or bad fails as on its first read, and is forgotten.
  kept = read_scene_file(file, last_errors_);
  return kept;
}

bool Scenes::replace(int index, const std::string& label, const SceneData& data) {
  // From here the old scene is gone, so a failed build leaves nothing to go back to and
  // loaded_index_ becomes -1.
  world_.clear_scene();
  // Done before the build, so that a pointer state set while the new scene is built is not
  // overwritten.
  world_.service<Screen>().give_back_cursor();
  SceneLoadResult result = build_scene(world_, data);
  if (!result.ok()) {
    last_errors_ = std::move(result.errors);
    loaded_index_ = -1;
    fail(label);
    return false;
  }
  loaded_index_ = index;
  world_.report("scene " + label + " loaded");
  return true;
}

void Scenes::fail(const std::string& label) {
  for (const auto& e : last_errors_) log::warning(e.text());
  world_.report(
      "scene " + label + " failed to load: " +
      (last_errors_.empty() ? std::string("unknown error") : last_errors_.front().text()));
}

bool Scenes::open(int index) {
  // The latest request wins: a load asked for earlier is dropped.
  load_now_.reset();
  cancel_pending();
  // Read before the world is touched: a missing or bad file leaves the running scene in place.
  auto data = read(index);
  const std::string label = std::to_string(index);
  if (!data) {
    fail(label);
    return false;
  }
  return replace(index, label, *data);
}

bool Scenes::open(std::string_view name) {
  const std::string scene(name);
  auto data = read(scene);
  // This is -1 for a scene outside the build list, and loaded_index_ then holds -1 even after a
  // successful load.
  const int index = index_of(scene);
  // A scene that stands for a build index is told by its index, as when opened by it.
  const std::string label = index >= 0 ? std::to_string(index) : scene;
  if (!data) {
    fail(label);
    return false;
  }
  return replace(index, label, *data);
}

void Scenes::end_of_frame() {
  if (load_now_) {
    // Emptied before opening, so a load asked for while the new scene is built stays noted for the
    // next end of frame.
    const int index = *std::exchange(load_now_, std::nullopt);
    open(index);
    return;
  }
  if (!pending_) return;
  Pending& p = *pending_;
  // An asynchronous load takes two ends of frame: the first reads the files and stops at progress
  // 0.9, the second puts the scene in place. A failed read finishes at once.
  if (!p.read) {
    p.read = true;
    p.data = read(p.operation->index_);
    if (p.data) {
      p.operation->progress_ = 0.9f;
      return;
    }
    fail(std::to_string(p.operation->index_));
    p.operation->failed_ = true;
  } else {
    p.operation->failed_ =
        !replace(p.operation->index_, std::to_string(p.operation->index_), *p.data);
  }
  // Success and failure both end here with progress 1; only failed_ tells them apart.
  p.operation->progress_ = 1;
  p.operation->done_ = true;
  pending_.reset();
}

}  // namespace platform
