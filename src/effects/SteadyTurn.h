#pragma once
// Turning an object the same way frame after frame. The rotation a turn writes depends only on
// the way it is turned to and on the rotation of the turned object's parent; while both stand
// and the object still holds the local rotation the last turn gave it, turning again would
// write that rotation once more (and tell physics of a move that is none), so it is skipped.

#include <optional>

#include "platform/object.h"

namespace game {

class SteadyTurn {
 public:
  // Whether turning `turned` along `way` would give it the rotation it already has.
  bool unchanged(const platform::Object& turned, platform::Vec3 way) const {
    return last_ && last_->way == way && last_->parent == parent_rotation(turned) &&
           last_->local == turned.transform().local_rotation();
  }
  // After turning `turned` along `way`.
  void remember(const platform::Object& turned, platform::Vec3 way) {
    last_ = Turn{way, parent_rotation(turned), turned.transform().local_rotation()};
  }

 private:
  static platform::Quat parent_rotation(const platform::Object& o) {
    return o.parent() ? o.parent()->transform().rotation() : platform::Quat{};
  }
  struct Turn {
    platform::Vec3 way;
    platform::Quat parent;
    platform::Quat local;
  };
  std::optional<Turn> last_;
};

}  // namespace game
