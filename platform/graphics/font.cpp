/*
 * Serves glyphs of the CP437 set from three tables, one for each cell height, each built when
 * first asked for and unchanged after that. A table starts with the console font's glyphs, then
 * takes replacements, then our own supplement and last the box-drawing shapes, those last two only
 * where a character is still missing. The public functions pick the table by height and return
 * either a view of a glyph's rows or its recorded source.
 */
#include "platform/graphics/font.h"

#include <algorithm>
#include <array>

#include "platform/graphics/font_data.h"

namespace platform {
namespace {

// The row of the console fonts' single horizontal line, which the box supplement joins.
constexpr int line_row(int height) {
  return height == 8 ? 4 : 7;
}

template <int Height>
struct GlyphTable {
  std::array<std::uint8_t, std::size_t{256} * Height> rows{};
  std::array<GlyphSource, 256> source{};

  template <typename Supplement>
  GlyphTable(const std::uint8_t (&font)[256][Height], const bool (&from_font)[256],
             const Supplement* supplement, int supplement_count,
             const Supplement* replacement = nullptr, int replacement_count = 0) {
    for (int character = 0; character < 256; ++character) {
      source[character] = from_font[character] ? GlyphSource::console_font : GlyphSource::missing;
      std::copy_n(font[character], Height, &rows[character * Height]);
    }
    // Replacements are copied without a look at the source, as they must displace a glyph the font
    // does have. Marking them as supplement also keeps the two loops below from overwriting them.
    for (int i = 0; i < replacement_count; ++i) {
      source[replacement[i].character] = GlyphSource::supplement;
      std::copy_n(replacement[i].rows, Height, &rows[replacement[i].character * Height]);
    }
    // The font's own glyph wins should a later font have one we drew ourselves.
    for (int i = 0; i < supplement_count; ++i) {
      const int character = supplement[i].character;
      if (source[character] != GlyphSource::missing) continue;
      source[character] = GlyphSource::supplement;
      std::copy_n(supplement[i].rows, Height, &rows[character * Height]);
    }
    for (int i = 0; i < font_data::box_supplement_count; ++i) {
      const font_data::BoxGlyph& box = font_data::box_supplement[i];
      if (source[box.character] != GlyphSource::missing) continue;
      source[box.character] = GlyphSource::supplement;
      std::uint8_t* glyph = &rows[box.character * Height];
      // line_row is the second of the three middle rows, so they start one above it. At height 16,
      // rows 0 to 5 take above, 6 to 8 the middle and 9 to 15 below; at height 8 the middle is
      // rows 3 to 5.
      const int middle = line_row(Height) - 1;
      for (int row = 0; row < Height; ++row) {
        glyph[row] = row < middle       ? box.above
                     : row < middle + 3 ? box.middle[row - middle]
                                        : box.below;
      }
    }
  }

  std::span<const std::uint8_t> glyph(std::uint8_t character) const {
    return {&rows[character * Height], Height};
  }
};

const GlyphTable<16>& table_16() {
  static const GlyphTable<16> table(font_data::glyphs_8x16, font_data::from_font_8x16,
                                    font_data::supplement_8x16, font_data::supplement_8x16_count);
  return table;
}

const GlyphTable<14>& table_14() {
  static const GlyphTable<14> table(font_data::glyphs_8x14, font_data::from_font_8x14,
                                    font_data::supplement_8x14, font_data::supplement_8x14_count);
  return table;
}

const GlyphTable<8>& table_8() {
  static const GlyphTable<8> table(font_data::glyphs_8x8, font_data::from_font_8x8,
                                   font_data::supplement_8x8, font_data::supplement_8x8_count,
                                   font_data::replacement_8x8, font_data::replacement_8x8_count);
  return table;
}

}  // namespace

// The span points into a table that lives until the program ends, so callers may keep it.
std::span<const std::uint8_t> glyph(int height_px, std::uint8_t character) {
  if (height_px == 8) return table_8().glyph(character);
  if (height_px == 14) return table_14().glyph(character);
  return table_16().glyph(character);
}

GlyphSource glyph_source(int height_px, std::uint8_t character) {
  if (height_px == 8) return table_8().source[character];
  if (height_px == 14) return table_14().source[character];
  return table_16().source[character];
}

}  // namespace platform
