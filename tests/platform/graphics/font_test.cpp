/*
 * Checks the bitmap glyphs for 256 characters at heights of 16, 14 and 8 rows, one byte to a row.
 * The tests ask where a glyph came from, the console font or the supplement, and look at its rows
 * for blanks, for block characters that meet at the cell edges, and for two characters that look
 * the same.
 */
#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int heights[] = {16, 14, 8};

// An empty span also counts as blank, so the first test checks the size of glyph 0 before it asks
// this.
bool blank(std::span<const std::uint8_t> rows) {
  return std::all_of(rows.begin(), rows.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(Font, EveryByteHasItsGlyphInEachHeight) {
  for (const int height : heights) {
    EXPECT_EQ(platform::glyph(height, 0).size(), static_cast<std::size_t>(height));
    // Byte 0 must be blank, and its source is not checked; from byte 1 on a missing glyph is an
    // error.
    EXPECT_TRUE(blank(platform::glyph(height, 0x00))) << height;
    for (int byte = 1; byte < 256; ++byte) {
      const auto character = static_cast<std::uint8_t>(byte);
      EXPECT_NE(platform::glyph_source(height, character), platform::GlyphSource::missing)
          << "height " << height << " byte " << std::hex << byte;
      // Only the space and 0xFF may be empty. A blank glyph anywhere else would be a character
      // that vanishes on the screen.
      const bool should_be_blank = byte == 0x20 || byte == 0xFF;
      EXPECT_EQ(blank(platform::glyph(height, character)), should_be_blank)
          << "height " << height << " byte " << std::hex << byte;
    }
  }
}

TEST(Font, SupplementFillsOnlyWhatTheFontLacks) {
  for (const int height : heights) {
    EXPECT_EQ(platform::glyph_source(height, 'A'), platform::GlyphSource::console_font);
    // Both pointers are missing from all three console fonts.
    EXPECT_EQ(platform::glyph_source(height, 0x10), platform::GlyphSource::supplement);
    EXPECT_EQ(platform::glyph_source(height, 0x11), platform::GlyphSource::supplement);
  }
  // These two are checked at 16 rows only; the other heights are left open here.
  EXPECT_EQ(platform::glyph_source(16, 0x01), platform::GlyphSource::supplement);
  EXPECT_EQ(platform::glyph_source(16, 0xDF), platform::GlyphSource::supplement);
}

// The block characters must tile without seams, whichever font they came from.
TEST(Font, BlocksFillTheirPartOfTheCell) {
  for (const int height : heights) {
    const auto rows_of = [height](std::uint8_t character) {
      const auto rows = platform::glyph(height, character);
      return std::vector<std::uint8_t>(rows.begin(), rows.end());
    };
    // The halves meet at row 8, 7 or 4 for heights 16, 14 and 8. The lower block 0xDC starts on
    // the row where the upper block 0xDF stops, so together they cover the cell once.
    const int half = height / 2;
    for (int row = 0; row < height; ++row) {
      SCOPED_TRACE(testing::Message() << "height " << height << " row " << row);
      EXPECT_EQ(rows_of(0xDB)[row], 0xFF);
      EXPECT_EQ(rows_of(0xDC)[row], row >= half ? 0xFF : 0x00);
      EXPECT_EQ(rows_of(0xDF)[row], row < half ? 0xFF : 0x00);
      // The high bit is the leftmost pixel: 0xF0 fills the left four columns and 0x0F the right
      // four.
      EXPECT_EQ(rows_of(0xDD)[row], 0xF0);
      EXPECT_EQ(rows_of(0xDE)[row], 0x0F);
    }
  }
}

// Text read back from the screen depends on printable glyphs being told apart.
TEST(Font, PrintableGlyphsDiffer) {
  for (const int height : heights) {
    std::map<std::string, int> seen;
    // The range leaves out 0x20 and 0xFF, which are both blank and would count as a pair that
    // looks alike.
    for (int byte = 0x21; byte < 0xFF; ++byte) {
      const auto rows = platform::glyph(height, static_cast<std::uint8_t>(byte));
      // The rows serve as the key. If they are already present, emplace keeps the earlier entry,
      // and the message can name both bytes.
      const auto [where, fresh] = seen.emplace(std::string(rows.begin(), rows.end()), byte);
      EXPECT_TRUE(fresh) << "height " << height << std::hex << ": byte " << byte
                         << " looks like byte " << where->second;
    }
  }
}

}  // namespace
