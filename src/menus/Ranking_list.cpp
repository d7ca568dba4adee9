/*
 * Builds the ranking from the saved best times and writes it into the scene's text labels. The
 * lists live in a world service, so every board in a world sees the same names. At start a board
 * fills the shared names, switches from its own list to them, numbers the visible rows and draws.
 * SetData can be called again later to redraw.
 */
#include "menus/Ranking_list.h"

#include "platform/refs.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/BestTimes.h"

namespace game {

namespace {

struct SharedRanking : platform::Service {
  explicit SharedRanking(platform::World&) {}
  // Each list begins with kRows absent entries, so indexes 0 to 7 are valid from the first use.
  Ranking_list::Entries ranks = Ranking_list::Entries(Ranking_list::kRows);
  Ranking_list::Entries names = Ranking_list::Entries(Ranking_list::kRows);
};

// Only the exact empty text hides a row; a name never set shows its rank.
bool row_shown(const std::optional<std::string>& name) {
  return !name || !name->empty();
}

}  // namespace

Ranking_list::Entries& Ranking_list::RANKS_(platform::World& world) {
  return world.service<SharedRanking>().ranks;
}

Ranking_list::Entries& Ranking_list::NAMES_(platform::World& world) {
  return world.service<SharedRanking>().names;
}

void Ranking_list::fill_from_best_times(platform::World& world) {
  std::string player = world.service<platform::Prefs>().store().get_string("USER_NAME");
  // An empty name, whether stored so or never set, is replaced so that no row begins with a blank.
  if (player.empty()) player = "Player";
  Entries& names = NAMES_(world);
  const std::vector<LevelTime> times = fastest_levels(world);
  // Stops at the shorter list: with 12 times only the first eight are used, with 3 only rows 0 to
  // 2 are written.
  for (std::size_t row = 0; row < times.size() && row < names.size(); ++row)
    names[row] =
        player + "  Level " + std::to_string(times[row].level) + "  " + time_text(times[row].ms);
}

void Ranking_list::reflect(platform::TypeBuilder<Ranking_list>& t) {
  t.RL_OP(SetData);
}
RUSHLINE_REGISTER(Ranking_list)

Ranking_list::Entries& BOARD::rows() {
  return shares_names_ ? Ranking_list::NAMES_(world()) : own_names_;
}

Ranking_list::Entries BOARD::names() const {
  return shares_names_ ? Ranking_list::NAMES_(world()) : own_names_;
}

// Resizing keeps every row index valid: a short list is padded with absent entries, which still
// show their rank, and extra names are dropped.
void BOARD::set_names(Ranking_list::Entries names) {
  names.resize(Ranking_list::kRows);
  rows() = std::move(names);
}

void BOARD::start() {
  Ranking_list::fill_from_best_times(world());
  // Must be set before rows() is called below, or the ranks would be worked out from the board's
  // own names.
  shares_names_ = true;
  RANKS_.assign(Ranking_list::kRows, "");
  const auto& names = rows();
  for (int j = 1; j <= Ranking_list::kRows; ++j)
    if (row_shown(names[j - 1])) RANKS_[j - 1] = std::to_string(j);
  SetData();
}

void BOARD::SetData() {
  // RANKS_ is a reflected field and may hold another number of entries, so it is brought to eight
  // before indexing.
  RANKS_.resize(Ranking_list::kRows);
  const auto& names = rows();
  for (int j = 1; j <= Ranking_list::kRows; ++j) {
    const auto& name = names[j - 1];
    const bool shown = row_shown(name);
    // The stored rank has no dot: "3" is shown as "3.", and a hidden row gets empty text.
    set_label("rank" + std::to_string(j), shown ? RANKS_[j - 1] + "." : "");
    set_label("name" + std::to_string(j), shown ? name.value_or("") : "");
  }
}

void BOARD::set_label(const std::string& object, const std::string& text) {
  if (auto* label = platform::require_component<platform::Text>(find(object), "Text"))
    label->text = text;
}

void BOARD::reflect(platform::TypeBuilder<BOARD>& t) {
  t.RL_FIELD(RANKS_).property("NAMES_", &BOARD::names, &BOARD::set_names).RL_OP(SetData);
  // The scene contract: a rank and a name label per row.
  for (int j = 1; j <= Ranking_list::kRows; ++j)
    t.needs_name("rank" + std::to_string(j), {.component = "Text"})
        .needs_name("name" + std::to_string(j), {.component = "Text"});
}
RUSHLINE_REGISTER(BOARD)

}  // namespace game
