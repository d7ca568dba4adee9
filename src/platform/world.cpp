/*
 * Owns the scene's objects and runs them frame by frame. Objects hang in a tree under `roots_`,
 * with indexes by id and by name beside it, and components are found by id so that queues can
 * outlive what they point to. `step` drives a frame through its phases in a fixed order, and
 * destruction asked for meanwhile waits for `end_frame`. Activation runs through `refresh_active`,
 * `wake` and `refresh_live`, which call the hooks and keep the per-frame lists in line; a batch
 * holds those hooks back until it closes.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log.h"
#include "platform/pool.h"

namespace platform {

namespace {
// Never more physics steps in one frame than a third of a second asks (a long hitch must not
// spiral into ever longer frames).
constexpr double kMaxPhysicsCatchUp = 1.0 / 3.0;
// Slack in seconds for time comparisons, so that a moment rounding left a hair in the future still
// counts as due.
constexpr double kStepEpsilon = 1e-7;

// Calls `f` on each object of `list` in order. A hook may add or remove objects meanwhile; when
// the slots move, the walk starts over (`f` must pass over objects it has already seen).
template <class F>
void each_object(const ObjectList& list, F&& f) {
  for (std::size_t i = 0; i < list.slot_count(); ++i) {
    const std::uint64_t generation = list.generation();
    if (Object* o = list.slot(i)) f(*o);
    // The loop's increment wraps this largest value round to 0, which restarts the walk.
    if (list.generation() != generation) i = ~std::size_t{0};
  }
}
}  // namespace

// ---- Time ----

void Time::set_scale(float s) {
  // Negative scales count as 0, and the callback below runs only when the value really changes.
  if (s < 0) s = 0;
  if (s == scale_) return;
  scale_ = s;
  if (on_scale_changed) on_scale_changed(s);
}

void Time::set_fixed_step(float s) {
  if (s > 0) fixed_step_ = s;
}

// At scale 0 the game clock `now_` stands still while the frame number and `real_` go on, so
// anything timed by `now_` waits out the stop.
void Time::begin_frame(float unscaled) {
  ++frame_;
  unscaled_delta_ = unscaled;
  delta_ = unscaled * scale_;
  now_ += delta_;
  real_ += unscaled;
}

// ---- Behaviour and collision helpers ----

void Behaviour::invoke(std::string_view operation, float delay, std::source_location site) {
  world().invoke(*this, operation, delay, {}, site);
}

void Behaviour::invoke_member(const MemberKey& member, Value argument, float delay,
                              std::source_location site) {
  // The member is looked up among the type's registered operations. Without a match nothing is
  // scheduled, and the warning names the call site.
  const OpInfo* op = type() ? type()->op(member) : nullptr;
  if (!op) {
    world().warn_once("invoke of an unregistered member",
                      "delayed call on " + object().path() +
                          ": the member is no registered "
                          "operation of " +
                          type_name() + "; nothing scheduled (" + log::where(site) + ")",
                      site);
    return;
  }
  world().invoke(*this, *op, delay, std::move(argument));
}
void Behaviour::cancel_invoke(std::string_view operation) {
  world().cancel_invoke(*this, operation);
}
bool Behaviour::is_invoking(std::string_view operation) const {
  return world().is_invoking(*this, operation);
}
void Behaviour::start_routine(Routine routine) {
  world().start_routine(*this, std::move(routine));
}
void Behaviour::stop_routines() {
  world().stop_routines(*this);
}

Object* Behaviour::find(std::string_view name, std::source_location site) const {
  Object* o = world().find(name);
  if (!o && world().first_warning(site, 0, name))
    log::warning("no active object named '" + std::string(name) + "' (" + type_name() + " on " +
                 object().path() + "); step skipped");
  return o;
}

const std::string& Collision::name() const {
  return object->name();
}
const std::string& Collision::tag() const {
  return object->tag();
}

// ---- World: objects ----

World::World() {
  // Room taken here lets these lists fill up to it in later frames without allocating.
  delayed_.reserve(kDelayedRoom);
  delayed_next_frame_.reserve(kDelayedRoom);
  for (auto* list : {&pending_destroys_, &destroying_}) list->reserve(kDestroysRoom);
  for (auto* list : {&pending_removals_, &removing_}) list->reserve(kDestroysRoom);
  timed_destroys_.reserve(kDestroysRoom);
  batch_pending_.reserve(kDestroysRoom);
  for (auto* list : {&routines_, &routines_added_}) list->reserve(kRoutinesRoom);
  for (FrameList* list : {&update_list_, &fixed_list_}) {
    list->joining.reserve(kDestroysRoom);
    list->live.reserve(kLiveRoom);
    list->scratch.reserve(kLiveRoom);
  }
  // Counters' entries, with names of every length up to 47 characters, made and given back to
  // their pool.
  constexpr std::size_t kCounterRoom = 48;
  for (std::size_t length = 1; length < kCounterRoom; ++length)
    counters_.emplace(std::pmr::string(length, 'x'), 0);
  counters_.clear();
}

World::~World() {
  // Routines go before the objects, since a suspended one may still hold references to them.
  routines_.clear();
  routines_added_.clear();
  // The services must still be there at this point: `destroy_tree` notifies them, and a
  // component's hooks may look them up.
  tear_down(false);
  service_slots_.clear();  // a service going away finds none of the others
  services_.clear();
  run_state_slots_.clear();
  run_state_.clear();
}

// Each call hands out a new number, so the caller has to keep the one it got.
std::size_t detail::next_type_slot() {
  static std::size_t next = 0;
  return next++;
}

void World::warn_once(std::string_view subject, std::string_view text, std::source_location site) {
  // The key is the call site plus the subject, not the text: a second warning from the same line
  // about the same subject is dropped even when its wording differs.
  std::string key = std::string(site.file_name()) + ":" + std::to_string(site.line()) + ":" +
                    std::string(subject);
  if (warned_.insert(std::move(key)).second) log::warning(text);
}

bool World::first_warning(std::source_location site, std::uint64_t owner, std::string_view subject,
                          int index) {
  struct Probe {
    const char* file;
    std::uint_least32_t line;
    std::uint64_t owner;
    int index;
    std::string_view subject;
  };
  // The probe only views the subject, so asking again about a known warning makes no string; an
  // owned key is built the first time alone.
  const Probe probe{site.file_name(), site.line(), owner, index, subject};
  if (first_warnings_.contains(probe)) return false;
  first_warnings_.insert(WarningKey{probe.file, probe.line, owner, index, std::string(subject)});
  return true;
}

Object& World::create(std::string name, Object* parent) {
  // Objects and components draw ids from the same counter, so an id names one thing only and a
  // smaller id means it was created earlier. The frame lists sort by this.
  auto object = std::make_shared<Object>(*this, std::move(name), next_id_++);
  Object& ref = *object;
  ref.parent_ = parent;
  if (parent)
    parent->children_.push_back(std::move(object));
  else
    roots_.push_back(std::move(object));
  objects_by_id_[ref.id_] = &ref;
  index_name(ref);
  // Comes after the object is linked to its parent and indexed, because it reads the parent's
  // state and may notify services, which can then find the object.
  refresh_active(ref);
  return ref;
}

// Objects may share a name; they are kept in the order they were indexed, and that decides which
// one `find` returns.
void World::index_name(Object& o) {
  objects_by_name_[o.name_].push_back(&o);
}

void World::unindex_name(Object& o) {
  auto it = objects_by_name_.find(o.name_);
  if (it == objects_by_name_.end()) return;
  std::erase(it->second, &o);
  if (it->second.empty()) objects_by_name_.erase(it);
}

Object* World::find(std::string_view name) const {
  auto it = objects_by_name_.find(name);
  if (it == objects_by_name_.end()) return nullptr;
  for (Object* o : it->second)
    if (o->active_in_hierarchy_ && !o->destroyed_) return o;
  return nullptr;
}

// An active object is preferred even when an inactive one of the same name was indexed before it.
Object* World::find_any(std::string_view name) const {
  if (Object* o = find(name)) return o;
  auto it = objects_by_name_.find(name);
  if (it == objects_by_name_.end()) return nullptr;
  for (Object* o : it->second)
    if (!o->destroyed_) return o;
  return nullptr;
}

// For "/Level/Door/Handle" the root sought is "Level", and "Door/Handle" is looked up below it.
// When several roots share the name, one without that child is passed over and the next is tried.
Object* World::find_path(std::string_view path) const {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto slash = path.find('/');
  const std::string_view root_name = path.substr(0, slash);
  for (std::size_t i = 0; i < roots_.slot_count(); ++i) {
    Object* root = roots_.slot(i);
    if (!root || root->destroyed_ || root->name_ != root_name || waiting_in_pool(*root)) continue;
    if (slash == std::string_view::npos) return root;
    if (Object* o = root->find_child(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

std::vector<Object*> World::roots() const {
  std::vector<Object*> out;
  out.reserve(roots_.size());
  for (std::size_t i = 0; i < roots_.slot_count(); ++i)
    if (Object* r = roots_.slot(i); r && !r->destroyed_ && !waiting_in_pool(*r)) out.push_back(r);
  return out;
}

// Only queues the object. Even with no delay it stays usable until `end_frame`, and a delay is
// counted in game time, so it stretches with the time scale.
void World::destroy(Object& object, float delay) {
  if (delay > 0)
    timed_destroys_.emplace_back(time_.now_precise() + delay, ObjRef(object));
  else
    pending_destroys_.emplace_back(object);
}

void World::destroy(Component& component) {
  // Kept as an id: when the component is queued twice or goes with its object first, the later
  // lookup finds nothing and is skipped.
  pending_removals_.push_back(component.id());
}

// Hands the owning pointer to the caller; dropping the result may free the object at once.
std::shared_ptr<Object> World::detach(Object& object) {
  return (object.parent_ ? object.parent_->children_ : roots_).take(object);
}

void World::destroy_tree(Object& o) {
  // Set before any hook runs, so that searches already pass over the object and `refresh_live`
  // cannot bring its components back.
  o.destroyed_ = true;
  each_service([&](Service& s) { s.object_destroyed(o); });
  for (auto& c : o.components_) {
    if (c->live_) {
      c->live_ = false;
      // Clears the flag alone; the entries in the frame lists are taken out by `forget_behaviour`
      // below.
      if (c->is_behaviour()) static_cast<Behaviour&>(*c).runs_ = false;
      c->on_disable();
    }
    c->on_destroy();
  }
  each_object(o.children_, [&](Object& child) {
    if (!child.destroyed_) destroy_tree(child);
  });
  // Runs after the hooks of the whole subtree, so that those hooks can still reach these
  // components by id.
  for (auto& c : o.components_) {
    if (!teardown_) components_.erase(c->id_);
    forget_behaviour(*c);
    forget_delayed(*c);
  }
  if (teardown_) return;  // the indexes are swept once the teardown ends
  unindex_name(o);
  objects_by_id_.erase(o.id_);
}

void World::destroy_now(Object& object) {
  if (object.destroyed_) return;
  // An object its pool takes back is put away for reuse, and nothing of it is destroyed.
  if (!pooled_.empty() && back_to_pool(object)) return;
  // `detach` gives up the tree's ownership, so this pointer keeps the object alive for the rest of
  // the function.
  std::shared_ptr<Object> self = object.shared_from_this();
  destroy_tree(object);
  detach(object);
  if (teardown_) {
    // The indexes still point at the object until the sweep, so it is kept in the teardown's list
    // till then.
    teardown_->push_back(std::move(self));
    return;
  }
  drop_forgotten_delayed();
  release(object);
}

void World::release(Object& object) {
  object.components_.clear();
  object.children_.clear();
}

// Destroys every root (but those kept across loads, when asked) in one linear pass: the indexes
// are swept once at the end (in their own order, which keeps memory access sequential) rather
// than searched once per object.
void World::tear_down(bool keep_kept) {
  std::vector<std::shared_ptr<Object>> gone;
  // A hook may start a teardown inside a teardown; the outer list is remembered here and put back
  // below.
  auto* outer = std::exchange(teardown_, &gone);
  each_object(roots_, [&](Object& root) {
    if (!(keep_kept && root.keep_across_loads_)) destroy_now(root);
  });
  teardown_ = outer;
  if (teardown_) {  // nested in another teardown: that one sweeps
    std::move(gone.begin(), gone.end(), std::back_inserter(*teardown_));
    return;
  }
  for (auto it = objects_by_name_.begin(); it != objects_by_name_.end();) {
    std::erase_if(it->second, [](const Object* o) { return o->destroyed_; });
    it = it->second.empty() ? objects_by_name_.erase(it) : std::next(it);
  }
  std::erase_if(objects_by_id_, [](const auto& entry) { return entry.second->destroyed_; });
  // Reads through each component to its object, so this sweep must finish before `release` frees
  // any component.
  std::erase_if(components_, [](const auto& entry) { return entry.second->object_->destroyed_; });
  // Needs the swept component index, since a delayed call is dropped when its target is no longer
  // found there.
  drop_forgotten_delayed();
  for (auto& o : gone) release(*o);
}

void World::keep_across_loads(Object& object) {
  // `tear_down` tests the flag on roots only, so a kept object has to be one.
  if (object.parent_) object.set_parent(nullptr);
  object.keep_across_loads_ = true;
}

void World::clear_scene() {
  tear_down(true);
}

namespace {
void copy_tree(World& world, const Object& src, Object* parent, bool active,
               std::unordered_map<const Object*, Object*>& copies) {
  Object& o = world.create(src.name(), parent);
  // Recorded for each object copied, so that `remap` can translate references once the whole tree
  // exists.
  copies[&src] = &o;
  o.set_tag(src.tag());
  o.set_active(active);
  o.transform().set_local_position(src.transform().local_position());
  o.transform().set_local_rotation(src.transform().local_rotation());
  o.transform().set_local_euler_angles(src.transform().local_euler_angles());
  o.transform().set_local_scale(src.transform().local_scale());
  for (const auto& c : src.components()) {
    const TypeInfo* t = c->type();
    if (c->is<Pool>()) continue;  // a copy is no template
    if (!t) {
      log::warning("copy of " + src.path() + ": component " + c->type_name() +
                   " is not registered; left out");
      continue;
    }
    o.add(t->copy(*c));
  }
  for (std::size_t i = 0; i < src.child_count(); ++i) {
    const Object& child = *src.child(i);
    copy_tree(world, child, &o, child.active_self(), copies);
  }
}

// A reference to an object in the copied tree becomes one to its copy; others, empty ones
// included, stay as they are. Lists are handled element by element, however deep they nest.
Value remap(const Value& v, const std::unordered_map<const Object*, Object*>& copies) {
  if (auto r = v.as<ObjRef>()) {
    auto it = copies.find(r->get());
    return it == copies.end() ? v : Value(ObjRef(it->second));
  }
  if (auto l = v.as<ValueList>()) {
    ValueList out;
    for (const auto& e : *l) out.push_back(remap(e, copies));
    return out;
  }
  return v;
}
}  // namespace

Object& World::instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  // A waiting pooled object is reused when there is one; otherwise a new copy is made.
  if (Object* pooled = take_pooled(original, position, rotation, parent)) return *pooled;
  return make_copy(original, position, rotation, parent, original.active_self());
}

Object& World::make_copy(const Object& original, Vec3 position, Quat rotation, Object* parent,
                         bool active) {
  // Holds back the hooks until the copy is placed and its references are translated, so `awake`
  // never sees a half-made tree.
  Batch batch(*this);
  std::unordered_map<const Object*, Object*> copies;
  copy_tree(*this, original, parent, active, copies);
  Object& copy = *copies[&original];
  copy.transform().set_position(position);
  copy.transform().set_rotation(rotation);
  // References into the copied tree point at the copies, as they did at the originals.
  for (auto& [src, dst] : copies)
    for (const auto& c : dst->components())
      if (const TypeInfo* t = c->type())
        for (const auto& f : t->fields)
          if (f.is_reference()) f.set(*c, remap(f.get(*c), copies));
  return copy;
}

Object& World::instantiate(const Object& original) {
  return instantiate(original, original.transform().position(), original.transform().rotation());
}

// ---- World: lifecycle ----

void World::attach(Object& object, Component& c) {
  c.object_ = &object;
  c.id_ = next_id_++;
  ++component_version_;
  components_[c.id_] = &c;
  // `close_batch` will wake the object, and this component with it.
  if (batch_depth_ > 0) {
    batch_pending_.emplace_back(object);
    return;
  }
  // On an inactive object `awake` is put off until the object first becomes active, when `wake`
  // calls it.
  if (object.active_in_hierarchy_) {
    // Set before the call, so that a hook that leads back to `wake` does not awaken the component
    // twice.
    c.awoken_ = true;
    c.awake();
    refresh_live(c);
  }
}

void World::refresh_active(Object& o) {
  const bool want = o.active_self_ && (!o.parent_ || o.parent_->active_in_hierarchy_);
  // Children depend on this value alone, so when it has not changed the whole subtree can be left.
  // Switching on a child of an inactive parent ends here.
  if (want == o.active_in_hierarchy_) return;
  o.active_in_hierarchy_ = want;
  each_service([&](Service& s) { s.object_active_changed(o, want); });
  if (batch_depth_ > 0)
    batch_pending_.emplace_back(o);
  else
    apply_activation(o);
  each_object(o.children_, [&](Object& child) {
    std::shared_ptr<Object> keep = child.shared_from_this();  // a hook may destroy it
    refresh_active(child);
  });
}

// An object gone inactive stops its routines; its components' hooks then follow its state.
void World::apply_activation(Object& o) {
  if (!o.active_in_hierarchy_)
    for (const auto& c : o.components_) stop_routines(*c);
  wake(o);
}

void World::wake(Object& o) {
  // Hooks may add components (appended, and woken as they attach) or destroy the object (which
  // empties its list): index the list afresh after each hook.
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (o.active_in_hierarchy_ && !c->awoken_) {
      c->awoken_ = true;
      c->awake();
      // The hook may have emptied or shifted the list, and `c` may be gone: it is compared as a
      // pointer and not followed.
      if (i >= o.components_.size() || o.components_[i].get() != c) continue;
    }
    refresh_live(*c);
  }
}

void World::refresh_live(Component& c) {
  if (batch_depth_ > 0) {
    batch_pending_.emplace_back(*c.object_);
    return;
  }
  const Object& o = *c.object_;
  // The one place where the conditions for being live are put together. Code that changes one of
  // them calls this again, and the comparison below keeps `on_enable` and `on_disable` strictly
  // alternating.
  const bool live = c.enabled_ && c.awoken_ && o.active_in_hierarchy_ && !o.destroyed_;
  if (live == c.live_) return;
  // Stored before the hooks, so that a nested call sees the new state and does not repeat them.
  c.live_ = live;
  auto* b = c.is_behaviour() ? static_cast<Behaviour*>(&c) : nullptr;
  // A behaviour that has not started yet is live but gets no updates; `run_starts` puts it on the
  // lists when its turn comes.
  if (b) set_runs(*b, live && b->started_);
  if (live) {
    c.on_enable();
    // The flag keeps a behaviour that is switched off and on again before its start from being
    // queued twice.
    if (b && !b->started_ && !b->queued_for_start_) {
      b->queued_for_start_ = true;
      start_queue_.push_back(b->id());
    }
  } else {
    c.on_disable();
  }
}

// A behaviour going live joins the frame lists of the hooks its type has; one stopping leaves
// them (its place is kept until the list settles, so coming back meanwhile restores it).
void World::set_runs(Behaviour& b, bool on) {
  if (b.runs_ == on) return;
  b.runs_ = on;
  const TypeInfo* t = b.type();
  // Without type information it is unknown which hooks exist, so the behaviour joins both lists.
  const bool hooks[2] = {!t || t->has_update, !t || t->has_fixed_update};
  FrameList* lists[2] = {&update_list_, &fixed_list_};
  for (int k = 0; k < 2; ++k)
    if (hooks[k]) on ? lists[k]->join(b) : lists[k]->leave(b);
}

// Stands in the live list where a behaviour left, until the list settles; its hooks are the
// empty ones, so the per-frame loop calls every entry without a test.
Behaviour& World::FrameList::hole() {
  static Behaviour does_nothing;
  return does_nothing;
}

void World::FrameList::join(Behaviour& b) {
  Behaviour::ListSlot& s = b.list_slot_[which];
  // A slot is valid only while its generation matches the list's. A match means the behaviour
  // already has a place, among the live ones or the joiners.
  if (s.generation == generation) {
    if (!s.joining) live[s.index] = &b;  // left since the list settled: back in its place
    return;
  }
  s = {static_cast<std::uint32_t>(joining.size()), generation, true};
  joining.push_back(&b);
}

void World::FrameList::leave(Behaviour& b) {
  const Behaviour::ListSlot& s = b.list_slot_[which];
  if (s.generation != generation || s.joining) return;  // a joiner that left is dropped on settling
  live[s.index] = &hole();
  holes = true;
}

// Unlike `leave`, this is for a behaviour about to be freed: its pointer must not remain in either
// list, so a joiner's entry is emptied too.
void World::FrameList::forget(Behaviour& b) {
  Behaviour::ListSlot& s = b.list_slot_[which];
  if (s.generation != generation) return;
  if (s.joining)
    joining[s.index] = nullptr;
  else
    live[s.index] = &hole();
  s.generation = 0;
  holes = true;
}

// Drops what left and merges in what joined, keeping creation order; costs nothing when neither.
void World::FrameList::settle() {
  if (joining.empty() && !holes) return;
  std::erase_if(joining, [](const Behaviour* b) { return !b || !b->runs_; });
  std::sort(joining.begin(), joining.end(),
            [](const Behaviour* x, const Behaviour* y) { return x->id() < y->id(); });
  // Makes every old slot invalid at once; the behaviours that stay are given new ones by `keep`.
  ++generation;
  scratch.clear();
  // Grown by doubling, so a list that gains a behaviour at a time does not grow every time.
  if (const std::size_t n = live.size() + joining.size(); scratch.capacity() < n)
    scratch.reserve(std::max(n, 2 * scratch.capacity()));
  auto keep = [this](Behaviour* b) {
    b->list_slot_[which] = {static_cast<std::uint32_t>(scratch.size()), generation, false};
    scratch.push_back(b);
  };
  std::size_t j = 0;
  // Merges two runs sorted by id: live 3, 7, 9 with joiners 5, 12 gives 3, 5, 7, 9, 12.
  for (Behaviour* b : live) {
    if (b == &hole()) continue;
    while (j < joining.size() && joining[j]->id() < b->id()) keep(joining[j++]);
    keep(b);
  }
  while (j < joining.size()) keep(joining[j++]);
  // Swapping keeps the storage of both vectors for the next settling.
  live.swap(scratch);
  joining.clear();
  holes = false;
}

void World::close_batch() {
  // Only the outermost batch runs the hooks that were held back.
  if (--batch_depth_ > 0) return;
  // Moved out first, because the hooks below may open a batch of their own and fill the list
  // again.
  std::vector<ObjRef> pending = std::move(batch_pending_);
  batch_pending_.clear();
  // An object may be listed several times. That does no harm, since `wake` acts only on components
  // whose state still has to change, and a destroyed object's reference gives null.
  for (const ObjRef& r : pending)
    if (Object* o = r.get()) apply_activation(*o);
  // The list's room comes back for the next batch, unless a batch opened meanwhile took it up.
  if (batch_pending_.empty()) {
    pending.clear();
    batch_pending_.swap(pending);
  }
}

Component* World::component(std::uint64_t id) const {
  auto it = components_.find(id);
  return it == components_.end() ? nullptr : it->second;
}

// ---- World: frames ----

void World::step(float unscaled_delta) {
  time_.begin_frame(unscaled_delta);
  each_service([&](Service& s) { s.input_phase(); });
  run_physics();
  run_starts();
  run_updates();
  run_delayed();
  run_routines();
  each_service([&](Service& s) { s.late_phase(time_.delta_); });
  end_frame();
}

void World::run_physics() {
  const double step = time_.fixed_step_;
  // Time beyond the cap is dropped. With a step of 0.02 s, a frame of 1 s leaves a third of a
  // second, which is 16 steps, and the remaining 0.013 s carries over.
  time_.accumulator_ = std::min(time_.accumulator_ + time_.delta_, kMaxPhysicsCatchUp);
  while (time_.accumulator_ + kStepEpsilon >= step) {
    time_.accumulator_ -= step;
    time_.in_fixed_step_ = true;
    // Settled before each step rather than once a frame, so that what joined during one step takes
    // part in the next.
    fixed_list_.settle();
    // Hooks never resize the live list (joiners wait), so its storage holds still.
    Behaviour* const* live = fixed_list_.live.data();
    const std::size_t n = fixed_list_.live.size();
    for (std::size_t i = 0; i < n; ++i) live[i]->fixed_update();
    each_service([&](Service& s) { s.physics_step(static_cast<float>(step)); });
    time_.in_fixed_step_ = false;
  }
}

void World::run_starts() {
  // Starts may enable further behaviours; they start in this same pass.
  for (std::size_t i = 0; i < start_queue_.size(); ++i) {
    Component* c = component(start_queue_[i]);
    if (!c || !c->is_behaviour()) continue;
    auto* b = static_cast<Behaviour*>(c);
    b->queued_for_start_ = false;
    // One disabled before its turn is not started; being enabled again queues it anew.
    if (b->live_ && !b->started_) {
      b->started_ = true;
      // Joins the update list, which `run_updates` settles afterwards, so the first update follows
      // in the same frame.
      set_runs(*b, true);
      b->start();
    }
  }
  start_queue_.clear();
}

void World::run_updates() {
  update_list_.settle();
  Behaviour* const* live = update_list_.live.data();
  const std::size_t n = update_list_.live.size();
  // A behaviour that stops during the loop has its entry replaced by the hole, so a later index
  // calls an empty hook instead of the stopped one.
  for (std::size_t i = 0; i < n; ++i) live[i]->update();
}

void World::push_delayed(Delayed d) {
  delayed_.push_back(std::move(d));
  // `std::greater` turns the standard max-heap round, so the earliest call is at the front.
  std::push_heap(delayed_.begin(), delayed_.end(), std::greater<>());
}

void World::invoke(Component& target, const OpInfo& op, float delay, Value argument) {
  // A negative delay counts as none. The running order number settles ties, so calls due at the
  // same moment run in the order they were scheduled.
  push_delayed(Delayed{time_.now_precise() + std::max(0.0f, delay), delayed_order_++, target.id(),
                       &op, std::move(argument)});
  target.invoked_ = true;
}

bool World::invoke(Component& target, std::string_view operation, float delay, Value argument,
                   std::source_location site) {
  const OpInfo* op = target.type() ? target.type()->op(operation) : nullptr;
  // The argument is checked now, while the call site is known, and not when the call falls due.
  const std::string problem =
      !op ? target.type_name() + " has no such operation" : op->argument_problem(argument);
  if (!problem.empty()) {
    warn_once(operation,
              "delayed call '" + std::string(operation) + "' on " + target.object().path() + ": " +
                  problem + "; nothing scheduled (" + log::where(site) + ")",
              site);
    return false;
  }
  invoke(target, *op, delay, std::move(argument));
  return true;
}

void World::forget_delayed(const Component& component) {
  // Only raises a flag, so that destroying many components costs one pass over the calls.
  // `invoked_` spares that pass for components that never scheduled anything.
  if (component.invoked_) delayed_forgotten_ = true;
}

// Calls are dropped in place and the heap rebuilt: the order they fall due in is kept, since
// (due, order) sorts every call apart from every other.
void World::drop_forgotten_delayed() {
  if (!std::exchange(delayed_forgotten_, false)) return;
  std::erase_if(delayed_, [this](const Delayed& d) { return !component(d.target); });
  std::make_heap(delayed_.begin(), delayed_.end(), std::greater<>());
}

void World::cancel_invoke(const Component& target, std::string_view operation) {
  // An empty name cancels every call of the target in this queue.
  std::erase_if(delayed_, [&](const Delayed& d) {
    return d.target == target.id() && (operation.empty() || d.op->name == operation);
  });
  std::make_heap(delayed_.begin(), delayed_.end(), std::greater<>());
}

bool World::is_invoking(const Component& target, std::string_view operation) const {
  return std::any_of(delayed_.begin(), delayed_.end(), [&](const Delayed& d) {
    return d.target == target.id() && d.op->name == operation;
  });
}

// A call scheduled while the due calls run waits for the next frame, so an operation that
// schedules itself with no delay runs once a frame instead of for ever.
void World::run_delayed() {
  const double now = time_.now_precise();
  // With the counter at 12, calls numbered below 12 may run now; one numbered 12 or more was
  // scheduled by a call in this loop.
  const std::uint64_t scheduled_before = delayed_order_;
  while (!delayed_.empty() && delayed_.front().due <= now + kStepEpsilon) {
    std::pop_heap(delayed_.begin(), delayed_.end(), std::greater<>());
    // Taken off the heap before it runs, because the operation may schedule or cancel calls and so
    // rearrange the heap.
    Delayed d = std::move(delayed_.back());
    delayed_.pop_back();
    if (d.order >= scheduled_before) {
      delayed_next_frame_.push_back(std::move(d));
      continue;
    }
    if (Component* c = component(d.target)) d.op->call(*c, d.argument);  // else it is gone
  }
  for (Delayed& d : delayed_next_frame_) push_delayed(std::move(d));
  delayed_next_frame_.clear();
}

void World::Running::wait_from(double now, std::uint64_t frame) {
  const auto& p = routine.promise();
  // Even a wait of zero seconds lasts until the next frame. For a wait of one frame the due time
  // of -1 has always passed, so the frame number alone decides.
  due_frame = frame + 1;
  due = p.wait_frame ? -1.0 : now + p.wait_seconds;
}

void World::schedule_routine(Running r) {
  r.wait_from(time_.now_precise(), time_.frame());
  (running_routines_ ? routines_added_ : routines_).push_back(std::move(r));
}

void World::start_routine(Component& owner, Routine routine) {
  if (routine.done()) return;
  if (!owner.object().active_in_hierarchy()) {
    log::warning("routine not started: " + owner.object().path() + " is inactive");
    return;
  }
  // The first stretch runs at once, inside this call, up to the first wait. A routine that ends
  // there is never listed.
  routine.resume();
  if (routine.done()) return;
  schedule_routine(Running{owner.id(), 0, 0, std::move(routine)});
}

void World::stop_routines(const Component& owner) {
  auto stop = [&](std::vector<Running>& list) {
    // Owner 0 marks a stopped routine. While `run_routines` walks the list the entry has to stay
    // in place, and it is erased after the walk.
    for (auto& r : list)
      if (r.owner == owner.id()) r.owner = 0;
  };
  stop(routines_);
  stop(routines_added_);
  if (!running_routines_) std::erase_if(routines_, [](const Running& r) { return r.owner == 0; });
}

void World::run_routines() {
  running_routines_ = true;
  const double now = time_.now_precise();
  const std::uint64_t frame = time_.frame();
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    Running& r = routines_[i];
    if (r.owner == 0 || !component(r.owner)) {
      r.owner = 0;
      continue;
    }
    // Both conditions must hold: a later frame than the last resume, and the waiting time gone by.
    if (frame < r.due_frame || now + kStepEpsilon < r.due) continue;
    r.routine.resume();
    Running& after = routines_[i];  // additions go to routines_added_, so no reallocation
    if (after.routine.done())
      after.owner = 0;
    else
      after.wait_from(now, frame);
  }
  std::erase_if(routines_, [](const Running& r) { return r.owner == 0; });
  // Those started during the walk join only now, so they are resumed in the next frame at the
  // earliest.
  for (auto& r : routines_added_)
    if (r.owner != 0) routines_.push_back(std::move(r));
  routines_added_.clear();
  running_routines_ = false;
}

void World::end_frame() {
  // What is destroyed meanwhile waits for the next frame; the lists swap, keeping their room.
  removing_.swap(pending_removals_);
  for (std::uint64_t id : removing_) {
    Component* c = component(id);
    if (!c) continue;
    Object& o = c->object();
    if (c->live_) {
      c->live_ = false;
      c->on_disable();
    }
    // The hooks run while the component can still be found by id and its object still holds it.
    c->on_destroy();
    stop_routines(*c);
    components_.erase(id);
    // The frame lists hold plain pointers, so they must let go before the erase below frees the
    // component.
    forget_behaviour(*c);
    forget_delayed(*c);
    std::erase_if(o.components_, [c](const auto& p) { return p.get() == c; });
    ++component_version_;
  }
  removing_.clear();
  drop_forgotten_delayed();
  const double now = time_.now_precise();
  for (auto it = timed_destroys_.begin(); it != timed_destroys_.end();) {
    if (it->first <= now + kStepEpsilon) {
      // Joins the queue handled just below, so an object whose time has come goes in this same
      // frame.
      pending_destroys_.push_back(it->second);
      it = timed_destroys_.erase(it);
    } else {
      ++it;
    }
  }
  // Objects that hooks ask to destroy from here on land in the emptied queue and wait for the next
  // frame's end.
  destroying_.swap(pending_destroys_);
  for (const ObjRef& r : destroying_)
    if (Object* o = r.get()) destroy_now(*o);
  destroying_.clear();
  // Takes out what the destructions left behind, before the services' last phase.
  update_list_.settle();
  fixed_list_.settle();
  each_service([&](Service& s) { s.end_of_frame(); });
}

void World::forget_behaviour(Component& c) {
  if (!c.is_behaviour()) return;
  auto& b = static_cast<Behaviour&>(c);
  update_list_.forget(b);
  fixed_list_.forget(b);
}

void World::report(std::string_view text) const {
  if (on_report) on_report(text);
}

void World::count(std::string_view event) {
  // Looked up by view first, so a string is made only for an event counted for the first time.
  auto it = counters_.find(event);
  if (it == counters_.end()) it = counters_.emplace(event, 0).first;
  ++it->second;
}

int World::counter(std::string_view event) const {
  auto it = counters_.find(event);
  // An event never counted reads as 0 and gets no entry.
  return it == counters_.end() ? 0 : it->second;
}

}  // namespace platform
