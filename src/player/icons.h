#pragma once
// The icon set: SVG files in content/ui/ (NAME.svg, drawn in white on clear so that the style
// tints them), rasterised through librsvg at the pixel size they are drawn at, so they stay crisp
// at every size. Only the window player reads them; headless runs never do.

#include <filesystem>
#include <string>
#include <vector>

namespace player {

// RGBA rows from the top, straight (not premultiplied) alpha; `width` 0 when there is none.
struct IconPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

class Icons {
 public:
  explicit Icons(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The icon named `name` fitted into a `size` x `size` square; empty (and warned once) when
  // content/ui has no such icon or it cannot be read.
  IconPicture render(const std::string& name, int size);

 private:
  std::filesystem::path folder_;
  std::vector<std::string> warned_;
};

}  // namespace player
