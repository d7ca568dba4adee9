/*
 * Times a run, records the vehicle's poses at fixed intervals and, on a win, keeps the result if
 * it beats the stored one. start() clears the clock and takes the first pose; update() adds frame
 * time and catches up on samples until the win stops it. level_won() then turns the elapsed time
 * into milliseconds, compares it with the stored best, saves a faster time with its path and fills
 * the labels.
 */
#include "flow/BestTime.h"

#include <cmath>

#include "platform/refs.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicles/car_camera.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "state/Levels.h"

namespace game {

namespace {

void set_texts(const std::vector<platform::ObjRef>& labels, const std::string& text) {
  for (const platform::ObjRef& ref : labels)
    if (platform::Object* o = ref.get())
      if (auto* label = o->get<platform::Text>()) label->text = text;
}

}  // namespace

platform::Object* followed_vehicle(const platform::Behaviour& owner,
                                   const platform::ObjRef& follow) {
  auto* camera = platform::require_component<platform::CarCamera>(
      platform::require(follow, owner, "follow"), "CarCamera");
  return camera ? camera->target.get() : nullptr;
}

void BestTime::start() {
  elapsed_ = next_sample_ = 0;
  stopped_ = recorded_ = false;
  // Room for five minutes of samples and for their text, so that recording the run and keeping
  // it as the level's ghost allocate nothing in play.
  constexpr auto kPoses = static_cast<std::size_t>(300 / GhostPath::kStep);
  path_.reserve(kPoses);
  std::get<std::string>(ghost_text_.v).reserve(GhostPath::encoded_size(kPoses));
  sample_vehicle();
}

void BestTime::update() {
  if (stopped_) return;
  // The win is tested before the frame time is added, so the frame that notices it does not count.
  if (GameManager::Instance(world()).gamewin) {
    stopped_ = true;
    return;
  }
  elapsed_ += world().time().delta();
  while (elapsed_ >= next_sample_) sample_vehicle();
}

void BestTime::sample_vehicle() {
  // Advancing first, vehicle or not, is what lets the loop in update() end. After a long frame
  // that loop can add the same pose several times, which keeps the path in step with the clock.
  next_sample_ += GhostPath::kStep;
  // Without a vehicle to follow the path holds its last pose, so that it keeps time.
  if (platform::Object* vehicle = followed_vehicle(*this, follow))
    path_.add({vehicle->transform().position(), vehicle->transform().rotation()});
  else if (!path_.empty())
    path_.add(path_.at(path_.duration()));
}

void BestTime::level_won() {
  // A second call would compare the run with the best it has just stored, find them equal and hide
  // the new-best marks.
  if (recorded_) return;
  recorded_ = stopped_ = true;
  const int level = GameManager::Instance(world()).i_CurrentLevel;
  if (!is_level(level)) return;
  // 83.4564 s becomes 83456 ms; the floor of 1 keeps a run of almost no time from being stored as
  // 0.
  run_ms_ = std::max(1, static_cast<int>(std::lround(elapsed_ * 1000.0f)));
  const std::optional<int> best = best_time_ms(world(), level);
  // A first run is fastest but has beaten nothing, so the marks stay hidden. With a best of 80000,
  // a run of 79500 sets both flags and an equal 80000 sets neither.
  const bool fastest = !best || run_ms_ < *best;
  beaten_ = best && run_ms_ < *best;
  best_ms_ = fastest ? run_ms_ : *best;
  if (fastest) {
    platform::Store& store = world().service<platform::Prefs>().store();
    store.set_int(best_time_key(level), run_ms_);
    if (!path_.empty()) {
      path_.encode_into(std::get<std::string>(ghost_text_.v));
      store.set(ghost_key(level), ghost_text_);
    }
  }
  show_times();
}

void BestTime::show_times() {
  set_texts(run_texts, "Time " + time_text(run_ms_));
  set_texts(best_texts, "Best " + time_text(best_ms_));
  for (const platform::ObjRef& mark : new_best_marks)
    if (platform::Object* o = mark.get()) o->set_active(beaten_);
}

void BestTime::reflect(platform::TypeBuilder<BestTime>& t) {
  t.RL_FIELD(follow)
      .RL_FIELD(run_texts)
      .RL_FIELD(best_texts)
      .RL_FIELD(new_best_marks)
      .state("elapsed", &BestTime::elapsed_)
      .state("stopped", &BestTime::stopped_)
      .state("run_ms", &BestTime::run_ms_)
      .state("best_ms", &BestTime::best_ms_)
      .state("beaten", &BestTime::beaten_)
      .RL_OP(level_won);
}
RUSHLINE_REGISTER(BestTime)

}  // namespace game
