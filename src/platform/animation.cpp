#include "platform/animation.h"

#include "platform/world.h"

namespace platform {

bool Animation::play() {
  if (clip.empty()) {
    world().warn_once(object().path() + "#clip",
                      object().path() + " has no default animation clip; nothing played");
    return false;
  }
  return play(clip);
}

bool Animation::play(const std::string& name) {
  playing_ = true;
  last_played_ = name;
  ++plays_;
  return true;
}

void Animation::awake() {
  if (play_automatically && !clip.empty()) play();
}

void Animation::reflect(TypeBuilder<Animation>& t) {
  t.RL_FIELD(clip)
      .RL_FIELD(play_automatically)
      .state("playing", &Animation::playing_)
      .state("last_played", &Animation::last_played_)
      .state("plays", &Animation::plays_)
      .op("play", &Animation::play_default)
      .op("play_clip", &Animation::play_named)
      .RL_OP(stop);
}
RUSHLINE_REGISTER(Animation)

}  // namespace platform
