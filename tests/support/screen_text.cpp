/*
 * Turns pixels back into characters and looks for expected text in a picture. Reading cuts the
 * screen into cells and looks up each cell's bit pattern in an index of the font's glyphs, which
 * is built once, on the first lookup. Searching a row or an area instead slides the expected text
 * along pixel by pixel and asks the platform whether each cell shows its character. A stack of
 * lines uses both: a search places the first line, and the others are read at fixed distances
 * below it.
 */
#include "tests/support/screen_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/graphics/font.h"
#include "platform/graphics/text_on_screen.h"

namespace testing_support {

bool same_pixels(const platform::Framebuffer& one, const platform::Framebuffer& other) {
  // The sizes come first because the loop below uses the height and width of `one` for both
  // pictures.
  if (one.width() != other.width() || one.height() != other.height()) return false;
  for (int y = 0; y < one.height(); ++y) {
    if (!std::equal(one.row(y), one.row(y) + one.width(), other.row(y))) return false;
  }
  return true;
}
namespace {

constexpr int cell_width_px = platform::text_cell_width_px;

using Rows = platform::GlyphPicture;

int valid_height(int height_px) {
  // Any other height becomes 16, since index_for has glyphs for these three heights alone and its
  // at() throws for another.
  return height_px == 8 || height_px == 14 ? height_px : 16;
}

std::string key_of(const Rows& rows, int height) {
  // The explicit length keeps zero rows in the key and leaves out the rows below a shorter cell.
  return std::string(reinterpret_cast<const char*>(rows.data()), static_cast<std::size_t>(height));
}

int set_pixels(const Rows& rows) {
  int count = 0;
  // Counts the rows below a shorter cell too, so callers must leave those zero, as read_cell does.
  for (const std::uint8_t row : rows) count += std::popcount(row);
  return count;
}

// Every glyph by its picture, plain and bold; for equal pictures the lower byte.
struct GlyphIndex {
  std::unordered_map<std::string, std::uint8_t> plain;
  std::unordered_map<std::string, std::uint8_t> bold;

  explicit GlyphIndex(int height) {
    for (int character = 1; character < 256; ++character) {
      const auto byte = static_cast<std::uint8_t>(character);
      // emplace keeps an entry that is already there, so counting upwards is what lets the lower
      // byte win.
      plain.emplace(key_of(platform::glyph_picture(height, byte, false), height), byte);
      bold.emplace(key_of(platform::glyph_picture(height, byte, true), height), byte);
    }
  }
};

const GlyphIndex& index_for(int height) {
  static const std::map<int, GlyphIndex> indexes = [] {
    std::map<int, GlyphIndex> made;
    for (const int h : {8, 14, 16}) made.emplace(h, GlyphIndex(h));
    return made;
  }();
  return indexes.at(height);
}

bool cell_on_screen(const platform::Framebuffer& screen, int x, int top, int height) {
  // A cell may touch the edge: on a screen 640 wide, x = 632 is the last that fits.
  return x >= 0 && top >= 0 && x + cell_width_px <= screen.width() &&
         top + height <= screen.height();
}

// The cell's rows with the pixels of colour `ink` set; false when it has a third colour.
bool cell_bits(const platform::Framebuffer& screen, int x, int top, int height, std::uint8_t ink,
               std::uint8_t other, Rows& rows) {
  rows = {};
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* pixel = screen.row(top + row) + x;
    for (int column = 0; column < cell_width_px; ++column) {
      if (pixel[column] == ink) {
        // The leftmost pixel is the highest bit: ink in columns 0 and 7 alone gives 0x81.
        rows[row] = static_cast<std::uint8_t>(rows[row] | 0x80 >> column);
      } else if (pixel[column] != other) {
        return false;
      }
    }
  }
  return true;
}

char read_cell(const platform::Framebuffer& screen, int x, int top, int height) {
  if (!cell_on_screen(screen, x, top, height)) return '?';
  // Nothing tells which of the two colours is the ink, so the top left pixel's colour is simply
  // called the first, and both readings are tried below.
  const std::uint8_t first = screen.at(x, top);
  std::optional<std::uint8_t> second;
  // The break leaves only the inner loop; the test of `second` ends the outer one.
  for (int row = 0; row < height && !second; ++row) {
    for (int column = 0; column < cell_width_px; ++column) {
      if (screen.at(x + column, top + row) != first) {
        second = screen.at(x + column, top + row);
        break;
      }
    }
  }
  if (!second) return ' ';
  Rows first_set;
  // Once this has ruled out a third colour, the pixels not in the first set must have the second
  // colour, so inverting the rows gives the other reading.
  if (!cell_bits(screen, x, top, height, first, *second, first_set)) return '?';
  Rows second_set{};
  for (int row = 0; row < height; ++row)
    second_set[row] = static_cast<std::uint8_t>(~first_set[row]);

  const GlyphIndex& index = index_for(height);
  // Plain glyphs are tried in both readings before bold ones, so a cell that fits a plain glyph
  // never reads as a bold one.
  for (const auto* pictures : {&index.plain, &index.bold}) {
    const auto as_first = pictures->find(key_of(first_set, height));
    const auto as_second = pictures->find(key_of(second_set, height));
    const bool first_fits = as_first != pictures->end();
    const bool second_fits = as_second != pictures->end();
    if (first_fits && second_fits) {
      const int first_count = set_pixels(first_set);
      const int second_count = set_pixels(second_set);
      // In a cell 16 high the two counts add up to 128: with 30 against 98 the glyph of 30 wins,
      // and only 64 against 64 leaves the choice to the lower byte.
      if (first_count != second_count) {
        return static_cast<char>(first_count < second_count ? as_first->second : as_second->second);
      }
      return static_cast<char>(std::min(as_first->second, as_second->second));
    }
    if (first_fits) return static_cast<char>(as_first->second);
    if (second_fits) return static_cast<char>(as_second->second);
  }
  return '?';
}

}  // namespace

