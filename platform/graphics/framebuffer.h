#pragma once
// The screen as palette indices, and the drawing primitives every service paints with.
// Coordinates here are screen pixels; the runtime adds the origin of output window 0.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "platform/graphics/palette.h"

namespace platform {

// How a piece of graphic text is painted.
struct TextStyle {
  int foreground = runtime::colour::white;
  int background = runtime::colour::black;
  runtime::DrawMode mode = runtime::DrawMode::replace;
  bool bold = false;   // the glyph combined with itself shifted one pixel right
  int height_px = 16;  // 8, 14 or 16
};

struct LinePen {
  runtime::LineStyle style = runtime::LineStyle::solid;
  int width_px = 1;
  runtime::DrawMode mode = runtime::DrawMode::replace;
};

// A piece of the screen kept to be put back later (the area under a menu or an alert).
struct SavedArea {
  runtime::Rect area;
  std::vector<std::uint8_t> pixels;
};

class Framebuffer {
 public:
  Framebuffer();

  // Sizes the picture for the mode (640 x 480, 640 x 350, or 640 x 400 for the 80 x 25 text
  // screen), fills it with colour 0 and removes the clip. The palette is kept.
  void set_mode(runtime::ScreenMode mode);
  runtime::ScreenMode mode() const { return mode_; }
  int width() const { return width_; }
  int height() const { return height_; }

  std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const std::uint8_t* row(int y) const { return &pixels_[static_cast<std::size_t>(y) * width_]; }

  const std::array<runtime::Rgb, 16>& palette() const { return palette_; }
  void set_palette_entry(int index, runtime::Rgb value);

  // Drawing outside the clip rectangle is dropped; the default clip is the whole screen.
  void set_clip(runtime::Rect clip);
  void reset_clip();
  runtime::Rect clip() const { return clip_; }

  // Corners included, given in any order. In exclusive-or mode every covered pixel c becomes
  // c XOR 15, whatever the colour; in reverse mode a pattern's unset pixels are left alone, in
  // replace mode they take colour 0.
  void fill_rect(int x1, int y1, int x2, int y2, int colour, runtime::DrawMode mode,
                 runtime::FillPattern pattern = runtime::FillPattern::solid);
  // Both ends included; a width above 1 thickens the line around its centre.
  void draw_line(int x1, int y1, int x2, int y2, int colour, const LinePen& pen);
  // CP437 text with y the bottom row of its cells; returns the x after the last cell.
  int draw_text(int x, int y_bottom, std::string_view text, const TextStyle& style);

  SavedArea save(runtime::Rect area) const;
  void restore(const SavedArea& saved);

  // The 80 x 25 text screen: cells drawn in the 8 x 16 font; the attribute is the PC one
  // (background x 16 + foreground).
  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  std::uint8_t cell_character(int row, int column) const;
  std::uint8_t cell_attribute(int row, int column) const;

  // Grows with every change to the picture or the palette; backends present when it moved.
  std::uint64_t generation() const { return generation_; }

 private:
  void touch() { ++generation_; }

  runtime::ScreenMode mode_ = runtime::ScreenMode::graphics_640x480;
  int width_ = 640;
  int height_ = 480;
  std::vector<std::uint8_t> pixels_;
  std::array<runtime::Rgb, 16> palette_;
  runtime::Rect clip_;
  std::vector<std::uint16_t> cells_;  // character | attribute << 8, row-major 80 x 25
  std::uint64_t generation_ = 0;
};

}  // namespace platform
