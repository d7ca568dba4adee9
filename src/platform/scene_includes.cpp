// Includes: the files a scene file names, kept inside the top file's folder and free of cycles.
#include "platform/scene_impl.h"

namespace platform {

namespace scene_detail {

void Reader::read_includes(JsonValue value, const std::string& label,
                           const std::optional<fs::path>& dir) {
  JsonArray list;
  if (value.get(list)) return error(label, "", "\"include\" must be a list of paths");
  for (const JsonValue entry : list) {
    std::string_view path;
    if (entry.get(path)) {
      error(label, "", "an include must be a path string");
      continue;
    }
    const auto target = resolve(Link::include, std::string(path), dir, label, "");
    if (!target) continue;
    chain_.push_back(target->first);
    read_file(target->first, target->second);
    chain_.pop_back();
  }
}

enum class Link { include, instance };

// The file that an include or an instance names, and its name for errors; null (with the
// error told) when it leaves the top file's folder, closes a cycle or does not exist.
std::optional<std::pair<fs::path, std::string>> Reader::resolve(Link link, const std::string& rel,
                                                                const std::optional<fs::path>& dir,
                                                                const std::string& label,
                                                                const std::string& object) {
  const std::string what = link == Link::include ? "include" : "instance";
  const auto fail = [&](std::string reason) {
    error(label, object, std::move(reason));
    return std::nullopt;
  };
  if (!dir || !root_)
    return fail(what + " \"" + rel +
                "\": " + (link == Link::include ? "includes" : "template files") +
                " need a scene file on disk");
  const fs::path target = (*dir / rel).lexically_normal();
  if (fs::path(rel).is_absolute() || !inside_root(target))
    return fail(what + " \"" + rel + "\" leaves the scene folder");
  std::string target_label = target.lexically_relative(*root_).generic_string();
  if (std::find(chain_.begin(), chain_.end(), target) != chain_.end())
    return fail(what + " cycle through \"" + target_label + "\"");
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return fail(what + " \"" + rel + "\": no such file");
  return std::pair{target, std::move(target_label)};
}

bool Reader::inside_root(const fs::path& target) const {
  const fs::path rel = target.lexically_relative(*root_);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace scene_detail

}  // namespace platform
