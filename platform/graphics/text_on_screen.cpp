/*
 * Searches the picture for a text by comparing palette indices with glyph bits, learning the
 * colours from the pixels themselves. find_text tries each position from the top left, and first
 * compares two key pixels that must differ in colour. Only where they do are the cells compared in
 * full, plain and then bold. Nothing is kept between calls, so each search reads the picture as it
 * stands.
 */
#include "platform/graphics/text_on_screen.h"

#include "platform/graphics/font.h"

namespace platform {
namespace {

// Whether the cell shows the glyph in some pair of colours (one colour for a blank glyph).
bool cell_shows(const Framebuffer& screen, int x, int top, int height, const GlyphPicture& glyph) {
  // Each stays empty until the first pixel of its kind is met, and later pixels must match it. A
  // blank glyph never fills ink, so one even colour is enough.
  std::optional<std::uint8_t> ink;
  std::optional<std::uint8_t> paper;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* pixel = screen.row(top + row) + x;
    for (int column = 0; column < text_cell_width_px; ++column) {
      const bool set = glyph[row] & (0x80 >> column);
      auto& colour = set ? ink : paper;
      if (!colour) {
        colour = pixel[column];
        // Without this test a cell of one flat colour would pass for any glyph.
        if (ink && paper && *ink == *paper) return false;
      } else if (*colour != pixel[column]) {
        return false;
      }
    }
  }
  return true;
}

// One pixel the glyph sets and one it leaves, in the first cell of the text that has both: a
// place where the two have one colour cannot show the text, which rules out most places at
// once.
struct KeyPixels {
  // Stays -1 when no cell has both kinds of pixel, as with an empty text.
  int cell = -1;
  int set_row = 0;
  int set_column = 0;
  int unset_row = 0;
  int unset_column = 0;
};

KeyPixels key_pixels(std::string_view text, int height) {
  KeyPixels key;
  for (int cell = 0; cell < static_cast<int>(text.size()); ++cell) {
    const GlyphPicture rows = glyph_picture(height, static_cast<std::uint8_t>(text[cell]), false);
    bool has_set = false;
    bool has_unset = false;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < text_cell_width_px; ++column) {
        const bool set = rows[row] & (0x80 >> column);
        if (set && !has_set) {
          has_set = true;
          key.set_row = row;
          key.set_column = column;
        } else if (!set && !has_unset) {
          has_unset = true;
          key.unset_row = row;
          key.unset_column = column;
        }
      }
    }
    // Positions left by an earlier blank cell do no harm, as a cell with both kinds has
    // overwritten all four.
    if (has_set && has_unset) {
      key.cell = cell;
      return key;
    }
  }
  return key;
}

// Any other height becomes 16, which keeps row loops within the 16 entries of GlyphPicture.
int valid_height(int height_px) {
  return height_px == 8 || height_px == 14 ? height_px : 16;
}

}  // namespace

GlyphPicture glyph_picture(int height_px, std::uint8_t character, bool bold) {
  GlyphPicture rows{};
  const int height = valid_height(height_px);
  const auto glyph_rows = glyph(height, character);
  for (int row = 0; row < height; ++row) {
    rows[row] = glyph_rows[row];
    // 0x18 becomes 0x18 | 0x0C = 0x1C; a bit shifted past the last column is lost, so bold stays
    // inside its cell.
    if (bold) rows[row] = static_cast<std::uint8_t>(rows[row] | rows[row] >> 1);
  }
  return rows;
}

// The whole cell must lie inside the picture, since the pixel reads check no bounds; find_text
// ensures this by its loop limits.
bool cell_shows_character(const Framebuffer& screen, int x, int top, int height_px,
                          std::uint8_t character) {
  const int height = valid_height(height_px);
  return cell_shows(screen, x, top, height, glyph_picture(height, character, false)) ||
         cell_shows(screen, x, top, height, glyph_picture(height, character, true));
}

std::optional<TextPlace> find_text(const Framebuffer& screen, std::string_view text,
                                   int height_px) {
  const int height = valid_height(height_px);
  const int length = static_cast<int>(text.size());
  const KeyPixels key = key_pixels(text, height);
  if (key.cell < 0) return std::nullopt;
  for (int top = 0; top + height <= screen.height(); ++top) {
    // Three cells on a 640-pixel screen allow x up to 616; a text wider than the screen gets no
    // pass at all.
    for (int x = 0; x + length * text_cell_width_px <= screen.width(); ++x) {
      const int key_x = x + key.cell * text_cell_width_px;
      if (screen.at(key_x + key.set_column, top + key.set_row) ==
          screen.at(key_x + key.unset_column, top + key.unset_row)) {
        continue;
      }
      bool shown = true;
      for (int cell = 0; cell < length && shown; ++cell) {
        // With 5 cells and key cell 2 the order is 2, 3, 4, 0, 1.
        const int order = (key.cell + cell) % length;  // the key cell first
        shown = cell_shows_character(screen, x + order * text_cell_width_px, top, height,
                                     static_cast<std::uint8_t>(text[order]));
      }
      // The bottom row is inclusive: top 0 and height 16 give 15, the y that draw_text takes.
      if (shown) return TextPlace{x, top + height - 1};
    }
  }
  return std::nullopt;
}

bool screen_shows_text(const Framebuffer& screen, std::string_view text) {
  const int own_height = screen.mode() == runtime::ScreenMode::graphics_640x350 ? 14 : 16;
  return find_text(screen, text, own_height).has_value() || find_text(screen, text, 8).has_value();
}

}  // namespace platform
