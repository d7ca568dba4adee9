#pragma once
// Text pictures through SDL2_ttf with a font found at run time: RUSHLINE_FONT when set, else
// DejaVu Sans (Debian's fonts-dejavu-core) in the standard font folders.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct _TTF_Font;

namespace player {

// The font file to use, or nothing when none is installed.
std::optional<std::filesystem::path> find_font();

// White text on a clear background, RGBA rows from the top; `width` 0 for an empty text.
struct TextPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  bool ok() const { return ok_; }
  TextPicture render(const std::string& text, int pixel_height);

 private:
  _TTF_Font* font(int pixel_height);
  std::filesystem::path file_;
  std::map<int, _TTF_Font*> sizes_;
  bool ok_ = false;
};

}  // namespace player
