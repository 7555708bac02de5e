/*
 * Keeps the screen as one palette index per pixel byte, beside a grid of text cells that remembers
 * characters and attributes. set_mode sizes and clears both and resets the clip. Rectangles, lines
 * and text go through the clip and leave the grid alone, while put_cell updates the grid and
 * paints over the clip's limits. Text is drawn from cached glyph rows, turned into masks of eight
 * pixels; only cells cut by the clip are painted pixel by pixel.
 */
#include "platform/graphics/framebuffer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/graphics/font.h"
#include "platform/graphics/screen_geometry.h"

namespace platform {

using runtime::DrawMode;
using runtime::FillPattern;
using runtime::LineStyle;
using runtime::Rect;
using runtime::ScreenMode;

namespace {

constexpr int text_columns = text_screen_columns;
constexpr int text_rows = text_screen_rows;
constexpr std::uint16_t blank_cell = ' ' | 0x07 << 8;

// A glyph row byte spread over the eight pixels it covers: 0xFF in each byte whose pixel is
// set, leftmost pixel first in memory, so that one 64-bit store paints a whole cell row.
constexpr std::array<std::uint64_t, 256> make_row_masks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> pixels{};
    for (int column = 0; column < 8; ++column) {
      pixels[column] = (bits & (0x80 >> column)) ? 0xFF : 0x00;
    }
    // Going through bytes in memory order keeps the leftmost pixel first whatever the machine's
    // byte order. Row 0x81 becomes FF, six times 00, then FF.
    masks[bits] = std::bit_cast<std::uint64_t>(pixels);
  }
  return masks;
}

constexpr std::array<std::uint64_t, 256> row_masks = make_row_masks();

constexpr std::uint64_t every_byte(std::uint8_t value) {
  return 0x0101010101010101ull * value;
}

constexpr std::uint64_t xor_all = every_byte(0x0F);

std::uint8_t palette_index(int colour) {
  // The low four bits make a valid index of any int, 17 turning into 1, so drawing puts no value
  // above 15 into a pixel.
  return static_cast<std::uint8_t>(colour & 0x0F);
}

int valid_height(int height_px) {
  return height_px == 8 || height_px == 14 ? height_px : 16;
}

// Painting one pixel of a shape whose pixel at this place is set (or, for text and patterns in
// replace mode, unset: then `colour` is the background).
inline void paint(std::uint8_t& pixel, std::uint8_t colour, DrawMode mode) {
  if (mode == DrawMode::exclusive_or) {
    // colour plays no part here. Flipping the four index bits turns 7 into 8 and, done again, 8
    // into 7, so a second drawing undoes the first.
    pixel ^= 0x0F;
  } else {
    pixel = colour;
  }
}

bool pattern_set(FillPattern pattern, int x, int y) {
  switch (pattern) {
    case FillPattern::solid:
      return true;
    case FillPattern::hollow:
      return false;
    case FillPattern::hatched:
      // Counted from the screen's corner rather than the rectangle's, so the hatching of
      // neighbouring areas joins up; (3, 5) is set and (4, 5) is not.
      return ((x + y) & 7) == 0;
  }
  return true;
}

// 16 steps of a line, the first step in the top bit.
std::uint16_t line_pattern(LineStyle style) {
  switch (style) {
    case LineStyle::solid:
      return 0xFFFF;
    case LineStyle::dashed:
      return 0xFFF0;
    case LineStyle::dotted:
      return 0xAAAA;
  }
  return 0xFFFF;
}

