#pragma once
// The tweening facility: motions of an object's position, rotation or scale towards per-axis
// targets, advanced by the world in its tween phase (after routines, see world.h) on scaled time.
//
// Rules every motion follows:
// - one motion per kind (move, rotate, scale) and object; a move and a rotate run side by side.
//   A request identical to the running motion of its kind is ignored; a differing one replaces it.
// - start values are read when the motion starts, that is once its delay has passed;
// - a motion advances only while its object is active in the hierarchy and the motion is not
//   paused; it ends with its object;
// - rotation targets are Euler values: on start, a target more than 180 degrees above the start
//   angle is lowered by 360, one more than 180 below is raised by 360 (once), so 1080 from 0 turns
//   720 degrees; angles are written as Euler angles, so a long turn passes through every angle;
// - the completion operation is sent once, when the single pass of a non-repeating motion ends,
//   after every motion of the frame has advanced.
//
// Game scripts request motions with the builder:
//   tweens.move(obj).y(-2.2f).local().speed(1.5f).delay(2).then("moveDown", obj).start();

#include <array>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/easing.h"
#include "platform/object.h"
#include "platform/value.h"
#include "platform/world.h"

namespace platform {

enum class TweenKind : std::uint8_t { move, rotate, scale };
enum class Repeat : std::uint8_t { none, loop, ping_pong };

std::string_view tween_kind_name(TweenKind kind);
std::string_view repeat_name(Repeat repeat);

// Where code asked for a completion; it names the warning when the operation is missing and
// never counts towards a request's identity.
struct RequestSite {
  std::source_location where;
  bool operator==(const RequestSite&) const { return true; }
};

// One motion request. Defaults: world space, 1 s, no delay, linear, one pass, no completion.
struct TweenRequest {
  TweenKind kind = TweenKind::move;
  Vec3 target;
  std::uint8_t axes = 0;       // named axes: bit 0 X, bit 1 Y, bit 2 Z
  Space space = Space::world;  // Space::self is local; scale is always local
  bool by_speed = false;       // `duration` is a speed in units (or degrees) per second
  float duration = 1;          // seconds per pass, or the speed
  float delay = 0;
  Ease ease = Ease::linear;
  Repeat repeat = Repeat::none;
  std::string on_complete;  // operation sent to `receiver` when the pass ends (repeat none only)
  ObjRef receiver;
  RequestSite site;

  void set_axis(int axis, float value);
  bool operator==(const TweenRequest&) const = default;
};

// What the inspector and the runner see of a running motion.
struct MotionInfo {
  TweenKind kind;
  Repeat repeat;
  float progress;   // fraction of the current pass, 0 to 1
  float pass_time;  // seconds per pass; 0 until the motion has started, unless set
  bool waiting;     // its delay has not passed yet
  bool paused;
};

class Tweens;

// Builds one request; nothing moves until start().
class TweenBuilder {
 public:
  TweenBuilder(Tweens& tweens, Object& object, TweenKind kind);

  TweenBuilder& x(float value) { return axis(0, value); }
  TweenBuilder& y(float value) { return axis(1, value); }
  TweenBuilder& z(float value) { return axis(2, value); }
  TweenBuilder& to(Vec3 value);  // all three axes
  TweenBuilder& local();
  TweenBuilder& world();
  TweenBuilder& time(float seconds);
  TweenBuilder& speed(float units_per_second);
  TweenBuilder& delay(float seconds);
  TweenBuilder& ease(Ease e);
  TweenBuilder& loop();
  TweenBuilder& ping_pong();
  // Sends an operation to the behaviours of `receiver` (default: the moved object) when it
  // ends, named by its member (`then(&GameController::ads1, obj)`) or by name. A name no
  // behaviour of the receiver has (or one that needs an argument) warns once per call site.
  TweenBuilder& then(std::string operation, Object& receiver,
                     std::source_location site = std::source_location::current());
  TweenBuilder& then(std::string operation,
                     std::source_location site = std::source_location::current());
  template <class R, class B>
  TweenBuilder& then(R (B::*member)(), Object& receiver,
                     std::source_location site = std::source_location::current()) {
    return then_member(MemberKey::of(member), receiver, site);
  }
  // False when the request was ignored (identical to the running motion, or invalid).
  bool start();

