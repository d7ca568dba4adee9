/*
 * Loads an SVG by name, draws it with librsvg on a square cairo surface, and converts the pixels
 * to straight-alpha RGBA. Pictures are not cached here, so each call reads and renders the file
 * again; only the names already warned about are remembered. A size out of range, a file that
 * cannot be loaded or a failed render gives a picture of width 0.
 */
#include "player/icons.h"

#include <librsvg/rsvg.h>

#include <algorithm>

#include "platform/log.h"

namespace player {

IconPicture Icons::render(const std::string& name, int size) {
  IconPicture picture;
  if (size < 2 || size > 2048) return picture;
  const std::filesystem::path file = folder_ / (name + ".svg");
  GError* error = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_file(file.c_str(), &error);
  if (!svg) {
    // Warned by name and not by size, as one icon may be asked for at several sizes.
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
      warned_.push_back(name);
      platform::log::warning("icon \"" + name + "\": " + (error ? error->message : file.string()));
    }
    if (error) g_error_free(error);
    return picture;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
  const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error);
  if (error) g_error_free(error);
  cairo_destroy(cr);
  // Cairo requires a flush before its pixel memory is read directly.
  cairo_surface_flush(surface);
  if (drawn) {
    picture.width = picture.height = size;
    picture.rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo keeps premultiplied BGRA words; the painter blends straight RGBA.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const unsigned char* p = data + y * stride + x * 4;
        unsigned char* out = &picture.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
        const unsigned a = p[3];
        // Divides the alpha back out, rounding to nearest: a stored 64 under alpha 128 becomes (64
        // * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids a division by zero.
        const auto straight = [a](unsigned c) {
          return static_cast<unsigned char>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
        };
        out[0] = straight(p[2]);
        out[1] = straight(p[1]);
        out[2] = straight(p[0]);
        out[3] = static_cast<unsigned char>(a);
      }
  }
  cairo_surface_destroy(surface);
  g_object_unref(svg);
  return picture;
}

}  // namespace player