struct Bounds {
  int left = 0;
  int top = 0;
  int right = 0;   // exclusive
  int bottom = 0;  // exclusive
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Bounds bounds_of(const Rect& rect) {
  return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
}

// Cuts a rectangle to a screen of width by height. A negative size counts as 0, and nothing in
// common gives size 0, so loops over the result do nothing. A left of -5 with a width of 20
// becomes left 0 and width 15.
Rect intersect(const Rect& rect, int width, int height) {
  const int left = std::max(rect.left, 0);
  const int top = std::max(rect.top, 0);
  const int right = std::min(rect.left + std::max(rect.width, 0), width);
  const int bottom = std::min(rect.top + std::max(rect.height, 0), height);
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

// Every glyph of the three heights, plain and bold, one after the other, so that drawing
// text finds a cell's rows without a call per character.
class GlyphCache {
 public:
  GlyphCache() {
    for (int slot = 0; slot < 3; ++slot) {
      const int height = heights[slot];
      for (int character = 0; character < 256; ++character) {
        const auto rows = glyph(height, static_cast<std::uint8_t>(character));
        for (int row = 0; row < height; ++row) {
          const std::uint8_t bits = rows[row];
          plain_[slot][character * height + row] = bits;
          // Bold widens strokes by one pixel to the right: 0x18 becomes 0x1C. At the right edge
          // the extra pixel is lost, so the glyph stays in its cell.
          bold_[slot][character * height + row] = static_cast<std::uint8_t>(bits | bits >> 1);
        }
      }
    }
  }

  // The rows of character c start at index c * height.
  const std::uint8_t* rows(int height, bool bold) const {
    // Falls back to 16 as valid_height does; the two must agree, since callers step through the
    // rows by that height.
    const int slot = height == 8 ? 0 : height == 14 ? 1 : 2;
    return bold ? bold_[slot].data() : plain_[slot].data();
  }

 private:
  static constexpr int heights[3] = {8, 14, 16};
  std::array<std::uint8_t, std::size_t{256} * 16> plain_[3]{};
  std::array<std::uint8_t, std::size_t{256} * 16> bold_[3]{};
};

const GlyphCache& glyph_cache() {
  static const GlyphCache cache;
  return cache;
}

// A row of pixels across one cell, or across two side by side (a 16-byte vector, which the
// compiler keeps in one SSE register).
template <int Cells>
struct CellRow;
template <>
struct CellRow<1> {
  using Type = std::uint64_t;
  static Type spread(std::uint64_t value) { return value; }
  static Type mask(const std::uint8_t* const* rows, int row) { return row_masks[rows[0][row]]; }
};
template <>
struct CellRow<2> {
  using Type = std::uint64_t __attribute__((vector_size(16)));
  static Type spread(std::uint64_t value) { return Type{value, value}; }
  static Type mask(const std::uint8_t* const* rows, int row) {
    return Type{row_masks[rows[0][row]], row_masks[rows[1][row]]};
  }
};

// Cells of text wholly inside the clip: one load and store per row of pixels.
template <DrawMode Mode, int Cells>
void paint_cells(std::uint8_t* pixel, int stride, const std::uint8_t* const* rows, int height,
                 std::uint64_t foreground_row, std::uint64_t background_row) {
  using Row = CellRow<Cells>;
  const typename Row::Type foreground = Row::spread(foreground_row);
  const typename Row::Type background = Row::spread(background_row);
  const typename Row::Type inverting = Row::spread(xor_all);
  for (int row = 0; row < height; ++row, pixel += stride) {
    const typename Row::Type mask = Row::mask(rows, row);
    typename Row::Type value;
    // Replace sets all eight pixels of a cell row and need not read the screen. The other modes
    // load it first to keep the pixels the glyph leaves unset, and make no use of the background.
    if constexpr (Mode == DrawMode::replace) {
      value = (foreground & mask) | (background & ~mask);
    } else {
      // Copied with memcpy because a cell may start at any x, so the address need not be aligned
      // for the row type.
      std::memcpy(&value, pixel, sizeof value);
      if constexpr (Mode == DrawMode::exclusive_or) {
        value ^= mask & inverting;
      } else {
        value = (value & ~mask) | (foreground & mask);
      }
    }
    std::memcpy(pixel, &value, sizeof value);
  }
}

template <int Cells>
void paint_cells(DrawMode mode, std::uint8_t* pixel, int stride, const std::uint8_t* const* rows,
                 int height, std::uint64_t foreground_row, std::uint64_t background_row) {
  // The mode is chosen once here, so that the loop over the rows carries no test of it.
  switch (mode) {
    case DrawMode::replace:
      paint_cells<DrawMode::replace, Cells>(pixel, stride, rows, height, foreground_row,
                                            background_row);
      break;
    case DrawMode::exclusive_or:
      paint_cells<DrawMode::exclusive_or, Cells>(pixel, stride, rows, height, foreground_row,
                                                 background_row);
      break;
    case DrawMode::reverse:
      paint_cells<DrawMode::reverse, Cells>(pixel, stride, rows, height, foreground_row,
                                            background_row);
      break;
  }
}

}  // namespace

Framebuffer::Framebuffer() : palette_(standard_palette()) {
  set_mode(mode_);
}

// Clears both buffers even if the mode stays the same. The sizes must be set first, as the pixel
// buffer and the clip are taken from them; the palette is kept.
void Framebuffer::set_mode(ScreenMode mode) {
  mode_ = mode;
  width_ = geometry_of(mode).width_px;
  height_ = geometry_of(mode).height_px;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  cells_.assign(static_cast<std::size_t>(text_columns) * text_rows, blank_cell);
  reset_clip();
  touch();
}

void Framebuffer::set_palette_entry(int index, runtime::Rgb value) {
  if (index < 0 || index >= static_cast<int>(palette_.size())) return;
  palette_[index] = value;
  touch();
}

void Framebuffer::set_clip(Rect clip) {
  // Keeps the clip within the screen, which is what lets fill_rect, draw_line and draw_text index
  // pixels_ without a further check against its size.
  clip_ = intersect(clip, width_, height_);
}

void Framebuffer::reset_clip() {
  clip_ = {0, 0, width_, height_};
}

void Framebuffer::fill_rect(int x1, int y1, int x2, int y2, int colour, DrawMode mode,
                            FillPattern pattern) {
  touch();
  // Corners may come in any order and both belong to the area: x from 10 to 3 fills columns 3 to
  // 10, eight in all.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Bounds clip = bounds_of(clip_);
  const int left = std::max(x1, clip.left);
  const int right = std::min(x2 + 1, clip.right);
  const int top = std::max(y1, clip.top);
  const int bottom = std::min(y2 + 1, clip.bottom);
  if (left >= right || top >= bottom) return;

  const std::uint8_t ink = palette_index(colour);
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* line = &pixels_[static_cast<std::size_t>(y) * width_];
    // A solid fill has no gaps, so replace and reverse give the same result and a row can be set
    // in one go.
    if (pattern == FillPattern::solid && mode != DrawMode::exclusive_or) {
      std::memset(line + left, ink, static_cast<std::size_t>(right - left));
      continue;
    }
    for (int x = left; x < right; ++x) {
      if (pattern_set(pattern, x, y)) {
        paint(line[x], ink, mode);
      } else if (mode == DrawMode::replace) {
        // Replace clears the gaps to index 0, so a hollow fill in that mode erases the area; the
        // other modes leave gaps alone.
        line[x] = 0;
      }
    }
  }
}

