#pragma once
// Reading text back from the picture itself: character cells of the screen are matched
// against our own font, so a test sees what a user would see, not what the program meant.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/framebuffer.h"

namespace testing_support {

// Whether two screens have the same size and every pixel the same.
bool same_pixels(const platform::Framebuffer& one, const platform::Framebuffer& other);

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Reads `count` cells 8 pixels wide side by side from screen pixel x (any x), with y_bottom
// the bottom row of the cells, as CP437 bytes. A cell reads as the glyph whose set pixels are
// one colour and the rest another (plain or bold); a cell of one colour reads as ' '; a cell
// that matches no glyph, or lies partly off the screen, reads as '?'. Where two glyphs fit
// with their colours swapped (the half blocks, 07 and 08), the one with fewer set pixels wins,
// then the lower byte.
std::string read_text(const platform::Framebuffer& screen, int x, int y_bottom, int count,
                      int height_px = 16);

// Where the text is shown: the x of its first cell and the bottom row of its cells, the first
// place from the top left. A blank in the text matches a cell of one colour. A text of blanks
// alone is never found.
std::optional<Point> find_text(const platform::Framebuffer& screen, std::string_view text,
                               int height_px = 16);

// Whether the text stands on the row of cells whose bottom row is y_bottom, at any x. A text of
// blanks alone is never found.
bool row_shows(const platform::Framebuffer& screen, int y_bottom, std::string_view text,
               int height_px = 16);

// Whether the text stands whole inside the area (a title bar, an information line), at any
// place. A text of blanks alone is never found.
bool area_shows(const platform::Framebuffer& screen, runtime::Rect area, std::string_view text,
                int height_px = 16);

// Whether the lines stand one under the other from one x, each `pitch_px` below the one
// before, as the message lines of an alert box do: the first is found anywhere, the others
// are read at their places. Every line must be shown, blanks and all.
bool shows_stacked(const platform::Framebuffer& screen, const std::vector<std::string>& lines,
                   int pitch_px, int height_px = 16);

// The `length` cells that a text of that length centred on the screen covers (from
// x = 320 - 4 * length), with y_bottom the bottom row of the cells.
std::string read_centred(const platform::Framebuffer& screen, int y_bottom, std::size_t length,
                         int height_px = 16);

// Whether the text is anywhere on the screen in the mode's own character height (16, or 14 in
// the 640 x 350 mode) or in the 8-pixel one.
bool screen_shows(const platform::Framebuffer& screen, std::string_view text);

}  // namespace testing_support
