/*
 * Builds tween requests and advances the resulting motions on the frame time the world passes in.
 * A builder fills a request, and `start` files it as a motion and a setup at the same index of two
 * parallel lists, with an index from object id and kind to that slot. The late phase advances each
 * motion, queues the completions of those that end, removes them by swapping in the last one, and
 * sends the queued operations afterwards. Any change to one list must be mirrored in the other and
 * in the index.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace platform {

// Indexed by the enum's value, so the names must stay in the order in which TweenKind declares
// them.
std::string_view tween_kind_name(TweenKind kind) {
  constexpr std::string_view names[] = {"move", "rotate", "scale"};
  return names[static_cast<int>(kind)];
}

std::string_view repeat_name(Repeat repeat) {
  constexpr std::string_view names[] = {"none", "loop", "ping_pong"};
  return names[static_cast<int>(repeat)];
}

// Marks the axis as named as well as storing its target: setting X and then Z leaves `axes` at 1 |
// 4 = 5, and Y is not driven.
void TweenRequest::set_axis(int axis, float value) {
  target[axis] = value;
  axes |= static_cast<std::uint8_t>(1u << axis);
}

// ---- TweenBuilder ----

TweenBuilder::TweenBuilder(Tweens& tweens, Object& object, TweenKind kind)
    : tweens_(tweens), object_(object) {
  request_.kind = kind;
}

TweenBuilder& TweenBuilder::axis(int axis, float value) {
  request_.set_axis(axis, value);
  return *this;
}

TweenBuilder& TweenBuilder::to(Vec3 value) {
  for (int i = 0; i < 3; ++i) request_.set_axis(i, value[i]);
  return *this;
}

TweenBuilder& TweenBuilder::local() {
  request_.space = Space::self;
  return *this;
}

TweenBuilder& TweenBuilder::world() {
  request_.space = Space::world;
  return *this;
}

// Time and speed share `duration`, so whichever of the two is called last decides how it is read.
TweenBuilder& TweenBuilder::time(float seconds) {
  request_.by_speed = false;
  request_.duration = seconds;
  return *this;
}

TweenBuilder& TweenBuilder::speed(float units_per_second) {
  request_.by_speed = true;
  request_.duration = units_per_second;
  return *this;
}

TweenBuilder& TweenBuilder::delay(float seconds) {
  request_.delay = seconds;
  return *this;
}

TweenBuilder& TweenBuilder::ease(Ease e) {
  request_.ease = e;
  return *this;
}

TweenBuilder& TweenBuilder::loop() {
  request_.repeat = Repeat::loop;
  return *this;
}

TweenBuilder& TweenBuilder::ping_pong() {
  request_.repeat = Repeat::ping_pong;
  return *this;
}

TweenBuilder& TweenBuilder::then(std::string operation, Object& receiver,
                                 std::source_location site) {
  // The check only warns. The completion is recorded below either way, and the operation is looked
  // up by name again when it is sent.
  const OpInfo* op = receiver.operation(operation);
  if (!op || op->arg != ArgKind::none)
    receiver.world().warn_once(
        operation,
        "tween completion '" + operation + "' on " + receiver.path() + ": " +
            (op ? "it takes an argument"
                : "no operation " + operation + " on " + receiver.operation_owners()) +
            "; it will do nothing (" + log::where(site) + ")",
        site);
  request_.on_complete = std::move(operation);
  request_.receiver = ObjRef(receiver);
  request_.site = {site};
  return *this;
}

TweenBuilder& TweenBuilder::then(std::string operation, std::source_location site) {
  return then(std::move(operation), object_, site);
}

TweenBuilder& TweenBuilder::then_member(const MemberKey& member, Object& receiver,
                                        std::source_location site) {
  // A member is turned into its registered name here, so the request stores just a name. When the
  // lookup fails, the request is left as it was.
  if (const OpInfo* op = receiver.operation(member)) return then(op->name, receiver, site);
  receiver.world().warn_once("tween completion member",
                             "tween completion on " + receiver.path() +
                                 ": the member is no registered "
                                 "operation of " +
                                 receiver.operation_owners() + "; none set (" + log::where(site) +
                                 ")",
                             site);
  return *this;
}

bool TweenBuilder::start() {
  return tweens_.start(object_, request_);
}

// ---- Tweens ----

Tweens::Tweens(World& world) : world_(world) {
  motions_.reserve(kRoom);
  setups_.reserve(kRoom);
  completions_.reserve(kRoom);
  index_.reserve(kRoom);
  // Reserving an unordered map makes buckets but no entries. Inserting kRoom placeholder ids makes
  // the pool obtain memory for the entries as well.
  for (std::uint64_t id = 0; id < kRoom; ++id) index_.try_emplace(id);
  index_.clear();  // the entries go back to the pool, ready for the objects that move
}

bool Tweens::start(Object& object, TweenRequest request) {
  if (object.destroyed()) return false;
  // Written as a negated comparison so that NaN is refused along with zero and negative speeds;
  // the speed later divides a distance.
  if (request.by_speed && !(request.duration > 0)) {
    log::warning("tween on " + object.path() + ": speed must be positive; request ignored");
    return false;
  }
  // Normalised before the identity test, so that equivalent requests compare equal.
  if (request.kind == TweenKind::scale) request.space = Space::self;
  request.duration = std::max(request.duration, 0.0f);
  request.delay = std::max(request.delay, 0.0f);

  const Motion fresh{.object = &object,
                     .requested_frame = world_.frame(),
                     .t = 0,
                     .delay_left = request.delay,
                     .kind = request.kind,
                     .repeat = request.repeat,
                     .ease = request.ease,
                     .axes = request.axes,
                     .local = request.space == Space::self};

  // An object has one entry for its three kinds. A new entry must be filled with kNone, because
  // the zeros it starts with would point at slot 0, which may be another object's motion.
  auto [it, inserted] = index_.try_emplace(object.id());
  if (inserted) it->second.fill(kNone);
  std::uint32_t& slot = it->second[static_cast<int>(request.kind)];
  if (slot != kNone) {
    // An identical request leaves the motion wholly alone: it neither restarts it nor resumes it
    // if paused.
    if (setups_[slot].request == request) return false;
    // Replacing in place keeps the slot and the index valid. The new motion begins unpaused with
    // its own delay, and a pass time set on the old one is dropped with the old setup.
    motions_[slot] = fresh;
    setups_[slot] = Setup{std::move(request)};
    return true;
  }
  // The size before the push is the index that both new elements get.
  slot = static_cast<std::uint32_t>(motions_.size());
  motions_.push_back(fresh);
  setups_.push_back(Setup{std::move(request)});
  return true;
}

template <class F>
void Tweens::for_each_of(const Object& object, F f) {
  auto it = index_.find(object.id());
  if (it == index_.end()) return;
  for (std::uint32_t slot : it->second)
    if (slot != kNone) f(motions_[slot]);
}

void Tweens::pause(Object& object) {
  for_each_of(object, [](Motion& m) { m.paused = true; });
}

void Tweens::resume(Object& object) {
  for_each_of(object, [](Motion& m) { m.paused = false; });
}

void Tweens::stop(Object& object) {
  for (TweenKind kind : {TweenKind::move, TweenKind::rotate, TweenKind::scale}) stop(object, kind);
}

void Tweens::stop(Object& object, TweenKind kind) {
  const std::uint32_t slot = slot_of(object, kind);
  if (slot != kNone) remove_at(slot);
}

std::uint32_t Tweens::slot_of(const Object& object, TweenKind kind) const {
  // An entry can outlive its motions, with kNone in its slots, so finding the object does not mean
  // that something is running.
  auto it = index_.find(object.id());
  return it == index_.end() ? kNone : it->second[static_cast<int>(kind)];
}

bool Tweens::is_running(const Object& object, TweenKind kind) const {
  return slot_of(object, kind) != kNone;
}

bool Tweens::set_pass_time(Object& object, TweenKind kind, float seconds) {
  const std::uint32_t slot = slot_of(object, kind);
  if (slot == kNone) return false;
  const float pass_time = std::max(seconds, 0.0f);
  // The override is kept in the setup for a motion still waiting, where `begin` picks it up; one
  // already started has resolved its pass time and needs the direct write as well.
  setups_[slot].pass_time_override = pass_time;
  if (motions_[slot].started) motions_[slot].pass_time = pass_time;
  return true;
}

std::optional<MotionInfo> Tweens::motion_of(const Object& object, TweenKind kind) const {
  const std::uint32_t slot = slot_of(object, kind);
  if (slot == kNone) return std::nullopt;
  const Motion& m = motions_[slot];
  return MotionInfo{
      .kind = kind,
      .repeat = m.repeat,
      .progress = static_cast<float>(m.t),
      .pass_time = m.started ? m.pass_time : setups_[slot].pass_time_override.value_or(0),
      .waiting = !m.started,
      .paused = m.paused};
}

std::vector<MotionInfo> Tweens::motions_of(const Object& object) const {
  std::vector<MotionInfo> out;
  for (TweenKind kind : {TweenKind::move, TweenKind::rotate, TweenKind::scale})
    if (auto m = motion_of(object, kind)) out.push_back(*m);
  return out;
}

void Tweens::object_destroyed(Object& object) {
  // The entry is erased only after `stop`, which finds the motions through it. This has to run
  // while the object is still alive, since removal reads its id through the motion's pointer.
  if (!index_.contains(object.id())) return;
  stop(object);
  index_.erase(object.id());
}

// Fills the gap with the last element, so removal costs the same at any position but changes the
// order. With four motions, removing slot 1 moves slot 3 there and points that motion's index
// entry at 1. Slot numbers held across this call may be stale.
void Tweens::remove_at(std::uint32_t index) {
  index_[motions_[index].object->id()][static_cast<int>(motions_[index].kind)] = kNone;
  const auto last = static_cast<std::uint32_t>(motions_.size() - 1);
  if (index != last) {
    motions_[index] = motions_[last];
    setups_[index] = std::move(setups_[last]);
    index_[motions_[index].object->id()][static_cast<int>(motions_[index].kind)] = index;
  }
  motions_.pop_back();
  setups_.pop_back();
}

void Tweens::late_phase(float dt) {
  for (std::uint32_t i = 0; i < motions_.size();) {
    if (advance(i, dt)) {
      // Must precede the removal, which overwrites or drops the setup that the completion is taken
      // from.
      finish(i);
      remove_at(i);  // the last motion moves into slot i and advances next
      continue;
    }
    ++i;
  }
  // Completions may request, stop or destroy: they run once the motion list is settled.
  for (Completion& c : completions_) {
    if (Object* receiver = c.receiver.get())
      receiver->send(c.operation, {}, c.site);
    else
      log::debug("tween completion '" + c.operation + "': receiver is gone; skipped");
  }
  completions_.clear();
}

void Tweens::finish(std::uint32_t index) {
  // Moving the strings and reference out leaves the stored request unusable for comparison, which
  // is fine only because the caller removes the slot next.
  TweenRequest& r = setups_[index].request;
  if (!r.on_complete.empty())
    completions_.push_back({std::move(r.receiver), std::move(r.on_complete), r.site.where});
}

// True when the motion's single pass has ended.
bool Tweens::advance(std::uint32_t index, float dt) {
  Motion& m = motions_[index];
  // Delay is held back too, not just movement: a motion on an inactive object resumes with the
  // delay it had left.
  if (m.paused || !m.object->active_in_hierarchy()) return false;
  // A motion requested during this frame starts here, with no time passed since the request.
  if (m.requested_frame == world_.frame()) dt = 0;
  if (!m.started) {
    // With a delay of 0.05 and frames of 0.03, the second countdown leaves -0.01, so the motion
    // starts and moves by 0.01 in that same frame.
    m.delay_left -= dt;
    if (m.delay_left > 0) return false;
    dt = -m.delay_left;  // time past the end of the delay belongs to the motion
    begin(m, setups_[index]);
  }
  if (m.pass_time <= 0) {  // a zero-length pass sits at its target
    apply(m, m.to);
    m.t = 1;
    // A repeating motion with no length does not end by itself; it writes its target each frame
    // until stopped, replaced or given a longer pass.
    return m.repeat == Repeat::none;
  }
  m.t += static_cast<double>(dt) / m.pass_time;
  if (m.t >= 1) {
    if (m.repeat == Repeat::none) {
      m.t = 1;
      // Writes the target itself rather than an eased value, so the end position does not depend
      // on the curve or on rounding.
      apply(m, m.to);
      return true;
    }
    // A long frame may cover several passes. From t = 2.3 two passes are taken off, leaving 0.3 in
    // the same direction; from 1.3 one is taken off, and a ping-pong motion turns round because
    // the count is odd.
    const double passes = std::floor(m.t);
    m.t -= passes;
    if (m.repeat == Repeat::ping_pong && std::fmod(passes, 2.0) != 0) m.forward = !m.forward;
  }
  const float t = static_cast<float>(m.t);
  // The way back samples the same curve in reverse: a quarter into it, the curve is read at 0.75.
  const float f = ease(m.ease, m.forward ? t : 1 - t);
  apply(m, m.from + (m.to - m.from) * f);
  return false;
}

void Tweens::begin(Motion& m, const Setup& setup) {
  const TweenRequest& r = setup.request;
  m.started = true;
  m.from = read(m);
  // Axes not named keep their start value in `to`, so they add nothing to the distance that a
  // speed is measured against.
  m.to = m.from;
  for (int i = 0; i < 3; ++i) {
    if (!(m.axes & (1u << i))) continue;
    float target = r.target[i];
    if (m.kind == TweenKind::rotate) {
      // Brings the target nearer by one turn at most: from 350 to 10 the difference is -340, so
      // the target becomes 370 and the object turns 20 degrees onwards.
      if (target - m.from[i] > 180)
        target -= 360;
      else if (target - m.from[i] < -180)
        target += 360;
    }
    m.to[i] = target;
  }
  // An explicit pass time wins over both forms. Otherwise a speed is resolved once, here: 3 units
  // at 1.5 per second take 2 seconds, and a distance of zero gives a zero-length pass.
  if (setup.pass_time_override)
    m.pass_time = *setup.pass_time_override;
  else
    m.pass_time = r.by_speed ? distance(m.from, m.to) / r.duration : r.duration;
}

Vec3 Tweens::read(const Motion& m) {
  const Transform& tr = m.object->transform();
  switch (m.kind) {
    case TweenKind::move:
      return m.local ? tr.local_position() : tr.position();
    case TweenKind::rotate:
      return m.local ? tr.local_euler_angles() : tr.euler_angles();
    case TweenKind::scale:
      return tr.local_scale();
  }
  return {};
}

// Rotations are written whole (unnamed axes hold their start angles) because Euler angles read
// back from a rotation need not match the ones written; positions and scales change only the
// named axes, leaving the others to whatever else moves the object.
void Tweens::apply(const Motion& m, Vec3 value) {
  Transform& tr = m.object->transform();
  if (m.kind == TweenKind::rotate) {
    m.local ? tr.set_local_euler_angles(value) : tr.set_euler_angles(value);
    return;
  }
  // Read afresh on each call, so changes made elsewhere to the unnamed axes survive the write.
  Vec3 current = read(m);
  for (int i = 0; i < 3; ++i)
    if (m.axes & (1u << i)) current[i] = value[i];
  if (m.kind == TweenKind::scale)
    tr.set_local_scale(current);
  else
    m.local ? tr.set_local_position(current) : tr.set_position(current);
}

}  // namespace platform
