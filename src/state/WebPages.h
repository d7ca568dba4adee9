#pragma once
// The three web addresses the game opens (its store page, the maker's developer page, the
// privacy policy): settings of the run with these defaults, published as record "pages"
// ("pages.store_page").

#include <string>

namespace platform {
class World;
}

namespace game {

struct WebPages {
  std::string store_page = "https://play.example.com/store/apps/details?id=com.rushline.game";
  std::string developer_page = "https://play.example.com/store/apps/developer?id=Rushline";
  std::string privacy_page = "https://rushline.example.com/privacy";

  // The run's settings.
  static WebPages& of(platform::World& world);
};

}  // namespace game
