#include "platform/contract.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/animation.h"
#include "platform/trigger_events.h"

namespace platform {

std::string ContractProblem::text() const {
  return file + ": " + object + ": " + type + ": " + problem;
}

namespace {

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// Every object of the world, each after its parent.
void walk(Object& o, std::vector<Object*>& out) {
  out.push_back(&o);
  for (std::size_t i = 0; i < o.child_count(); ++i) walk(*o.child(i), out);
}

// The levels a level variant names (see TypeBuilder::varies_by_level), or none when the object
// is no variant.
std::optional<std::vector<int>> variant_levels(const Object& o) {
  for (const auto& c : o.components()) {
    const TypeInfo* t = c->type();
    if (!t || t->level_variant.empty()) continue;
    std::vector<int> levels;
    if (const FieldInfo* f = t->field(t->level_variant))
      if (const Value v = f->get(*c); const ValueList* list = v.as<ValueList>())
        for (const Value& e : *list)
          if (const int* n = e.as<int>()) levels.push_back(*n);
    return levels;
  }
  return std::nullopt;
}

bool names_level(const std::vector<int>& levels, int level) {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

// Whether a variant is the one its parent keeps active on `level`, whatever the file says: the
// one naming the level, else the first naming none when no sibling names it.
bool variant_plays(const Object& o, const std::vector<int>& levels, int level) {
  if (!levels.empty()) return names_level(levels, level);
  if (!o.parent()) return true;
  bool first_default = true;
  for (std::size_t i = 0; i < o.parent()->child_count(); ++i) {
    const Object* sibling = o.parent()->child(i);
    if (sibling == &o) first_default = false;
    auto named = sibling ? variant_levels(*sibling) : std::nullopt;
    if (!named || sibling == &o) continue;
    if (names_level(*named, level) || (named->empty() && first_default)) return false;
  }
  return true;
}

// Which objects are active: as the scene was loaded, or while one level is played.
class View {
 public:
  View(const std::vector<Object*>& objects, const std::optional<LevelSwitch>& levels, int level) {
    for (const Object* o : objects) {
      bool self = o->active_self();
      if (levels && level > 0) {
        for (int k = 1; k <= levels->count; ++k)
          if (o->name() == levels->prefix + std::to_string(k)) self = k == level;
        if (auto named = variant_levels(*o)) self = variant_plays(*o, *named, level);
      }
      active_[o] = self && (!o->parent() || active_.at(o->parent()));
    }
  }
  bool active(const Object& o) const { return active_.at(&o); }

 private:
  std::unordered_map<const Object*, bool> active_;
};

class Checker {
 public:
  Checker(const World& world, const SceneOrigins& origins, int level) : origins_(origins) {
    for (Object* root : world.roots()) walk(*root, objects_);
    for (Object* o : objects_) {
      by_name_[o->name()].push_back(o);
      for (const auto& c : o->components())
        if (const TypeInfo* t = c->type()) {
          if (t->level_switch && !levels_) levels_ = t->level_switch;
          note_held(*c, *t);
        }
    }
    if (levels_ && level == 0)
      for (int k = 1; k <= levels_->count; ++k) checked_.push_back(k);
    else
      checked_.push_back(level);
  }

  std::vector<ContractProblem> run() {
    const View loaded(objects_, std::nullopt, 0);
    for (int level : checked_) {
      const View playing(objects_, levels_, level);
      for (Object* o : objects_) {
        // Clip events are checked on every object, shown or not: one shown later fires them.
        note_events(*o, level);
        if (!playing.active(*o)) continue;  // a script is held to its needs where it runs
        for (const auto& c : o->components())
          if (const TypeInfo* t = c->type())
            for (const Need& need : t->needs)
              if (need.on_level(level))
                if (auto problem = check(need, *c, need.options.at_start ? loaded : playing))
                  note(*c, *t, *problem, level);
      }
    }
    return report();
  }

 private:
  struct Found {
    ContractProblem problem;
    std::vector<int> levels;
  };

  std::optional<std::string> check(const Need& need, const Component& c, const View& view) const {
    switch (need.what) {
      case Need::What::name:
        return check_found(need, view);
      case Need::What::compared_name:
      case Need::What::compared_tag:
        return check_compared(need, view);
      case Need::What::list:
        return check_list(need, c);
      case Need::What::reference:
        return check_reference(need, c);
    }
    return std::nullopt;
  }

  // What the object lacks of the tag and class the need asks for.
  static std::optional<std::string> lacks(const Need& need, const Object& o) {
    // An empty tag or component means the need does not ask for it. The tag is tested first, and
    // only the first lack is returned.
    if (!need.tag.empty() && o.tag() != need.tag)
      return "is tagged " + quoted(o.tag()) + ", not " + quoted(need.tag);
    if (!need.component.empty() && !o.get(need.component)) return "has no " + need.component;
    return std::nullopt;
  }

  // Returns the objects of that name that are active in the given view, in walk order; empty when
  // the name is unknown.
  std::vector<Object*> named(const std::string& name, const View& view) const {
    std::vector<Object*> out;
    if (auto it = by_name_.find(name); it != by_name_.end())
      for (Object* o : it->second)
        if (view.active(*o)) out.push_back(o);
    return out;
  }

  // A lookup by name must give exactly one active object, since with several the result would be
  // ambiguous. Tag and component are tested only after that.
  std::optional<std::string> check_found(const Need& need, const View& view) const {
    const std::vector<Object*> active = named(need.name, view);
    if (active.empty()) {
      std::string problem = "no active object named " + quoted(need.name);
      // A name the script needs everywhere, present only where it is switched off.
      if (auto it = by_name_.find(need.name); it != by_name_.end() && need.options.from_level == 0)
        problem += " (" + it->second.front()->path() + " is inactive)";
      return problem;
    }
    if (active.size() > 1) {
      std::string paths;
      for (const Object* o : active) paths += (paths.empty() ? "" : ", ") + o->path();
      return std::to_string(active.size()) + " active objects named " + quoted(need.name) + " (" +
             paths + "): which one is found is undefined";
    }
    if (auto lack = lacks(need, *active.front()))
      return "the object named " + quoted(need.name) + " (" + active.front()->path() + ") " + *lack;
    return std::nullopt;
  }

  // The objects that scripts hold a reference to: stored inactive, one of them may still be
  // switched on in play (a finish opened by a checkpoint).
  void note_held(const Component& c, const TypeInfo& t) {
    for (const FieldInfo& f : t.fields) {
      if (!f.is_reference()) continue;
      const Value v = f.get(c);
      if (const ObjRef* ref = v.as<ObjRef>(); ref && *ref) held_.insert(ref->get());
      if (const ValueList* list = v.as<ValueList>())
        for (const Value& e : *list)
          if (const ObjRef* ref = e.as<ObjRef>(); ref && *ref) held_.insert(ref->get());
    }
  }

  // An object a script compares with is met in play: active, or stored inactive under an active
  // parent while a script holds it to switch it on.
  bool in_play(const Object& o, const View& view) const {
    if (view.active(o)) return true;
    return held_.count(&o) && (!o.parent() || view.active(*o.parent()));
  }

  std::optional<std::string> check_compared(const Need& need, const View& view) const {
    const bool by_name = need.what == Need::What::compared_name;
    for (const Object* o : objects_)
      if (in_play(*o, view) && (by_name ? o->name() == need.name : o->tag() == need.name) &&
          !lacks(need, *o))
        return std::nullopt;
    std::string problem = by_name ? "no active object named " + quoted(need.name)
                                  : "no active object tagged " + quoted(need.name);
    if (by_name && !need.tag.empty()) problem += " tagged " + quoted(need.tag);
    if (!need.component.empty()) problem += " with a " + need.component;
    return problem;
  }

  static std::optional<std::string> check_list(const Need& need, const Component& c) {
    const FieldInfo* f = c.type()->field(need.name);
    const Value value = f->get(c);
    const ValueList* list = value.as<ValueList>();
    // A value that is not a list counts as having no elements. With length 3 and two elements, the
    // message says the script uses index 2.
    const std::size_t size = list ? list->size() : 0;
    if (size < need.length)
      return need.name + " has " + std::to_string(size) + " element" + (size == 1 ? "" : "s") +
             "; the script uses " + need.name + "[" + std::to_string(need.length - 1) + "]";
    // Only the first `length` elements matter. The size check above ensures that the list exists
    // whenever this loop runs. Elements that are not object references are accepted as they are.
    for (std::size_t i = 0; i < need.length; ++i)
      if (auto ref = (*list)[i].as<ObjRef>(); ref && !*ref)
        return need.name + "[" + std::to_string(i) + "] is not set";
    return std::nullopt;
  }

  static std::optional<std::string> check_reference(const Need& need, const Component& c) {
    const Value value = c.type()->field(need.name)->get(c);
    const ObjRef* ref = value.as<ObjRef>();
    if (!ref || !*ref) return need.name + " is not set";
    if (auto lack = lacks(need, **ref)) return need.name + " (" + (*ref)->path() + ") " + *lack;
    return std::nullopt;
  }

  // Merges problems by their full text, so the same finding on several levels, or from two equal
  // components on one object, becomes a single entry with a list of levels.
  void note(const Component& c, const TypeInfo& t, const std::string& problem, int level) {
    auto origin = origins_.find(&c);
    ContractProblem p{origin == origins_.end() ? "?" : origin->second, c.object().path(), t.name,
                      problem};
    // The key has to be taken before `p` is moved into found_.
    const std::string key = p.text();
    // The map stores a position rather than a pointer, because found_ may reallocate as it grows.
    auto [it, added] = index_.emplace(key, found_.size());
    if (added) found_.push_back({std::move(p), {}});
    auto& levels = found_[it->second].levels;
    // Levels are kept unique because report() compares their number with the number of levels
    // checked.
    if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
  }

  // The scene events of the object (its animations' clip events, its trigger events): each
  // one's target has its operation.
  void note_events(const Object& o, int level) {
    note_events_of<Animation>(o, level);
    note_events_of<TriggerEvents>(o, level);
  }

  template <class Events>
  void note_events_of(const Object& o, int level) {
    for (const Events* events : o.get_all<Events>())
      for (const std::string& problem : events->event_problems())
        note(*events, *events->type(), problem, level);
  }

  // A problem on every level checked is told once; one on some levels, once per level.
  std::vector<ContractProblem> report() const {
    std::vector<ContractProblem> out;
    for (const Found& f : found_) {
      // With levels 1 to 3 checked, a problem on all three is told once without a prefix; one on 1
      // and 3 gives two entries, "level 1: ..." and "level 3: ...". When a single level of a
      // switched scene is checked, the prefix stays.
      if (!levels_ || (checked_.size() > 1 && f.levels.size() == checked_.size())) {
        out.push_back(f.problem);
        continue;
      }
      for (int level : f.levels) {
        ContractProblem p = f.problem;
        p.problem = "level " + std::to_string(level) + ": " + p.problem;
        out.push_back(std::move(p));
      }
    }
    return out;
  }

  const SceneOrigins& origins_;
  std::vector<Object*> objects_;
  std::unordered_map<std::string, std::vector<Object*>> by_name_;
  std::unordered_set<const Object*> held_;  // referenced by some script's field
  std::optional<LevelSwitch> levels_;
  std::vector<int> checked_;
  std::vector<Found> found_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace

std::vector<ContractProblem> check_contract(const World& world, const SceneOrigins& origins,
                                            int level) {
  return Checker(world, origins, level).run();
}

}  // namespace platform