void Framebuffer::draw_line(int x1, int y1, int x2, int y2, int colour, const LinePen& pen) {
  touch();
  const std::uint8_t ink = palette_index(colour);
  const std::uint16_t pattern = line_pattern(pen.style);
  const int width_px = std::max(pen.width_px, 1);
  // An even width puts the extra pixel after the line: 4 gives offsets -1 to 2, while 3 gives -1
  // to 1.
  const int before = (width_px - 1) / 2;
  const Bounds clip = bounds_of(clip_);

  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  // A thick line is widened across its main direction, so each pixel is visited once and an
  // exclusive-or line drawn twice leaves no trace.
  const bool mostly_horizontal = dx >= -dy;
  // Bresenham's method, with dy held negative. From (0, 0) to (4, 2) the error starts at 2 and the
  // line goes on through (1, 1), (2, 1) and (3, 2) to (4, 2).
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (unsigned step = 0;; ++step) {
    // Steps outside the clip still count, so the dashes keep their places however the line is
    // clipped.
    if (pattern & (0x8000u >> (step % 16))) {
      for (int offset = -before; offset < width_px - before; ++offset) {
        const int px = mostly_horizontal ? x : x + offset;
        const int py = mostly_horizontal ? y + offset : y;
        if (clip.contains(px, py)) {
          paint(pixels_[static_cast<std::size_t>(py) * width_ + px], ink, pen.mode);
        }
      }
    }
    // Tested after painting, so the end point belongs to the line and a line of no length still
    // paints its one point.
    if (x == x2 && y == y2) break;
    // Taken once, as both tests must judge the error from before this step; if both hold, the step
    // is diagonal.
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

// y_bottom is the lowest pixel row of the text, so 15 at height 16 puts the top at 0. The result
// is the x just after the last cell, even when nothing was visible, so a caller can go on from
// there.
int Framebuffer::draw_text(int x, int y_bottom, std::string_view text, const TextStyle& style) {
  touch();
  const int height = valid_height(style.height_px);
  const int top = y_bottom - height + 1;
  const int end_x = x + 8 * static_cast<int>(text.size());
  const Bounds clip = bounds_of(clip_);
  if (top >= clip.bottom || top + height <= clip.top) return end_x;

  const std::uint8_t foreground = palette_index(style.foreground);
  const std::uint8_t background = palette_index(style.background);
  const std::uint64_t foreground_row = every_byte(foreground);
  const std::uint64_t background_row = every_byte(background);
  const bool rows_inside = top >= clip.top && top + height <= clip.bottom;
  const std::uint8_t* glyphs = glyph_cache().rows(height, style.bold);

  const int count = static_cast<int>(text.size());
  for (int index = 0; index < count;) {
    const int left = x + 8 * index;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise give a negative
    // offset.
    const std::uint8_t* rows[2] = {glyphs +
                                   std::ptrdiff_t{static_cast<std::uint8_t>(text[index])} * height};
    if (left >= clip.right || left + 8 <= clip.left) {
      ++index;
      continue;
    }
    if (rows_inside && left >= clip.left && left + 8 <= clip.right) {
      std::uint8_t* pixel = &pixels_[static_cast<std::size_t>(top) * width_ + left];
      // Two cells go at once only if a second character exists and its cell also ends within the
      // clip; otherwise this one is painted alone and rows[1] stays unread.
      if (index + 1 < count && left + 16 <= clip.right) {
        rows[1] = glyphs + std::ptrdiff_t{static_cast<std::uint8_t>(text[index + 1])} * height;
        paint_cells<2>(style.mode, pixel, width_, rows, height, foreground_row, background_row);
        index += 2;
      } else {
        paint_cells<1>(style.mode, pixel, width_, rows, height, foreground_row, background_row);
        ++index;
      }
      continue;
    }

    // A cell cut by the clip, pixel by pixel.
    for (int row = 0; row < height; ++row) {
      const int py = top + row;
      if (py < clip.top || py >= clip.bottom) continue;
      const unsigned bits = rows[0][row];
      std::uint8_t* line = &pixels_[static_cast<std::size_t>(py) * width_];
      for (int column = 0; column < 8; ++column) {
        const int px = left + column;
        if (px < clip.left || px >= clip.right) continue;
        if (bits & (0x80u >> column)) {
          paint(line[px], foreground, style.mode);
        } else if (style.mode == DrawMode::replace) {
          line[px] = background;
        }
      }
    }
    ++index;
  }
  return end_x;
}

SavedArea Framebuffer::save(Rect area) const {
  SavedArea saved;
  // Cut to the screen but not to the clip; saved.area records what was really taken, and restore
  // goes by that.
  saved.area = intersect(area, width_, height_);
  saved.pixels.resize(static_cast<std::size_t>(saved.area.width) * saved.area.height);
  for (int row = 0; row < saved.area.height; ++row) {
    const std::uint8_t* from =
        &pixels_[static_cast<std::size_t>(saved.area.top + row) * width_ + saved.area.left];
    std::copy_n(from, saved.area.width,
                &saved.pixels[static_cast<std::size_t>(row) * saved.area.width]);
  }
  return saved;
}

void Framebuffer::restore(const SavedArea& saved) {
  touch();
  const Rect& area = saved.area;
  // A copy whose pixel count does not fit its rectangle is ignored, as reading by that rectangle
  // could run past its end.
  if (saved.pixels.size() != static_cast<std::size_t>(area.width) * area.height) return;
  // The mode may have changed since: put back only what is still on the screen.
  const Rect visible = intersect(area, width_, height_);
  for (int y = visible.top; y < visible.top + visible.height; ++y) {
    // Rows in the copy lie area.width apart even if less is visible. An area at left 600, 100
    // wide, put back on a screen 640 wide, restores the first 40 pixels of each row.
    const std::uint8_t* from = &saved.pixels[static_cast<std::size_t>(y - area.top) * area.width +
                                             (visible.left - area.left)];
    std::copy_n(from, visible.width, &pixels_[static_cast<std::size_t>(y) * width_ + visible.left]);
  }
}

void Framebuffer::put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (row < 0 || row >= text_rows || column < 0 || column >= text_columns) return;
  touch();
  // Recorded before the height test, so a cell in a row that does not fit the pixels can still be
  // read back.
  cells_[row * text_columns + column] = static_cast<std::uint16_t>(character | attribute << 8);
  const int top = row * text_cell_height_px;
  if (top + text_cell_height_px > height_) return;
  const std::uint8_t* rows[1] = {glyph_cache().rows(text_cell_height_px, false) +
                                 std::ptrdiff_t{character} * text_cell_height_px};
  // The low four attribute bits are the text colour and the next three the background, so 0x1F
  // gives 15 on 1. The top bit stays in cells_ but has no effect on the pixels.
  paint_cells<DrawMode::replace, 1>(
      &pixels_[static_cast<std::size_t>(top) * width_ + static_cast<std::size_t>(column) * 8],
      width_, rows, text_cell_height_px, every_byte(palette_index(attribute)),
      every_byte(palette_index(attribute >> 4 & 0x07)));
}

// A place outside the grid gives 0, which a cell inside it may hold too.
std::uint8_t Framebuffer::cell_character(int row, int column) const {
  if (row < 0 || row >= text_rows || column < 0 || column >= text_columns) return 0;
  return static_cast<std::uint8_t>(cells_[row * text_columns + column] & 0xFF);
}

std::uint8_t Framebuffer::cell_attribute(int row, int column) const {
  if (row < 0 || row >= text_rows || column < 0 || column >= text_columns) return 0;
  return static_cast<std::uint8_t>(cells_[row * text_columns + column] >> 8);
}

}  // namespace platform
