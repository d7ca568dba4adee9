#pragma once
// Followers: vehicles that chase a target over the navigation mesh by setting the destination of
// their path-finding agent every frame.

#include "platform/behaviour.h"
#include "platform/component_cache.h"

namespace platform {
class NavMeshAgent;
}

namespace game {

// Starts chasing `truck` with the agent on `car` once the truck comes within kChaseDistance of
// this object, showing `bar`; the chase never ends, however far the truck gets.
class followcar : public platform::Behaviour {
 public:
  static constexpr float kChaseDistance = 50;

  platform::ObjRef truck;
  platform::ObjRef car;
  platform::ObjRef bar;
  bool check = false;  // the chase has begun
  float zDist = 0;     // last distance between `truck` and this object

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<followcar>& t);

 private:
  void chase(platform::Object& target);
  platform::ComponentCache<platform::NavMeshAgent> agent_;  // the chaser's, every frame
};

// Sends the agent on its own object to `target` every frame.
class finding : public platform::Behaviour {
 public:
  platform::ObjRef target;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<finding>& t);

 private:
  bool has_agent_ = false;  // its object carried an agent when it started
  platform::ComponentCache<platform::NavMeshAgent> agent_;
};

}  // namespace game
