#pragma once
// Finding a text in the picture itself, cell by cell against our own font, in any colours and
// at any pixel: a script waits for what a user would see, and tests read what was drawn, not
// what the program meant to draw.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/graphics/framebuffer.h"
#include "platform/graphics/screen_geometry.h"

namespace platform {

// The rows of a glyph in a cell height of 8, 14 or 16 pixels, bold ones combined with
// themselves one pixel to the right as the screen draws them; unused rows are 0.
using GlyphPicture = std::array<std::uint8_t, 16>;
GlyphPicture glyph_picture(int height_px, std::uint8_t character, bool bold);

// Whether the cell with its top left at (x, top) shows the CP437 character, plain or bold, in
// some pair of colours (one colour for a blank).
bool cell_shows_character(const Framebuffer& screen, int x, int top, int height_px,
                          std::uint8_t character);

struct TextPlace {
  int x = 0;         // of the first cell
  int y_bottom = 0;  // the bottom row of the cells
};

// Where the CP437 text stands in that cell height, the first place from the top left. A blank
// in the text matches a cell of one colour; a text of blanks alone is never found.
std::optional<TextPlace> find_text(const Framebuffer& screen, std::string_view text, int height_px);

// Whether the CP437 text stands anywhere on the screen in the mode's own character height (16,
// or 14 in the 640 x 350 mode) or in the 8-pixel one.
bool screen_shows_text(const Framebuffer& screen, std::string_view text);

}  // namespace platform
