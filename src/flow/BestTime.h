#pragma once
// The level's clock for best times: `BestTime` (on the level controller's object) counts the
// game seconds from the level's start to the win, pauses excluded (the clock runs on scaled
// time, which stands still while play is frozen), stopping when the state record's `gamewin` is
// set or the level-complete dialog opens. The controller tells it `level_won` as that dialog
// opens: the run's time is compared with the level's best, kept when faster together with the
// run's ghost path, and shown on the dialogs' time labels. Meanwhile it samples the path of the
// vehicle the following camera follows.

#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "state/BestTimes.h"

namespace game {

// The player's vehicle: the target of the following camera `follow` (null, warned once by
// `owner`, when the camera or its target is missing).
platform::Object* followed_vehicle(const platform::Behaviour& owner,
                                   const platform::ObjRef& follow);

class BestTime : public platform::Behaviour {
 public:
  platform::ObjRef follow;  // the following camera, whose target is the player's vehicle
  std::vector<platform::ObjRef> run_texts;       // "Time 1:23.456"
  std::vector<platform::ObjRef> best_texts;      // "Best 1:20.000"
  std::vector<platform::ObjRef> new_best_marks;  // shown when the run beat the best

  void start() override;
  void update() override;
  void level_won();

  float elapsed() const { return elapsed_; }
  static void reflect(platform::TypeBuilder<BestTime>& t);

 private:
  void sample_vehicle();
  void show_times();

  float elapsed_ = 0;
  float next_sample_ = 0;
  bool stopped_ = false;
  bool recorded_ = false;
  int run_ms_ = 0;
  int best_ms_ = 0;
  bool beaten_ = false;  // an earlier best was beaten
  GhostPath path_;
  platform::Value ghost_text_{std::string()};  // the path as kept in saved progress
};

}  // namespace game
