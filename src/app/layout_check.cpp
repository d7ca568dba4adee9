/*
 * Finds faults in how scenes look on a phone and returns them as ContractProblem lists, leaving
 * the printing to the caller. check_layout lays out a world's canvases at each phone shape and
 * tests the controls in play, while check_looks walks the object tree for role, anchor and icon
 * names that lead nowhere. check_screens plays a session through run_session and, from the
 * on_screen callback, passes the world of each state to check_layout.
 */
#include "app/layout_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <system_error>

#include "platform/canvas_layout.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace app {

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The slash test keeps "Menu2" from counting as a descendant of "Menu", while "Menu/Play" does
// count. A path is not its own descendant, and the size test keeps the index in range.
bool descends(const std::string& path, const std::string& ancestor) {
  return path.size() > ancestor.size() && path.starts_with(ancestor) &&
         path[ancestor.size()] == '/';
}

// Problems of one layout, each once however many shapes show it (the first shape names it).
class Findings {
 public:
  Findings(std::string file, std::string state)
      : file_(std::move(file)), state_(std::move(state)) {}
  void add(const std::string& path, const std::string& problem, const char* shape) {
    // The shape is left out of the key, so the same problem at a second shape is recognised as
    // seen.
    const std::string key = path + '\n' + problem;
    if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) return;
    seen_.push_back(key);
    out_.push_back({file_, path, "layout",
                    problem + (shape ? std::string(" at ") + shape : "") + " (" + state_ + ")"});
  }
  // Moves the list out, so it is to be called once, after the last add.
  std::vector<ContractProblem> take() { return std::move(out_); }

 private:
  std::string file_, state_;
  std::vector<std::string> seen_;
  std::vector<ContractProblem> out_;
};

}  // namespace

std::vector<ContractProblem> check_layout(const World& world, const std::string& file,
                                          const std::string& state) {
  Findings found(file, state);
  for (const PhoneShape& shape : kPhoneShapes) {
    const CanvasLayout layout = lay_out_canvases(world, shape.width, shape.height);
    // A dialog up (a layer above the screen's own) dims what lies beneath: only the top layer's
    // controls are in play.
    int top = 0;
    // Any visible element raises the layer, not just a control: with elements on layers 0 and 2
    // only the controls of layer 2 are tested. Those wholly off the canvas do not count.
    for (const CanvasElement& e : layout.elements)
      if (e.shown() && !e.rect.outside(layout.canvas)) top = std::max(top, e.layer);
    // These point into layout.elements and hold only for the current shape, as the next pass makes
    // a new layout.
    std::vector<const CanvasElement*> controls;
    for (const CanvasElement& e : layout.elements)
      if (e.interactive() && e.shown() && e.layer == top && !e.rect.outside(layout.canvas))
        controls.push_back(&e);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const CanvasElement& e = *controls[i];
      // No shape is named, since a missing label does not depend on the screen size.
      if (e.text.empty() && e.icon.empty())
        found.add(e.path, "shows neither label nor icon", nullptr);
      // The safe area is tested only for a control that is fully on the canvas, so one control
      // gets at most one of these two problems per shape.
      if (!e.rect.inside(layout.canvas))
        found.add(e.path, "leaves the screen", shape.name);
      else if (!e.rect.inside(layout.safe))
        found.add(e.path, "leaves the safe area", shape.name);
      // Looking only at earlier controls tests each pair once: 4 controls make 6 tests, and the
      // later one of a pair carries the problem.
      for (std::size_t j = 0; j < i; ++j) {
        const CanvasElement& o = *controls[j];
        // A control nested in another normally lies over it, so such pairs are not overlaps.
        if (descends(e.path, o.path) || descends(o.path, e.path)) continue;
        if (e.rect.overlaps(o.rect)) found.add(e.path, "overlaps " + o.path, shape.name);
      }
    }
  }
  return found.take();
}

std::vector<ContractProblem> check_looks(const World& world, const SceneOrigins& origins,
                                         const fs::path& icons) {
  std::vector<ContractProblem> out;
  std::error_code ec;
  // A std::function because the lambda calls itself by this name for the children.
  std::function<void(const Object&)> visit = [&](const Object& o) {
    if (const Look* look = o.get<Look>()) {
      auto tell = [&](std::string problem) {
        // Origins are looked up by the address of the component; one that is not listed gets an
        // empty file name.
        auto it = origins.find(look);
        out.push_back(
            {it != origins.end() ? it->second : "", o.path(), "Look", std::move(problem)});
      };
      // An empty role or icon means none was asked for and passes, but the anchor is tested in any
      // case. An icon "play" needs the file play.svg in the icons folder.
      if (!look->role.empty() && !role_named(look->role)) tell("no role \"" + look->role + "\"");
      if (!is_anchor(look->anchor)) tell("no anchor \"" + look->anchor + "\"");
      if (!look->icon.empty() && !fs::is_regular_file(icons / (look->icon + ".svg"), ec))
        tell("no icon \"" + look->icon + "\" in " + icons.filename().string() + "/");
    }
    for (std::size_t i = 0; i < o.child_count(); ++i) visit(*o.child(i));
  };
  for (const Object* root : world.roots()) visit(*root);
  return out;
}

namespace {

// A fresh folder for the states' saved progress, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "rushline-screens-XXXXXX").string();
    // path_ stays empty when the folder cannot be made, and the destructor then removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The screen states' own lines stay out of validate's report: only their problems count.
class Silent : public Output {
 public:
  Silent() : Output(true) {}
  void event(double, std::string_view) override {}
  void echo(std::string_view) override {}
};

}  // namespace

std::vector<ContractProblem> check_screens(const Options& options, int& states) {
  // Reset first, so that the early return below reports zero states and not the caller's old
  // value.
  states = 0;
  const fs::path script = options.content / "ui" / "screens.session";
  std::vector<ContractProblem> out;
  std::error_code ec;
  // Content without this script has no states to play, which is not counted as a problem.
  if (!fs::exists(script, ec)) return out;
  Scratch scratch;
  Store store(scratch.path() / "progress.db");
  Options playing = options;
  playing.quiet = true;
  // The captured references stay valid because both outlive the run_session call that uses the
  // callback.
  playing.on_screen = [&out, &states](World& world, const std::string& state) {
    ++states;
    const Scenes& scenes = world.service<Scenes>();
    const int index = scenes.loaded_index();
    // With no scene loaded the index is negative and the state's name stands in: a state "pause"
    // is reported under "pause.json".
    const std::string file = (index >= 0 ? scenes.build_scene_name(index) : state) + ".json";
    for (auto& p : check_layout(world, file, state)) out.push_back(std::move(p));
  };
  Silent silent;
  // A session that stops early adds one problem to those found in the states it did reach.
  if (run_session(script, store, playing, silent) != kPassed)
    out.push_back({"ui/screens.session", "", "screens", "the screen states do not play through"});
  return out;
}

}  // namespace app
