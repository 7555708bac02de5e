#pragma once
// The CP437 character set in the three cell heights of the screen: 8 pixels wide, 16, 14 or 8
// high. Row r of a glyph is one byte, bit 7 the leftmost pixel.

#include <cstdint>
#include <span>

namespace platform {

// The glyph of a CP437 byte in a cell height of 8, 14 or 16 pixels (any other height is taken
// as 16): `height` bytes, top row first. Byte 0 is blank.
std::span<const std::uint8_t> glyph(int height_px, std::uint8_t character);

// Where a glyph comes from: the console font, our own supplement, or nowhere (blank).
enum class GlyphSource { console_font, supplement, missing };
GlyphSource glyph_source(int height_px, std::uint8_t character);

}  // namespace platform
