#pragma once
// Text pictures through SDL2_ttf with a font found at run time: RUSHLINE_FONT when set, else
// DejaVu Sans (Debian's fonts-dejavu-core) in the standard font folders.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct _TTF_Font;

namespace player {

// The largest font file read (DejaVu Sans is under 1 MB, the largest common fonts about 20 MB).
inline constexpr std::uintmax_t kMaxFontBytes = 64u << 20;

// The font file to use, or nothing when none is installed.
std::optional<std::filesystem::path> find_font();
// Why the font that RUSHLINE_FONT names cannot be read ("FILE: not a regular file (a FIFO)"),
// or nothing when it can or none is named. The player refuses to start with such a font.
std::optional<std::string> chosen_font_problem();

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
  std::string data_;  // the font file, read once; each size is opened from it
  std::map<int, _TTF_Font*> sizes_;
  bool ok_ = false;
};

}  // namespace player
