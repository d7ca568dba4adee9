#pragma once
// Scene files and the scene manager.
//
// A scene file is JSON: {"include": [...], "objects": [...]}. Each object has a "name" and
// optionally "tag", "active", "position", "euler", "scale" (local to the parent), "keep"
// (survives scene loads; roots only), "components" ({"type", "enabled", "fields"}) and
// "children". Field values follow the field's kind; object references are paths from a root
// ("/Level3/CompleteLevel") or null, resolved once the whole file is built. Included files
// (paths relative to the including file, never outside the top file's folder) load first;
// objects with the same name at the same place are one object, so several files can add to it.
// "about" is a line for the reader. An object with "instance" is a copy of a template (a file of
// one object, or an object under "/Templates") under the instance's name, the instance's own
// values and children laid over it; "override" ({"Class": {"enabled", "fields"}}) changes the
// object's one component of that class once everything is read, and "list[N]" sets one entry of
// a list field, so a level's file can add its own entries to a list defined elsewhere.
// A file with any error is refused as a whole and every error names file, object and reason.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/world.h"

namespace platform {

struct SceneError {
  std::string file;
  std::string object;  // path of the object concerned; empty for the file as a whole
  std::string reason;
  // "file: /Object/Path: reason"
  std::string text() const;
};

// A scene file read and checked against the registry, ready to be built into a world.
struct SceneData;

struct SceneLoadResult {
  std::vector<SceneError> errors;
  std::size_t objects = 0;  // objects created
  bool ok() const { return errors.empty(); }
};

// The largest scene or template file read (the shipped ones are below 100 KB); a larger one, or
// anything that is not a regular file, is refused before it is read.
inline constexpr std::uintmax_t kMaxSceneFileBytes = 8u << 20;

// Reads a scene file and its includes; null (with errors) when anything is wrong. The file, its
// includes and its template files must all really lie in the file's folder: a link that leads
// out of it is refused like a path that does.
std::shared_ptr<const SceneData> read_scene_file(const std::filesystem::path& file,
                                                 std::vector<SceneError>& errors);
// Reads scene text; includes resolve under `base` and are refused when there is none.
std::shared_ptr<const SceneData> read_scene_text(
    std::string_view text, const std::string& name, std::vector<SceneError>& errors,
    const std::optional<std::filesystem::path>& base = {});
// Builds read scene data into the world in one batch (awake and enable run after every field is
// set). A reference that names no object refuses the whole scene before anything is created.
// `origins`, when given, receives the file each component came from (for the validator).
using SceneOrigins = std::unordered_map<const Component*, std::string>;
SceneLoadResult build_scene(World& world, const SceneData& data, SceneOrigins* origins = nullptr);

SceneLoadResult load_scene_file(World& world, const std::filesystem::path& file,
                                SceneOrigins* origins = nullptr);
SceneLoadResult load_scene_text(World& world, std::string_view text, const std::string& name);

// A background scene load: progress in 0..1, done once the scene is in place (or has failed).
class SceneLoading {
 public:
  explicit SceneLoading(int index) : index_(index) {}
  int index() const { return index_; }
  float progress() const { return progress_; }
  bool done() const { return done_; }
  bool failed() const { return failed_; }

 private:
  friend class Scenes;
  int index_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
};

// The scene manager: build index 0, 1, 2 are the main menu, the selection scene and the
// gameplay scene. A load replaces every object not kept across loads. A scene file is read
// from disk again only when it, one of its includes or one of its template files has changed.
class Scenes : public Service {
 public:
  static constexpr int kSceneCount = 3;
  // "main_menu.json", "selection.json", "gameplay.json"; null for an index out of range.
  static const char* file_name(int index);
  // A scene is named by its file in content/scenes without ".json": a plain word of letters,
  // digits and '_', never a path.
  static bool is_scene_name(std::string_view name);

  explicit Scenes(World& world);

  void set_content_dir(std::filesystem::path dir) { content_dir_ = std::move(dir); }
  const std::filesystem::path& content_dir() const { return content_dir_; }
  std::filesystem::path scene_file(int index) const;
  std::filesystem::path scene_file(std::string_view name) const;

  // The scene that build index `index` opens: "main_menu", "selection", "gameplay" unless set
  // (an alternative selection screen stands in for build index 1). False for a bad index or name.
  const std::string& build_scene_name(int index) const;
  bool set_build_scene_name(int index, std::string name);

  // Loads at the end of this frame.
  void load(int index);
  // Reads the file at the end of this frame and puts the scene in place at the end of the next.
  std::shared_ptr<const SceneLoading> load_async(int index);
  // Replaces the scene at once (how the engine opens its first scene). True when it loaded.
  // Every load is a request and the latest one wins: this drops any load asked for before.
  bool open(int index);
  // Opens a scene file by name; its build index is the one it stands for, or -1 for none.
  bool open(std::string_view name);
  // Build index of the scene in place; -1 before the first load.
  int loaded_index() const { return loaded_index_; }
  // The errors of the last load that failed.
  const std::vector<SceneError>& last_errors() const { return last_errors_; }

  void end_of_frame() override;

 private:
  struct Pending {
    std::shared_ptr<SceneLoading> operation;
    std::shared_ptr<const SceneData> data;  // read, waiting for the next frame's end
    bool read = false;
  };
  std::shared_ptr<const SceneData> read(int index);
  std::shared_ptr<const SceneData> read(const std::string& name);
  // `label` tells the scene in reports: its build index, or its name when it has none.
  bool replace(int index, const std::string& label, const SceneData& data);
  void fail(const std::string& label);
  int index_of(std::string_view name) const;
  void cancel_pending();

  World& world_;
  std::filesystem::path content_dir_;
  // Every scene read so far, by its file: a scene is read and checked once and then taken as it
  // is while none of its files has changed on disk (an edited file is read again).
  std::unordered_map<std::string, std::shared_ptr<const SceneData>> read_;
  std::array<std::string, kSceneCount> build_;
  int loaded_index_ = -1;
  std::optional<int> load_now_;
  std::optional<Pending> pending_;
  std::vector<SceneError> last_errors_;
};

}  // namespace platform
