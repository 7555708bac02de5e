/*
 * Draws text with draw_text and checks that it can be recognised again from the pixels. read_text
 * reads a number of cells, each 8 pixels wide, from a left edge and a bottom row; find_text
 * searches the screen for a string and gives the same kind of point, or nothing; screen_shows
 * tells whether the string is there. A cell that matches no glyph reads as a question mark.
 */
#include "tests/support/screen_text.h"

#include <gtest/gtest.h>

namespace {

using platform::Framebuffer;
using platform::TextStyle;
using runtime::DrawMode;
using testing_support::find_text;
using testing_support::Point;
using testing_support::read_text;
using testing_support::screen_shows;

TEST(ScreenText, ReadsTextAsDrawn) {
  struct Case {
    int x;
    int y_bottom;
    TextStyle style;
    int under;  // colour of the screen before
  };
  const Case cases[] = {
      {0, 15, {15, 0, DrawMode::replace, false, 16}, 0},
      {13, 100, {4, 7, DrawMode::replace, false, 16}, 2},
      {301, 203, {1, 7, DrawMode::replace, true, 16}, 7},
      {40, 300, {14, 0, DrawMode::reverse, false, 14}, 1},
      {77, 479, {0, 0, DrawMode::exclusive_or, false, 8}, 8},
      {480, 40, {0, 15, DrawMode::exclusive_or, true, 16}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y_bottom);
    Framebuffer screen;
    screen.fill_rect(0, 0, 639, 479, c.under, DrawMode::replace);
    screen.draw_text(c.x, c.y_bottom, "Ann's [No] 12,5 \x82t\xE9", c.style);
    EXPECT_EQ(read_text(screen, c.x, c.y_bottom, 15, c.style.height_px), "Ann's [No] 12,5");
    // Cell 15 is a space, so these three characters start at cell 16; likewise "[No] 12" begins at
    // cell 6.
    EXPECT_EQ(read_text(screen, c.x + 8 * 16, c.y_bottom, 3, c.style.height_px), "\x82t\xE9");
    EXPECT_EQ(find_text(screen, "[No] 12", c.style.height_px), (Point{c.x + 6 * 8, c.y_bottom}));
  }
}

TEST(ScreenText, CellsThatShowNoGlyph) {
  Framebuffer screen;
  screen.fill_rect(0, 0, 639, 479, 7, DrawMode::replace);
  screen.draw_text(16, 31, "AB", TextStyle{});
  screen.fill_rect(16, 20, 19, 23, 4, DrawMode::replace);  // a third colour in the A
  // The A fills x 16 to 23, so the four cells from x 8 are a blank, the spoilt A, the B and a
  // blank.
  EXPECT_EQ(read_text(screen, 8, 31, 4), " ?B ");
  EXPECT_EQ(read_text(screen, 20, 31, 2), "??") << "cells astride the glyphs";
  EXPECT_EQ(read_text(screen, 636, 31, 1), "?") << "a cell off the screen";
  EXPECT_EQ(read_text(screen, 0, 10, 1), "?") << "a cell above the screen";
}

TEST(ScreenText, SwappedColoursReadAsTheLighterGlyph) {
  Framebuffer screen;
  screen.draw_text(0, 15, "\xDF\xDC\xDB", TextStyle{.foreground = 1, .background = 14});
  // The pixels do not tell which colour was the foreground, so a glyph and its inverse in swapped
  // colours look alike. Both half blocks read as \xDC, and the full block as a space.
  EXPECT_EQ(read_text(screen, 0, 15, 3), "\xDC\xDC ");
}

TEST(ScreenText, FindsTextAnywhereAndOnlyWhereItIs) {
  Framebuffer screen;
  screen.fill_rect(0, 0, 639, 479, 7, DrawMode::replace);
  screen.draw_text(123, 377, "No data in memory!", TextStyle{.foreground = 0, .background = 7});
  screen.draw_text(5, 40, "No data", TextStyle{.foreground = 4, .background = 7, .bold = true});
  // Both texts contain these words; the one higher on the screen is expected.
  EXPECT_EQ(find_text(screen, "No data"), (Point{5, 40}));
  EXPECT_EQ(find_text(screen, " in memory!"), (Point{123 + 7 * 8, 377}));
  EXPECT_EQ(find_text(screen, "data in memory? "), std::nullopt);
  EXPECT_EQ(find_text(screen, "No data", 8), std::nullopt);
  // Blank cells are all over this screen, yet a search for blanks alone gives nothing.
  EXPECT_EQ(find_text(screen, "   "), std::nullopt);
  EXPECT_TRUE(screen_shows(screen, "memory!"));

  // Erased: a box that failed to restore what was under it would still be read.
  screen.fill_rect(100, 360, 300, 380, 7, DrawMode::replace);
  EXPECT_FALSE(screen_shows(screen, "memory!"));
}

TEST(ScreenText, ScreenShowsUsesTheModesOwnHeight) {
  Framebuffer screen;
  screen.set_mode(runtime::ScreenMode::graphics_640x350);
  screen.draw_text(200, 340, "Quit anyways?", TextStyle{.height_px = 14});
  screen.draw_text(8, 7, "[max. files: 5000]", TextStyle{.height_px = 8});
  // No height is passed, yet 14-row and 8-row text must both be found in the 350-line mode.
  EXPECT_TRUE(screen_shows(screen, "Quit anyways?"));
  EXPECT_TRUE(screen_shows(screen, "files: 5000"));
  EXPECT_FALSE(screen_shows(screen, "files: 6000"));
}

}  // namespace
