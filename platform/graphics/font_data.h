#pragma once
// The glyph tables that kelmar_fontgen writes at build time from the console fonts, and the
// glyphs of our own drawing for the characters those fonts lack.

#include <cstdint>

namespace platform::font_data {

// Glyph of each CP437 byte, and whether the console font had it (a glyph it lacks is blank
// here and comes from the supplement).
extern const std::uint8_t glyphs_8x16[256][16];
extern const std::uint8_t glyphs_8x14[256][14];
extern const std::uint8_t glyphs_8x8[256][8];
extern const bool from_font_8x16[256];
extern const bool from_font_8x14[256];
extern const bool from_font_8x8[256];

struct SupplementGlyph16 {
  std::uint8_t character;
  std::uint8_t rows[16];
};
struct SupplementGlyph14 {
  std::uint8_t character;
  std::uint8_t rows[14];
};
struct SupplementGlyph8 {
  std::uint8_t character;
  std::uint8_t rows[8];
};

// A box-drawing character in any height: the rows above its middle, the three middle rows
// (centred on the row of the fonts' single horizontal line) and the rows below.
struct BoxGlyph {
  std::uint8_t character;
  std::uint8_t above;
  std::uint8_t below;
  std::uint8_t middle[3];
};

extern const BoxGlyph box_supplement[];
extern const int box_supplement_count;
extern const SupplementGlyph16 supplement_8x16[];
extern const int supplement_8x16_count;
extern const SupplementGlyph14 supplement_8x14[];
extern const int supplement_8x14_count;
extern const SupplementGlyph8 supplement_8x8[];
extern const int supplement_8x8_count;

// Glyphs of ours that take the place of wrong ones in a console font.
extern const SupplementGlyph8 replacement_8x8[];
extern const int replacement_8x8_count;

}  // namespace platform::font_data
