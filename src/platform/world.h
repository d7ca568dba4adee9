#pragma once
// The world: owns the scene's objects and runs frames.
//
// Order within one frame (World::step):
//   1. input: services receive the input phase (keys and pointer events become current);
//   2. physics: as many fixed steps as the accumulated scaled time owes (none at time scale 0);
//      each step runs the physics-step hooks of started behaviours, then the services' physics
//      step (simulation and contact hooks);
//   3. start: behaviours that became enabled and active since the last frame run start;
//   4. per-frame hooks of started, enabled, active behaviours, in creation order;
//      (only live behaviours are in the frame lists: one that goes live during a pass of hooks
//      joins from the next pass, so dormant behaviours cost nothing per frame)
//   5. delayed calls that fall due, in order of due time;
//   6. timed routines that fall due;
//   7. tweens (the services' late phase);
//   8. end of frame: pending destroys and removals, then the services' end of frame (scene loads);
//      input edges are cleared.
// Scaled time advances at the start of the frame; everything in it sees the new time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/behaviour.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/time.h"

namespace platform {

namespace detail {
// A small number for each type asked about, so the world finds a service or a run state by
// indexing a vector rather than hashing the type's name.
std::size_t next_type_slot();
template <class T>
std::size_t type_slot() {
  static const std::size_t slot = next_type_slot();
  return slot;
}
}  // namespace detail

// An engine facility attached to the world (physics, tweens, input, scenes...), created on first
// use by World::service<T>() with a constructor taking the world.
class Service {
 public:
  virtual ~Service() = default;
  virtual void input_phase() {}
  virtual void physics_step(float /*step*/) {}
  virtual void late_phase(float /*dt*/) {}
  virtual void end_of_frame() {}
  // Before the object's components are destroyed.
  virtual void object_destroyed(Object&) {}
  // The object went from active to inactive in the hierarchy (or back).
  virtual void object_active_changed(Object&, bool /*active*/) {}
  // The object's transform changed (so did its descendants' world poses); told only for objects
  // with physics parts on them or below them (Object::count_physics).
  virtual void object_moved(Object&) {}
};

class Pool;

class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }

  // Objects.
  Object& create(std::string name, Object* parent = nullptr);
  // An active object by name (a hash lookup, never a scan); null when there is none.
  Object* find(std::string_view name) const;
  // Active objects first, then inactive ones.
  Object* find_any(std::string_view name) const;
  // An object by path from a root: "/Level3/CompleteLevel".
  Object* find_path(std::string_view path) const;
  std::vector<Object*> roots() const;
  // Destroys at the end of the frame, or after `delay` seconds of scaled time.
  void destroy(Object& object, float delay = 0);
  void destroy(Component& component);
  void destroy_now(Object& object);
  // Deep copy of `original` (tree and components) placed at a world position and rotation; one
  // made ahead when the original carries a Pool with a copy waiting (pool.h).
  Object& instantiate(const Object& original, Vec3 position, Quat rotation,
                      Object* parent = nullptr);
  Object& instantiate(const Object& original);
  void keep_across_loads(Object& object);
  // Makes the copies of the Pool's template ahead (as its scene is built).
  void fill_pool(Pool& pool);
  // The one service told of moves of objects with physics parts.
  void set_move_listener(Service* listener) { move_listener_ = listener; }
  void object_moved(Object& object) {
    if (move_listener_) move_listener_->object_moved(object);
  }
  // Destroys every root not kept across loads, at once.
  void clear_scene();
  std::size_t object_count() const { return objects_by_id_.size(); }

  // While a batch is open, activation hooks wait; closing the last batch runs awake and enable
  // for everything created or activated meanwhile (scene loads set fields first).
  class Batch {
   public:
    explicit Batch(World& w) : world_(&w) { ++w.batch_depth_; }
    Batch(const Batch&) = delete;
    ~Batch() { world_->close_batch(); }

   private:
    World* world_;
  };

  // Frames.
  void step(float unscaled_delta);
  std::uint64_t frame() const { return time_.frame(); }

  // Scheduling.
  // Runs `op` (an operation of the target's type) after `delay` seconds of scaled time, with
  // `argument` for one that takes it.
  void invoke(Component& target, const OpInfo& op, float delay, Value argument = {});
  // The same by name. A name the target's type lacks, or an argument that does not suit the
  // operation, schedules nothing: false, with a warning once per call site.
  bool invoke(Component& target, std::string_view operation, float delay, Value argument = {},
              std::source_location site = std::source_location::current());
  void cancel_invoke(const Component& target, std::string_view operation = {});
  bool is_invoking(const Component& target, std::string_view operation) const;
  // Delayed calls waiting to fall due (those of destroyed behaviours are dropped with them).
  std::size_t delayed_count() const { return delayed_.size(); }
  void start_routine(Component& owner, Routine routine);
  void stop_routines(const Component& owner);
  std::size_t routine_count() const { return routines_.size(); }

  // A live component by id, or null.
  Component* component(std::uint64_t id) const;
  // Changes whenever a component is added to or removed from any object.
  std::uint64_t component_version() const { return component_version_; }

  template <class S>
  S& service() {
    if (S* found = find_service<S>()) return *found;
    auto created = std::make_unique<S>(*this);
    S& ref = *created;
    service_order_.push_back(created.get());
    remember(service_slots_, detail::type_slot<S>(), static_cast<Service*>(created.get()));
    services_.emplace(typeid(S), std::move(created));
    return ref;
  }
  template <class S>
  S* find_service() const {
    const std::size_t slot = detail::type_slot<S>();
    return slot < service_slots_.size() ? static_cast<S*>(service_slots_[slot]) : nullptr;
  }

  // What lasts for this run and belongs to no scene object: the game's state record, the fields
  // a script shares among all its copies. Made (default-constructed) on first use, dropped with
  // the world; two worlds never share one. A type with a private constructor befriends World.
  template <class T>
  T& run_state() {
    const std::size_t at = detail::type_slot<T>();
    if (at < run_state_slots_.size() && run_state_slots_[at])
      return *static_cast<T*>(run_state_slots_[at]);
    auto& slot = run_state_[typeid(T)];
    if (!slot) slot = std::shared_ptr<T>(new T());
    remember(run_state_slots_, at, slot.get());
    return *static_cast<T*>(slot.get());
  }

  // A warning shown once per call site and subject in this run (a missing scene object, say).
  void warn_once(std::string_view subject, std::string_view text,
                 std::source_location site = std::source_location::current());
  // True the first time for this call site, owner (a component id, or 0) and subject; a step
  // that misses every frame builds its warning only then.
  bool first_warning(std::source_location site, std::uint64_t owner, std::string_view subject,
                     int index = -1);

  // Engine events worth telling (scene loaded, store written, a service asked...).
  std::function<void(std::string_view)> on_report;
  void report(std::string_view text) const;
  // How many times each service request was made ("ads.interstitial"). The names live in a
  // pool given room as the world starts, so a request first made in play allocates nothing.
  using Counters = std::pmr::map<std::pmr::string, int, std::less<>>;
  void count(std::string_view event);
  int counter(std::string_view event) const;
  const Counters& counters() const { return counters_; }

 private:
  friend class Object;
  friend class Component;

  struct Delayed {
    double due;
    std::uint64_t order;
    std::uint64_t target;
    const OpInfo* op;
    Value argument;
    bool operator>(const Delayed& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  struct Running {
    std::uint64_t owner;
    double due;
    std::uint64_t due_frame;
    Routine routine;
    // Due at the next frame or once its seconds pass, as its last await asked.
    void wait_from(double now, std::uint64_t frame);
  };

  // Calls `f` on every service in creation order; a service created during the pass (a scene
  // load whose scripts first ask for it) joins the pass.
  template <class F>
  void each_service(F f) {
    for (std::size_t i = 0; i < service_order_.size(); ++i) f(*service_order_[i]);
  }
  void attach(Object& object, Component& component);
  void index_name(Object& object);
  void unindex_name(Object& object);
  void refresh_active(Object& object);
  void apply_activation(Object& object);
  void wake(Object& object);
  void refresh_live(Component& component);
  void set_runs(Behaviour& behaviour, bool on);
  void close_batch();
  void run_physics();
  void run_starts();
  void run_updates();
  void run_delayed();
  void run_routines();
  void end_frame();
  void destroy_tree(Object& object);
  void release(Object& object);
  void forget_behaviour(Component& component);
  void forget_delayed(const Component& component);
  void drop_forgotten_delayed();
  void schedule_routine(Running running);
  std::shared_ptr<Object> detach(Object& object);
  // Pools (pool.cpp): the pool each copy made ahead belongs to, and whether it waits in it.
  struct Pooled {
    Pool* pool;
    Object* copy;
    bool waiting;
  };
  std::unordered_map<const Object*, Pooled> pooled_;
  // A copy waiting in its pool is in no scene: roots() and find_path() pass over it.
  bool waiting_in_pool(const Object& object) const;
  Object& make_copy(const Object& original, Vec3 position, Quat rotation, Object* parent,
                    bool active);
  Object* take_pooled(const Object& original, Vec3 position, Quat rotation, Object* parent);
  bool back_to_pool(Object& copy);
  void forget_pool(const Pool& pool);
  void retire(Object& node);
  void renew(Object& copy, const Object& original, Object& node, const Object& from);
  friend class Pool;

  Time time_;
  Random random_;
  std::uint64_t next_id_ = 1;
  std::uint64_t component_version_ = 0;
  ObjectList roots_;
  std::unordered_map<std::uint64_t, Object*> objects_by_id_;
  std::unordered_map<std::string, std::vector<Object*>, StringHash, std::equal_to<>>
      objects_by_name_;
  std::unordered_map<std::uint64_t, Component*> components_;
  // The live behaviours whose type has one kind of hook, in creation order (component ids grow
  // with creation). One that stops being live (or is destroyed) leaves a hole that does nothing
  // until the list settles; one that goes live waits in `joining` and is merged in by id when
  // the list settles (before each pass and at the end of the frame).
  struct FrameList {
    explicit FrameList(int index) : which(index) {}
    int which;                     // index into Behaviour::list_slot_
    std::uint32_t generation = 1;  // advances as the list settles; older slots are void
    std::vector<Behaviour*> live;
    std::vector<Behaviour*> joining;
    std::vector<Behaviour*> scratch;
    bool holes = false;
    void join(Behaviour& b);
    void leave(Behaviour& b);
    void forget(Behaviour& b);
    void settle();
    static Behaviour& hole();
  };
  static constexpr std::size_t kLiveRoom = 1024;  // live behaviours a list has room for ahead
  FrameList update_list_{0};
  FrameList fixed_list_{1};
  // While the scene is cleared: destroyed objects are kept here, unfreed and still in the name
  // index, and swept in one pass at the end.
  std::vector<std::shared_ptr<Object>>* teardown_ = nullptr;
  void tear_down(bool keep_kept);
  std::vector<std::uint64_t> start_queue_;
  // Destroys waiting for the end of the frame (or their time), with room for kDestroysRoom (as
  // much for the activations waiting for a batch to close, and the behaviours joining a list).
  static constexpr std::size_t kDestroysRoom = 64;
  std::vector<ObjRef> pending_destroys_, destroying_;
  std::vector<std::pair<double, ObjRef>> timed_destroys_;
  std::vector<std::uint64_t> pending_removals_, removing_;
  // Delayed calls as a heap, soonest first (std::push_heap with std::greater); room for
  // kDelayedRoom calls is made as the world starts, so scheduling in play allocates nothing.
  static constexpr std::size_t kDelayedRoom = 256;
  std::vector<Delayed> delayed_;
  std::vector<Delayed> delayed_next_frame_;  // scheduled while due calls run
  std::uint64_t delayed_order_ = 0;
  // A destroyed component that once scheduled a call (Component::invoked_) leaves calls to drop.
  bool delayed_forgotten_ = false;
  void push_delayed(Delayed d);
  static constexpr std::size_t kRoutinesRoom = 64;  // routines running at once, room made ahead
  std::vector<Running> routines_;
  std::vector<Running> routines_added_;
  bool running_routines_ = false;
  int batch_depth_ = 0;
  std::vector<ObjRef> batch_pending_;
  std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
  std::vector<Service*> service_order_;
  Service* move_listener_ = nullptr;
  std::pmr::unsynchronized_pool_resource counter_names_;
  Counters counters_{&counter_names_};
  std::unordered_map<std::type_index, std::shared_ptr<void>> run_state_;
  // The same, by type slot (detail::type_slot); null where a type has none.
  std::vector<Service*> service_slots_;
  std::vector<void*> run_state_slots_;
  template <class P>
  static void remember(std::vector<P*>& slots, std::size_t at, P* value) {
    if (slots.size() <= at) slots.resize(at + 1, nullptr);
    slots[at] = value;
  }
  std::set<std::string, std::less<>> warned_;
  // Call site, owner, index and subject of a warning given; looked up without a copy.
  struct WarningKey {
    const char* file;
    std::uint_least32_t line;
    std::uint64_t owner;
    int index;
    std::string subject;
  };
  struct WarningLess {
    using is_transparent = void;
    template <class K>
    static auto tie(const K& k) {
      return std::make_tuple(k.file, k.line, k.owner, k.index, std::string_view(k.subject));
    }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return tie(a) < tie(b);
    }
  };
  std::set<WarningKey, WarningLess> first_warnings_;
};

}  // namespace platform
