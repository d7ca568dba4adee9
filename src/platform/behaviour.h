#pragma once
// Behaviours: the components that carry game scripts and receive the frame's hooks.

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"

namespace platform {

class Collider;
class RigidBody;

struct ContactPoint {
  Vec3 point;
  Vec3 normal;
};

// What a behaviour learns of a collision: the other collider, its object and the contact points.
struct Collision {
  Collider* collider = nullptr;
  Object* object = nullptr;
  RigidBody* rigid_body = nullptr;
  Vec3 relative_velocity;
  std::vector<ContactPoint> contacts;

  const std::string& name() const;
  const std::string& tag() const;
};

class Behaviour : public Component {
 public:
  Behaviour() { behaviour_ = true; }
  Behaviour(const Behaviour& o) : Component(o) { behaviour_ = true; }
  // As a fresh copy: not started, in no frame list (the world has taken it out of them).
  Behaviour& operator=(const Behaviour& o) {
    Component::operator=(o);
    started_ = runs_ = queued_for_start_ = false;
    list_slot_[0] = list_slot_[1] = {};
    return *this;
  }

  // Frame hooks; the order in which the world calls them is written in world.h. The per-frame
  // and physics-step hooks do nothing unless overridden; their empty bodies live out of line so
  // that the world's loops call straight through instead of testing for them.
  virtual void start() {}
  virtual void update();
  virtual void fixed_update();
  virtual void on_trigger_enter(Collider&) {}
  virtual void on_trigger_stay(Collider&) {}
  virtual void on_trigger_exit(Collider&) {}
  virtual void on_collision_enter(const Collision&) {}
  virtual void on_collision_stay(const Collision&) {}
  virtual void on_collision_exit(const Collision&) {}
  // Pointer pressed or released on this object's on-screen element.
  virtual void on_pointer_down() {}
  virtual void on_pointer_up() {}

  bool started() const { return started_; }

 protected:
  // Runs an operation of this behaviour after `delay` seconds of scaled time, named by its
  // member (`invoke(&GameWin::wait, 5)`; with its argument `invoke(&X::select, 3, 0.1f)`) or by
  // its registered name. An unknown name, a member never registered or an operation that needs
  // an argument it was not given schedules nothing, with a warning once per call site.
  void invoke(std::string_view operation, float delay,
              std::source_location site = std::source_location::current());
  template <class R, class B>
  void invoke(R (B::*member)(), float delay,
              std::source_location site = std::source_location::current()) {
    invoke_member(MemberKey::of(member), {}, delay, site);
  }
  template <class R, class B, class A>
  void invoke(R (B::*member)(A), std::remove_cvref_t<A> argument, float delay,
              std::source_location site = std::source_location::current()) {
    invoke_member(MemberKey::of(member), Codec<std::remove_cvref_t<A>>::to(argument), delay, site);
  }
  void cancel_invoke(std::string_view operation = {});
  bool is_invoking(std::string_view operation) const;
  // Runs a timed routine owned by this behaviour, at once up to its first wait.
  void start_routine(Routine routine);
  void stop_routines();

  // The active scene object of that name, or null (one warning per call site and name).
  Object* find(std::string_view name,
               std::source_location site = std::source_location::current()) const;

 private:
  friend class World;
  void invoke_member(const MemberKey& member, Value argument, float delay,
                     std::source_location site);

  bool started_ = false;
  bool runs_ = false;  // started and live: receives per-frame and physics-step hooks
  bool queued_for_start_ = false;
  // Its place in each frame list of the world (0 per-frame, 1 physics-step): an index into the
  // live list, or into the joining list while `joining`; void unless `generation` is the list's.
  struct ListSlot {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool joining = false;
  };
  ListSlot list_slot_[2];
};

}  // namespace platform
