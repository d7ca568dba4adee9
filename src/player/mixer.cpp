/*
 * Each block, the active object tree is walked and turned into voices, which are then summed into
 * stereo samples. The walk sets target levels and rates; rendering moves each voice through its
 * clip and its level to that target. World sounds start when counters and flags differ from those
 * kept from the last block, so that state lives on between blocks, for sources and vehicles under
 * component ids. Entries the walk did not find are dropped before rendering. Clicks and outcome
 * tunes sit in a separate list.
 */
#include "player/mixer.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/record.h"
#include "platform/vehicles/car_controller.h"
#include "platform/vehicles/motorbike_controller.h"
#include "player/view.h"

namespace player {

using namespace platform;

namespace {

constexpr float kPitchHeard = 0.01f;  // below this a clip stands still: nothing to hear
constexpr float kMostPitch = 4;
constexpr int kMostShotsABlock = 4;  // one-shots asked of a source in one block that are heard
constexpr float kClickVolume = 0.6f, kOutcomeVolume = 0.7f;
// The kits' sounds are heard like a spatial source with these distances.
constexpr float kKitNear = 5, kKitFar = 300;

bool state_flag(World& world, const char* field) {
  const RecordField* f = Records::instance().find("state", field);
  if (!f) return false;
  const Value v = f->get(world);
  const bool* b = std::get_if<bool>(&v.v);
  return b && *b;
}

}  // namespace

// Render relies on this to turn away a missing or empty clip before it indexes the samples. A
// looping voice with samples never ends.
bool Mixer::Voice::ended() const {
  return !clip || clip->samples.empty() ||
         (!loop && position >= static_cast<double>(clip->samples.size()));
}

// Screen voices are never aimed, so the targets set here are the level they play at; kit voices
// have theirs overwritten by aim.
Mixer::Voice Mixer::start(const char* clip, bool loop, float gain) const {
  Voice v;
  v.clip = sounds_.find(clip);
  v.loop = loop;
  v.gain = gain;
  v.target_left = v.target_right = gain;
  return v;
}

void Mixer::click() {
  ++clicks_;
}

// ---- Reading the world ----

void Mixer::aim(Voice& v, float gain, const Placement& where, const Listener& listener) {
  float left = gain, right = gain;
  if (where.spatial && listener.heard) {
    const Vec3 to = where.position - listener.position;
    const float distance = to.magnitude();
    const float near = std::max(where.min_distance, 0.01f);
    const float fall =
        distance >= where.max_distance ? 0.0f : (distance <= near ? 1.0f : near / distance);
    // The far ear still hears a fifth of a sound wholly to one side.
    const float pan = distance > 1e-3f ? 0.8f * dot(to * (1 / distance), listener.right) : 0.0f;
    // With min_distance 5, a sound 20 away and wholly to the right has fall 0.25 and pan 0.8: the
    // right ear gets 0.25 of the gain, the left 0.05.
    left = gain * fall * std::min(1.0f, 1 - pan);
    right = gain * fall * std::min(1.0f, 1 + pan);
  }
  v.target_left = left;
  v.target_right = right;
}

void Mixer::hear_source(const AudioSource& s, const Listener& listener) {
  Source& src = sources_[s.id()];
  // mix raises block_ before the walk, so a visited entry cannot hold 0, and a 0 here means a new
  // one.
  const bool first = src.seen == 0;
  src.seen = block_;
  const bool restarted = s.plays() > src.plays || (first && s.playing());
  if (restarted) {
    src.main = Voice{};
    src.main.clip = sounds_.find(s.clip);
    src.main_on = true;
  }
  src.plays = s.plays();
  // A new entry can count as restarted though its source has already stopped, so this must come
  // after the restart. A stopped voice gets a zero target below and fades over the block.
  if (!s.playing()) src.main_on = false;
  // One-shots from before the source was found are not replayed. A count going from 3 to 10 adds 4
  // voices, and the other 3 are dropped since the count is then taken as 10.
  const int shots = first ? 0 : std::min(s.one_shots() - src.one_shots, kMostShotsABlock);
  for (int i = 0; i < shots; ++i) {
    Voice shot;
    shot.clip = sounds_.find(s.clip);
    src.shots.push_back(shot);
  }
  src.one_shots = s.one_shots();

  const Placement where{s.object().transform().position(), s.spatial, s.min_distance,
                        s.max_distance};
  const float rate = std::clamp(s.pitch, 0.0f, kMostPitch);
  const float gain = rate < kPitchHeard ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
  src.main.loop = s.loop;
  src.main.rate = rate;
  aim(src.main, src.main_on ? gain : 0.0f, where, listener);
  for (Voice& shot : src.shots) {
    shot.rate = rate;
    aim(shot, gain, where, listener);
  }
}

void Mixer::hear_kit(Object& object, std::uint64_t id, float brake, float skid, float crash,
                     int crashes, bool fallen, bool vessel, const Listener& listener) {
  Kit& kit = kits_[id];
  if (kit.seen == 0) {
    kit.brake = start("brake", true);
    kit.skid = start("skid", true);
    // Adopting the present counts keeps a vehicle that crashed or fell before it was found from
    // knocking now.
    kit.crashes = crashes;
    kit.fallen = fallen;
  }
  kit.seen = block_;
  const Placement where{object.transform().position(), true, kKitNear, kKitFar};
  const float knock_volume = std::clamp(crash, 0.0f, 1.0f);
  const int knocks = std::min(crashes - kit.crashes, kMostShotsABlock) + (fallen && !kit.fallen);
  for (int i = 0; i < knocks; ++i)
    kit.knocks.push_back(start(vessel ? "splash" : "crash", false, knock_volume));
  kit.crashes = crashes;
  kit.fallen = fallen;
  aim(kit.brake, std::clamp(brake, 0.0f, 1.0f), where, listener);
  aim(kit.skid, std::clamp(skid, 0.0f, 1.0f), where, listener);
  for (Voice& k : kit.knocks) aim(k, k.gain, where, listener);
}

void Mixer::visit(Object& object, const Listener& listener) {
  // Returning here skips the children too. The entries of anything skipped are forgotten in the
  // same block, so on its return it is treated as new.
  if (!object.active_in_hierarchy()) return;
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    if (const auto* s = dynamic_cast<const AudioSource*>(c.get())) {
      hear_source(*s, listener);
    } else if (const auto* car = dynamic_cast<const CarController*>(c.get())) {
      hear_kit(object, car->id(), car->brake_sound_volume, car->skid_sound_volume,
               car->crash_sound_volume, car->crashes, false, car->vessel, listener);
    } else if (const auto* bike = dynamic_cast<const MotorbikeController*>(c.get())) {
      hear_kit(object, bike->id(), 0, 0, 0.5f, 0, bike->fallen, false, listener);
    }
  }
  for (std::size_t i = 0; i < object.child_count(); ++i) visit(*object.child(i), listener);
}

