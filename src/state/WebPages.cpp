/*
 * Creates the run's web addresses on request and publishes them as named record fields.
 */
#include "state/WebPages.h"

#include "platform/record.h"
#include "platform/world.h"

namespace game {

namespace {
// Runs during static initialisation. The accessors return references, so the record reaches the
// run's own strings rather than copies.
[[maybe_unused]] const bool pages_record_published = [] {
  auto& records = platform::Records::instance();
  records.add(
      "pages", "store_page",
      [](platform::World & w) -> auto& { return WebPages::of(w).store_page; });
  records.add(
      "pages", "developer_page",
      [](platform::World & w) -> auto& { return WebPages::of(w).developer_page; });
  records.add(
      "pages", "privacy_page",
      [](platform::World & w) -> auto& { return WebPages::of(w).privacy_page; });
  return true;
}();
}  // namespace

WebPages& WebPages::of(platform::World& world) {
  return world.run_state<WebPages>();
}

}  // namespace game
