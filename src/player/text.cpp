/*
 * Turns strings into pictures of white text, drawn from one font file held in memory. The
 * constructor finds and reads that file, then starts SDL_ttf; if a step fails it logs why and
 * leaves `ok_` false, and `render` then returns empty pictures. `render` asks `font` for the
 * wanted height, which opens a size at its first use and keeps it in `sizes_`. The open sizes read
 * from `data_`, so those bytes have to stay in place until the destructor has closed them.
 */
#include "player/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/log.h"

namespace player {

std::optional<std::string> chosen_font_problem() {
  const char* chosen = std::getenv("RUSHLINE_FONT");
  std::error_code ec;
  // A name that is unset, empty or leads to no file is no problem here: `find_font` warns about
  // the missing file and goes on to the standard places.
  if (!chosen || !*chosen || !std::filesystem::exists(chosen, ec)) return std::nullopt;
  if (auto problem = platform::file_problem(chosen, kMaxFontBytes))
    return std::string(chosen) + ": " + *problem;
  return std::nullopt;
}

std::optional<std::filesystem::path> find_font() {
  if (const char* chosen = std::getenv("RUSHLINE_FONT"); chosen && *chosen) {
    if (std::filesystem::exists(chosen)) return std::filesystem::path(chosen);
    platform::log::warning(std::string("RUSHLINE_FONT names no file: ") + chosen);
  }
  static const char* const kPlaces[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/local/share/fonts/DejaVuSans.ttf",
  };
  for (const char* place : kPlaces)
    if (std::filesystem::exists(place)) return std::filesystem::path(place);
  return std::nullopt;
}

Fonts::Fonts() {
  auto file = find_font();
  if (!file) {
    platform::log::warning(
        "no font found (install fonts-dejavu-core or set RUSHLINE_FONT): texts are not drawn");
    return;
  }
  std::string problem;
  auto data = platform::read_bounded_file(*file, kMaxFontBytes, problem);
  if (!data) {
    platform::log::warning("font " + file->string() + ": " + problem + ": texts are not drawn");
    return;
  }
  if (TTF_Init() != 0) {
    platform::log::warning(std::string("text drawing unavailable: ") + TTF_GetError());
    return;
  }
  // Kept for the life of the object, since SDL reads the font from this memory without copying it.
  // `ok_` is set last, so the destructor's `TTF_Quit` answers a `TTF_Init` that succeeded.
  data_ = std::move(*data);
  ok_ = true;
}

Fonts::~Fonts() {
  // The sizes go first: a font must be closed while SDL_ttf is still running.
  for (auto& [size, f] : sizes_) TTF_CloseFont(f);
  if (ok_) TTF_Quit();
}

TTF_Font* Fonts::font(int pixel_height) {
  auto it = sizes_.find(pixel_height);
  if (it != sizes_.end()) return it->second;
  SDL_RWops* bytes = SDL_RWFromConstMem(data_.data(), static_cast<int>(data_.size()));
  // The 1 hands `bytes` over to SDL_ttf, which frees it with the font, so it is not freed here.
  TTF_Font* f = bytes ? TTF_OpenFontRW(bytes, 1, pixel_height) : nullptr;
  if (!f) platform::log::warning(std::string("cannot open the font: ") + TTF_GetError());
  // A failure is kept too, as null: the same height is then neither tried nor logged again.
  sizes_[pixel_height] = f;
  return f;
}

TextPicture Fonts::render(const std::string& text, int pixel_height) {
  TextPicture picture;
  if (!ok_ || text.empty() || pixel_height < 4) return picture;
  TTF_Font* f = font(pixel_height);
  if (!f) return picture;
  SDL_Surface* drawn = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!drawn) return picture;
  // This format puts the bytes in the order R, G, B, A on a little-endian machine, as
  // `TextPicture` wants them.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(drawn);
  if (!rgba) return picture;
  picture.width = rgba->w;
  picture.height = rgba->h;
  picture.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  // Row by row, because a surface's `pitch` may be longer than its `w * 4` bytes of pixels, while
  // the picture's rows are packed.
  for (int row = 0; row < rgba->h; ++row)
    std::memcpy(&picture.rgba[static_cast<std::size_t>(row) * rgba->w * 4],
                static_cast<const unsigned char*>(rgba->pixels) + row * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return picture;
}

}  // namespace player