// Won or lost as the state record's outcome flags rise (not as a scene starts with them set).
void Mixer::hear_outcome(World& world) {
  const bool won = state_flag(world, "gamewin");
  // Both flags feed one value, so the second rising while the first is set does not start the tune
  // again.
  const bool lost = state_flag(world, "gameover") || state_flag(world, "time");
  if (outcome_read_ && won && !won_) screen_.push_back(start("win", false, kOutcomeVolume));
  if (outcome_read_ && lost && !lost_) screen_.push_back(start("loss", false, kOutcomeVolume));
  won_ = won;
  lost_ = lost;
  outcome_read_ = true;
}

template <class Map>
void Mixer::forget_unseen(Map& map) {
  std::erase_if(map, [this](const auto& entry) { return entry.second.seen != block_; });
}

// ---- Making the samples ----

// Adds the voice into `out`, its level moving evenly from where it was to its target. A voice
// held by the audio pause stands still once it has fallen silent.
void Mixer::render(Voice& v, std::size_t frames, bool held, float* out) const {
  if (v.fresh) {
    v.left = v.target_left;
    v.right = v.target_right;
    v.fresh = false;
  }
  if (v.ended() || frames == 0) return;
  const std::vector<float>& s = v.clip->samples;
  const double length = static_cast<double>(s.size());
  const bool silent = v.left == 0 && v.right == 0 && v.target_left == 0 && v.target_right == 0;
  if (silent) {
    if (held) return;
    // An unheard voice still moves on, so it comes back where it would have been: 512 frames at
    // rate 1.5 move it 768 samples.
    v.position += v.rate * static_cast<double>(frames);
    if (v.loop) v.position = std::fmod(v.position, length);
    return;
  }
  const float step_left = (v.target_left - v.left) / static_cast<float>(frames);
  const float step_right = (v.target_right - v.right) / static_cast<float>(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    if (v.position >= length) {
      if (!v.loop) break;
      v.position -= length;
    }
    const auto at = static_cast<std::size_t>(v.position);
    const float f = static_cast<float>(v.position - static_cast<double>(at));
    // The last sample blends into the first of a loop, or into silence. Position 10.25 gives three
    // quarters of sample 10 and one quarter of sample 11.
    const float next = at + 1 < s.size() ? s[at + 1] : (v.loop ? s[0] : 0.0f);
    const float sample = s[at] + (next - s[at]) * f;
    const float k = static_cast<float>(i + 1);
    out[2 * i] += sample * (v.left + step_left * k);
    out[2 * i + 1] += sample * (v.right + step_right * k);
    v.position += v.rate;
  }
  // Set outright instead of summed from the steps, so a faded voice holds the exact zero that the
  // silence test needs.
  v.left = v.target_left;
  v.right = v.target_right;
}

