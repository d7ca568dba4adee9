#pragma once
// Draws frames with OpenGL 3.3 core (through libepoxy) straight into the window's back buffer
// (the world through world_draw.h, then the screen elements), from which a screenshot reads it
// back. Needs a current OpenGL context.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

  // Draws the world and the screen elements; 2D extras may follow until present().
  void draw(const Frame& frame, platform::World& world);
  void rect(const Rect& r, Color color);
  // Text at a baseline box whose left (or centre) is x and bottom is y; returns its width.
  float text(float x, float y, const std::string& text, float pixel_height, Color color,
             Align align = Align::left);
  // The picture as RGBA rows from the top.
  std::vector<unsigned char> read_pixels() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Gpu;
  struct Texture {
    unsigned id = 0;
    int width = 0, height = 0;
    std::uint64_t used = 0;
  };
  // The camera's picture redrawn through the clay look, before the HUD goes on top.
  void draw_clay(const ClayPass& clay);
  void draw_element(const Element& e);
  void quad(const Rect& r, Color color, unsigned texture = 0, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1);
  const Texture* text_texture(const std::string& text, int pixel_height);
  void forget_unused_texts();

  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<class WorldPainter> world_;  // made with the first frame that shows a world
  Fonts fonts_;
  std::map<std::string, Texture> texts_;
  std::uint64_t frame_count_ = 0;
  int width_ = 0, height_ = 0;
};

// Writes RGBA rows from the top as a PNG file. False when it could not be written.
bool write_png(const std::filesystem::path& file, int width, int height,
               const std::vector<unsigned char>& rgba);

}  // namespace player