std::string read_text(const platform::Framebuffer& screen, int x, int y_bottom, int count,
                      int height_px) {
  const int height = valid_height(height_px);
  std::string text;
  for (int cell = 0; cell < count; ++cell) {
    // y_bottom belongs to the cell, hence the + 1: a bottom row of 15 and a height of 16 give top
    // row 0.
    text += read_cell(screen, x + cell * cell_width_px, y_bottom - height + 1, height);
  }
  return text;
}

std::optional<Point> find_text(const platform::Framebuffer& screen, std::string_view text,
                               int height_px) {
  std::optional<platform::TextPlace> place = platform::find_text(screen, text, height_px);
  if (!place) return std::nullopt;
  return Point{place->x, place->y_bottom};
}

namespace {

// Whether the text's cells stand with their top row at `top`, starting at one of the x from
// `first_x` to `last_x`.
bool shown_on_row(const platform::Framebuffer& screen, int top, int first_x, int last_x,
                  std::string_view text, int height) {
  // Refuses an empty text as well, which would otherwise match at the first x tried.
  if (text.find_first_not_of(' ') == std::string_view::npos) return false;
  if (top < 0 || top + height > screen.height()) return false;
  const int length = static_cast<int>(text.size());
  // Keeps the last cell on the screen: 5 characters on a width of 640 allow x up to 600. A text
  // wider than the screen makes this negative, so the loop never runs.
  last_x = std::min(last_x, screen.width() - length * cell_width_px);
  for (int x = std::max(first_x, 0); x <= last_x; ++x) {
    bool shown = true;
    for (int cell = 0; cell < length && shown; ++cell) {
      shown = platform::cell_shows_character(screen, x + cell * cell_width_px, top, height,
                                             static_cast<std::uint8_t>(text[cell]));
    }
    if (shown) return true;
  }
  return false;
}

}  // namespace

bool row_shows(const platform::Framebuffer& screen, int y_bottom, std::string_view text,
               int height_px) {
  const int height = valid_height(height_px);
  // The screen's width is only an upper bound here; shown_on_row lowers it to fit the text.
  return shown_on_row(screen, y_bottom - height + 1, 0, screen.width(), text, height);
}

bool area_shows(const platform::Framebuffer& screen, runtime::Rect area, std::string_view text,
                int height_px) {
  const int height = valid_height(height_px);
  // A text wider than the area puts last_x left of the area, so no place is tried.
  const int last_x = area.left + area.width - static_cast<int>(text.size()) * cell_width_px;
  for (int top = area.top; top + height <= area.top + area.height; ++top) {
    if (shown_on_row(screen, top, area.left, last_x, text, height)) return true;
  }
  return false;
}

bool shows_stacked(const platform::Framebuffer& screen, const std::vector<std::string>& lines,
                   int pitch_px, int height_px) {
  if (lines.empty()) return false;
  // Qualified because the Framebuffer argument also brings platform::find_text into the lookup,
  // and that takes the same arguments.
  const std::optional<Point> first = testing_support::find_text(screen, lines.front(), height_px);
  if (!first) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // With the first line at 100 and a pitch of 16, the third line is read at 132.
    const int y_bottom = first->y + static_cast<int>(i) * pitch_px;
    const int count = static_cast<int>(lines[i].size());
    // Cells off the screen read as '?', so without the height test a line of question marks would
    // match below the picture.
    if (y_bottom >= screen.height() ||
        read_text(screen, first->x, y_bottom, count, height_px) != lines[i]) {
      return false;
    }
  }
  return true;
}

std::string read_centred(const platform::Framebuffer& screen, int y_bottom, std::size_t length,
                         int height_px) {
  const int count = static_cast<int>(length);
  // Each character takes 4 pixels on either side of the middle of a 640-pixel screen: 10
  // characters start at x = 280.
  return read_text(screen, 320 - 4 * count, y_bottom, count, height_px);
}

bool screen_shows(const platform::Framebuffer& screen, std::string_view text) {
  return platform::screen_shows_text(screen, text);
}

}  // namespace testing_support
