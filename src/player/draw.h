#pragma once
// Draws frames with OpenGL 3.3 core (through libepoxy) straight into the bound framebuffer (the
// window's back buffer in play), from which a screenshot reads it back: the world through
// world_draw.h inside the landscape canvas (letterboxed in a portrait window), then the screen
// elements. Needs a current OpenGL context.
//
// The interface (the canvases, then 2D extras such as the F1 view) is drawn in the style of
// style.h in one batch per texture: every text and icon lives in one atlas texture, plain shapes
// use its white corner, and corners are rounded in the shader, so the whole interface is one draw
// call in painting order unless the atlas fills up and is started afresh.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/icons.h"
#include "player/text.h"
#include "player/view.h"

namespace player {

enum class Align { left, centre };

class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws the world and the screen elements; 2D extras may follow.
  void draw(const Frame& frame, platform::World& world);
  void rect(const Rect& r, Color color);
  // Text at a baseline box whose left (or centre) is x and bottom is y; returns its width.
  float text(float x, float y, const std::string& text, float pixel_height, Color color,
             Align align = Align::left);
  // Draw calls the last frame's interface took.
  int interface_draw_calls() const { return draw_calls_; }
  // The picture as RGBA rows from the top.
  std::vector<unsigned char> read_pixels() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Gpu;
  // A picture in the atlas: its place in texels.
  struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    std::uint64_t generation = 0;  // the atlas generation it was packed in
  };
  void set_up_interface();
  void draw_interface(const Frame& frame, platform::World& world);
  // The camera's picture redrawn through the clay look, before the HUD goes on top.
  void draw_clay(const ClayPass& clay, const Rect& canvas);
  void draw_element(const Element& e, bool held);
  void draw_content(const Element& e, const Rect& r, Color ink, std::optional<Color> backdrop);
  // The fill drawn last under a point, if known.
  std::optional<Color> backdrop_at(float x, float y) const;
  // A rounded box (radius in pixels, 0 square) filled with `color`, from the atlas's white corner.
  void box(const Rect& r, Color color, float radius = 0);
  void picture(const Rect& r, const Region& region, Color tint);
  void vertex(float x, float y, float u, float v, Color c, float lx, float ly, const Rect& r,
              float radius);
  void flush();
  // Pictures packed into the atlas (a copy: packing may start the atlas afresh); width 0 for
  // none.
  Region text_region(const std::string& text, int pixel_height);
  Region icon_region(const std::string& name, int size);
  Region pack(const std::string& key, int width, int height,
              const std::vector<unsigned char>& rgba);
  void start_atlas();

  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<class WorldPainter> world_;  // made with the first frame that shows a world
  unsigned ui_program_ = 0, ui_vao_ = 0, ui_vbo_ = 0, atlas_ = 0;
  Fonts fonts_;
  std::optional<Icons> icons_;             // content/ui, found with the first frame
  std::map<std::string, Region> regions_;  // texts and icons in the atlas, by key
  std::uint64_t generation_ = 0;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
  std::vector<float> batch_;
  bool in_frame_ = false;  // within draw(): extras drawn after it go out at once
  int draw_calls_ = 0, calls_this_frame_ = 0;
  // Filled boxes drawn so far this frame, for the texts over them.
  std::vector<std::pair<Rect, Color>> fills_;
  Color clear_;
  bool over_world_ = false;  // the interface sits over the 3D view, whose colours it cannot know
  float unit_ = 1;           // pixels per canvas unit
  int width_ = 0, height_ = 0;
};

// Writes RGBA rows from the top as a PNG file. False when it could not be written.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba);

}  // namespace player