void Mixer::mix(World& world, std::size_t frames, std::vector<float>& out) {
  ++block_;
  const CameraView camera = camera_view(world);
  Listener listener;
  if (camera.camera) {
    listener.heard = true;
    listener.position = camera.position;
    listener.right = camera.rotation * Vec3::right();
  }
  for (Object* root : world.roots()) visit(*root, listener);
  forget_unseen(sources_);
  forget_unseen(kits_);
  hear_outcome(world);
  for (; clicks_ > 0; --clicks_) screen_.push_back(start("click", false, kClickVolume));

  const bool paused = world.service<AudioPause>().paused();
  const std::size_t begin = out.size();
  out.resize(begin + 2 * frames, 0.0f);
  // Taken after the resize, which may move the samples. The new part is zeroed because render adds
  // to it.
  float* block = out.data() + begin;
  const auto covered = [&](Voice& v) {
    // Overrides the targets that the walk set; the next walk sets them again, so the level rises
    // by itself once the pause ends.
    if (paused) v.target_left = v.target_right = 0;
    render(v, frames, paused, block);
  };
  for (auto& [id, src] : sources_) {
    covered(src.main);
    for (Voice& shot : src.shots) covered(shot);
    // A finished main voice stays with its entry, whose play count is needed to spot the next
    // start; finished shots have no further use.
    std::erase_if(src.shots, [](const Voice& v) { return v.ended(); });
  }
  for (auto& [id, kit] : kits_) {
    covered(kit.brake);
    covered(kit.skid);
    for (Voice& k : kit.knocks) covered(k);
    std::erase_if(kit.knocks, [](const Voice& v) { return v.ended(); });
  }
  for (Voice& v : screen_) render(v, frames, false, block);
  std::erase_if(screen_, [](const Voice& v) { return v.ended(); });

  // The player's volume, eased over the block like any other change of level.
  const float master = std::clamp(volume, 0.0f, 1.0f);
  // The first block has no earlier volume to ease from. Later, going from 1 to 0.5 over 4 frames
  // gives 0.875, 0.75, 0.625 and 0.5.
  const float from = master_ < 0 ? master : master_;
  for (std::size_t i = 0; i < frames; ++i) {
    const float g = from + (master - from) * static_cast<float>(i + 1) / static_cast<float>(frames);
    block[2 * i] = std::clamp(block[2 * i] * g, -1.0f, 1.0f);
    block[2 * i + 1] = std::clamp(block[2 * i + 1] * g, -1.0f, 1.0f);
  }
  master_ = master;
}

}  // namespace player