  const TweenRequest& request() const { return request_; }

 private:
  TweenBuilder& axis(int axis, float value);
  TweenBuilder& then_member(const MemberKey& member, Object& receiver, std::source_location site);

  Tweens& tweens_;
  Object& object_;
  TweenRequest request_;
};

class Tweens : public Service {
 public:
  explicit Tweens(World& world);

  TweenBuilder move(Object& object) { return {*this, object, TweenKind::move}; }
  TweenBuilder rotate(Object& object) { return {*this, object, TweenKind::rotate}; }
  TweenBuilder scale(Object& object) { return {*this, object, TweenKind::scale}; }

  // Starts (or replaces) the motion of the request's kind; false when it was ignored: identical
  // to the running one, a speed that is not positive, or a destroyed object.
  bool start(Object& object, TweenRequest request);

  // All motions of the object; pausing a paused or resuming a running motion changes nothing.
  void pause(Object& object);
  void resume(Object& object);
  void stop(Object& object);
  void stop(Object& object, TweenKind kind);
  // A motion of that kind exists on the object (waiting for its delay, paused or moving).
  bool is_running(const Object& object, TweenKind kind) const;
  // New seconds per pass for the running motion of that kind; the fraction of the current pass
  // is kept, so the new rate applies from the next frame. False when there is no such motion.
  bool set_pass_time(Object& object, TweenKind kind, float seconds);

  // The object's running motion of that kind (no allocation: a per-frame script may ask).
  std::optional<MotionInfo> motion_of(const Object& object, TweenKind kind) const;
  std::vector<MotionInfo> motions_of(const Object& object) const;
  std::size_t motion_count() const { return motions_.size(); }

  void late_phase(float dt) override;
  void object_destroyed(Object& object) override;

 private:
  // What every frame touches, kept in one cache line; the request itself lives beside it in
  // setups_ (same index), read only when a motion starts, ends or is compared.
  struct Motion {
    Object* object;
    std::uint64_t requested_frame = 0;
    // Fraction of the current pass; double, so that passes of many minutes keep their rate.
    double t = 0;
    Vec3 from{}, to{};  // resolved when the motion starts
    float delay_left = 0;
    float pass_time = 0;
    TweenKind kind = TweenKind::move;
    Repeat repeat = Repeat::none;
    Ease ease = Ease::linear;
    std::uint8_t axes = 0;
    bool local = false;
    bool started = false;
    bool forward = true;  // ping-pong direction
    bool paused = false;
  };
  struct Setup {
    TweenRequest request;
    std::optional<float> pass_time_override{};
  };
  struct Completion {
    ObjRef receiver;
    std::string operation;
    std::source_location site;
  };
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  using Slots = std::array<std::uint32_t, 3>;  // index into motions_ per kind

  bool advance(std::uint32_t index, float dt);
  void begin(Motion& m, const Setup& setup);
  static Vec3 read(const Motion& m);
  static void apply(const Motion& m, Vec3 value);
  void finish(std::uint32_t index);
  void remove_at(std::uint32_t index);
  std::uint32_t slot_of(const Object& object, TweenKind kind) const;
  template <class F>
  void for_each_of(const Object& object, F f);

  // Room made as the service starts, so that motions requested in play allocate nothing: the
  // lists and the index's entries (kept in their own pool, which takes them back as motions
  // end) for this many moving objects at once.
  static constexpr std::size_t kRoom = 512;

  World& world_;
  std::vector<Motion> motions_;
  std::vector<Setup> setups_;
  std::pmr::unsynchronized_pool_resource index_entries_;
  std::pmr::unordered_map<std::uint64_t, Slots> index_{&index_entries_};  // by object id
  std::vector<Completion> completions_;                                   // reused every frame
};

}  // namespace platform
