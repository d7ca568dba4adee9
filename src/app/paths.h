#pragma once
// What a session script can name: paths to values (scene, frame, time.*, store.KEY, count.EVENT,
// objects.NAME, RECORD.FIELD, OBJECT.PROPERTY, OBJECT.Class.FIELD...) and targets (objects and
// behaviours). Everything goes through the registry and the records, so the runner knows no game
// class.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/world.h"

namespace app {

// A value a path names, read (and, when `set` is there, written) through accessors.
struct Slot {
  std::function<platform::Value()> get;
  std::function<bool(const platform::Value&)> set;  // empty: read-only
};

struct Resolved {
  Slot slot;
  std::string error;  // why the path names nothing; empty when it resolved
  bool ok() const { return error.empty(); }
};

struct Targets {
  std::vector<platform::Object*> objects;
  // For "@Class": the behaviours themselves (pointer events and calls go to them alone).
  std::vector<platform::Behaviour*> behaviours;
  std::string error;
  bool ok() const { return error.empty(); }
};

class PathResolver {
 public:
  PathResolver(platform::World& world, platform::Store& store, platform::Scenes& scenes)
      : world_(world), store_(store), scenes_(scenes) {}

  Resolved resolve(std::string_view path) const;
  // An object name (active objects first), a path from a root, or "@Class".
  Targets target(std::string_view name) const;

 private:
  Resolved resolve_object(std::string_view path) const;
  Resolved walk(platform::Object& object, std::string_view rest, const std::string& seen) const;
  Resolved walk_value(Slot slot, std::string_view rest, const std::string& seen) const;
  platform::Object* object_named(std::string_view name) const;

  platform::World& world_;
  platform::Store& store_;
  platform::Scenes& scenes_;
};

// Every active behaviour of a registered class, in scene order.
std::vector<platform::Behaviour*> active_behaviours(platform::World& world, std::string_view type);

// How values are written in failures and logs: 3, 2.5, true, "text", (x,y,z), /Path, absent.
std::string format_value(const platform::Value& value);

enum class Compare { eq, ne, lt, le, gt, ge };
// Numbers and each vector component compare within 0.001.
bool compare(const platform::Value& actual, Compare op, const platform::Value& expected);

}  // namespace app
