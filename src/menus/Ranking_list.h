#pragma once
// The ranking board: `Ranking_list` holds the two lists shared by the whole run (eight ranks,
// eight names, all absent until set), and `BOARD` shows them as eight rows of scene texts named
// "rank1".."rank8" and "name1".."name8".

#include <optional>
#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace game {

class Ranking_list : public platform::Behaviour {
 public:
  static constexpr int kRows = 8;
  using Entries = std::vector<std::optional<std::string>>;

  // The run's shared lists, created with eight absent entries when first used.
  static Entries& RANKS_(platform::World& world);
  static Entries& NAMES_(platform::World& world);
  // The names' source: the levels' best times, fastest first, one a row ("Sam  Level 3
  // 0:20.150", the player's "USER_NAME"); the rows past the last time are left as they were.
  static void fill_from_best_times(platform::World& world);

  void SetData() {}
  static void reflect(platform::TypeBuilder<Ranking_list>& t);
};

class BOARD : public platform::Behaviour {
 public:
  std::vector<std::string> RANKS_;  // the rank label of each row

  // The names of the rows: the scene's own until the board starts, then the shared list itself.
  Ranking_list::Entries names() const;
  void set_names(Ranking_list::Entries names);

  void start() override;
  void SetData();
  static void reflect(platform::TypeBuilder<BOARD>& t);

 private:
  Ranking_list::Entries& rows();
  void set_label(const std::string& object, const std::string& text);
  Ranking_list::Entries own_names_ = Ranking_list::Entries(Ranking_list::kRows);
  bool shares_names_ = false;
};

}  // namespace game
