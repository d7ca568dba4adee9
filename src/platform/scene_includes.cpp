// Includes: the files a scene file names, kept inside the top file's folder and free of cycles.
#include "platform/files.h"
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

// The file that an include or an instance names, and its name for errors; null (with the
// error told) when it leaves the top file's folder, closes a cycle or does not exist.
std::optional<std::pair<fs::path, std::string>> Reader::resolve(Link link, const std::string& rel,
                                                                const std::optional<fs::path>& dir,
                                                                const std::string& label,
                                                                const std::string& object) {
  // Walls and triggers by the hundred name the same few template files from the same folders:
  // each is looked up on disk once a read, and only the cycle is checked again.
  std::string key;
  if (link == Link::instance && dir) {
    key = dir->native() + '\0' + rel;
    if (const auto known = resolved_.find(key); known != resolved_.end()) {
      if (!closes_cycle(link, known->second, label, object)) return known->second;
      return std::nullopt;
    }
  }
  auto found = look_up(link, rel, dir, label, object);
  if (found && !key.empty()) resolved_.emplace(std::move(key), *found);
  return found;
}

bool Reader::closes_cycle(Link link, const std::pair<fs::path, std::string>& target,
                          const std::string& label, const std::string& object) {
  if (std::find(chain_.begin(), chain_.end(), target.first) == chain_.end()) return false;
  error(label, object,
        std::string(link == Link::include ? "include" : "instance") + " cycle through \"" +
            target.second + "\"");
  return true;
}

std::optional<std::pair<fs::path, std::string>> Reader::look_up(Link link, const std::string& rel,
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
  std::pair<fs::path, std::string> found{target,
                                         target.lexically_relative(*root_).generic_string()};
  if (closes_cycle(link, found, label, object)) return std::nullopt;
  std::error_code ec;
  if (!fs::exists(target, ec)) return fail(what + " \"" + rel + "\": no such file");
  // A device, a FIFO or a folder in a scene file's place is refused under its own name.
  if (const auto problem = file_problem(target, kMaxSceneFileBytes)) {
    error(found.second, "", *problem);
    return std::nullopt;
  }
  if (const std::string outside = leaves_root(target); !outside.empty())
    return fail(what + " \"" + rel + "\" leaves the scene folder (" + outside + ")");
  return found;
}

std::string Reader::leaves_root(const fs::path& target) {
  std::error_code ec;
  if (!real_root_) real_root_ = fs::weakly_canonical(*root_, ec);
  const fs::path real = fs::weakly_canonical(target, ec);
  if (ec) return "its links cannot be followed: " + ec.message();
  const fs::path rel = real.lexically_relative(*real_root_);
  if (!rel.empty() && *rel.begin() != "..") return "";
  return "it leads to " + real.string();
}

bool Reader::inside_root(const fs::path& target) const {
  const fs::path rel = target.lexically_relative(*root_);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace scene_detail

}  // namespace platform
