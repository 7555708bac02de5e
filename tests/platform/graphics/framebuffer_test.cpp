/*
 * Draws on a Framebuffer and reads single pixels back to check modes, palette, clipping, fills,
 * lines, text, saved areas and text cells. Many tests first paint stripes of all 16 colours and
 * keep a copy, then work out each expected pixel from the copy and the drawing mode. The mode and
 * the clip are state of the screen and govern later drawing, while a mode change also clears the
 * picture and resets the clip. Text pixels are predicted from the glyph rows of the font, so these
 * tests check how glyphs are placed and coloured rather than their shapes.
 */
#include "platform/graphics/framebuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/font.h"

namespace {

using platform::Framebuffer;
using platform::LinePen;
using platform::TextStyle;
using runtime::DrawMode;
using runtime::FillPattern;
using runtime::LineStyle;
using runtime::Rect;
using runtime::ScreenMode;

// Takes the whole picture as one run from row 0, which relies on rows of width bytes lying one
// after another, one byte to a pixel.
std::vector<std::uint8_t> pixels_of(const Framebuffer& screen) {
  return {screen.row(0), screen.row(0) + screen.width() * screen.height()};
}

// Fills the screen with a pattern of all 16 colours, so that modes that keep or combine with
// what is underneath show it.
void paint_stripes(Framebuffer& screen) {
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); x += 4) {
      // Stripes are four pixels wide and move on by one colour with each row: x = 4, y = 2 gets
      // colour 3. Both corners belong to the rectangle, hence x + 3.
      screen.fill_rect(x, y, x + 3, y, (x / 4 + y) % 16, DrawMode::replace);
    }
  }
}

// The area is given by its size, so its right and bottom edges are left + width and top + height
// and are not counted themselves. The corners given to fill_rect, by contrast, are both included.
int count_colour(const Framebuffer& screen, Rect area, int colour) {
  int count = 0;
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) count += screen.at(x, y) == colour;
  }
  return count;
}

bool glyph_pixel(std::uint8_t character, int height, int row, int column, bool bold) {
  unsigned bits = platform::glyph(height, character)[row];
  // Bold also draws each pixel one column further right: 0x18 becomes 0x1C. A pixel pushed out of
  // the eighth column is lost and does not enter the next cell.
  if (bold) bits |= bits >> 1;
  return bits & (0x80u >> column);
}

TEST(Framebuffer, ModesSizeAndClearThePictureAndKeepThePalette) {
  struct Case {
    ScreenMode mode;
    int height;
  };
  for (const Case c :
       {Case{ScreenMode::graphics_640x480, 480}, Case{ScreenMode::graphics_640x350, 350},
        Case{ScreenMode::text_80x25, 400}}) {
    Framebuffer screen;
    // The palette, the pixels and the clip are all changed first, so that the mode change has
    // something to keep and something to reset.
    screen.set_palette_entry(3, {1, 2, 3});
    screen.fill_rect(0, 0, 639, 349, 9, DrawMode::replace);
    screen.set_clip({10, 10, 5, 5});
    screen.set_mode(c.mode);
    EXPECT_EQ(screen.mode(), c.mode);
    EXPECT_EQ(screen.width(), 640);
    EXPECT_EQ(screen.height(), c.height);
    EXPECT_EQ(screen.clip(), (Rect{0, 0, 640, c.height}));
    // Every pixel of the new size must be colour 0, including rows that the fill did not reach.
    EXPECT_EQ(count_colour(screen, {0, 0, 640, c.height}, 0), 640 * c.height);
    EXPECT_EQ(screen.palette()[3], (runtime::Rgb{1, 2, 3}));
  }
}

TEST(Framebuffer, StartsWithTheStandardPalette) {
  const Framebuffer screen;
  EXPECT_EQ(screen.palette(), platform::standard_palette());
  EXPECT_EQ(screen.palette()[0], (runtime::Rgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(screen.palette()[1], (runtime::Rgb{0x00, 0x00, 0xAA}));
  // Entry 6 has half the green that the pattern of its neighbours would give, which makes it brown
  // instead of dark yellow.
  EXPECT_EQ(screen.palette()[6], (runtime::Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(screen.palette()[7], (runtime::Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(screen.palette()[8], (runtime::Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(screen.palette()[9], (runtime::Rgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(screen.palette()[14], (runtime::Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(screen.palette()[15], (runtime::Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(Framebuffer, EveryChangeMovesTheGeneration) {
  const std::vector<std::pair<std::string, std::function<void(Framebuffer&)>>> changes = {
      {"set_mode", [](Framebuffer& s) { s.set_mode(ScreenMode::graphics_640x350); }},
      {"palette",
       [](Framebuffer& s) {
         s.set_palette_entry(2, {9, 9, 9});
       }},
      {"fill_rect", [](Framebuffer& s) { s.fill_rect(1, 1, 2, 2, 4, DrawMode::replace); }},
      {"draw_line", [](Framebuffer& s) { s.draw_line(1, 1, 9, 9, 4, LinePen{}); }},
      {"draw_text", [](Framebuffer& s) { s.draw_text(0, 15, "x", TextStyle{}); }},
      {"restore",
       [](Framebuffer& s) {
         // Even putting back the same pixels must move the generation; it tells of a call that may
         // have changed the picture, not of a difference found.
         s.restore(s.save({0, 0, 4, 4}));
       }},
      {"put_cell", [](Framebuffer& s) { s.put_cell(0, 0, 'A', 0x07); }},
  };
  for (const auto& [name, change] : changes) {
    Framebuffer screen;
    const auto before = screen.generation();
    change(screen);
    // Only growth is checked, not the size of the step, so one call may count more than once.
    EXPECT_GT(screen.generation(), before) << name;
  }
}

TEST(Framebuffer, FillRectTakesCornersInAnyOrderAndKeepsToTheClip) {
  Framebuffer screen;
  screen.fill_rect(20, 15, 10, 5, 12, DrawMode::replace);
  // Both corners are included, so 10 to 20 and 5 to 15 make 11 by 11 pixels. The count over the
  // whole screen that follows shows that nothing was painted outside.
  EXPECT_EQ(count_colour(screen, {10, 5, 11, 11}, 12), 11 * 11);
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 480}, 12), 11 * 11);

  screen.set_clip({100, 100, 10, 10});
  screen.fill_rect(0, 0, 639, 479, 3, DrawMode::replace);
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 480}, 3), 100);
  EXPECT_EQ(count_colour(screen, {100, 100, 10, 10}, 3), 100);

  screen.reset_clip();
  // Of this oversized rectangle rows 470 to 479 remain across all 640 columns, which gives 640 *
  // 10.
  screen.fill_rect(-50, 470, 700, 900, 5, DrawMode::replace);
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 480}, 5), 640 * 10);
}

TEST(Framebuffer, FillModesAndPatterns) {
  // One mode with one pattern, and the result for a pixel in either state of the pattern. Solid
  // has the same result for both, and so does hollow, so only the hatched rows tell them apart.
  struct Case {
    DrawMode mode;
    FillPattern pattern;
    // What a pixel of colour `under` becomes where the pattern is set, and where it is not.
    std::function<int(int under)> on_set;
    std::function<int(int under)> on_unset;
  };
  const auto keep = [](int under) { return under; };
  const auto ink = [](int) { return 6; };
  const auto zero = [](int) { return 0; };
  // Exclusive or flips all four colour bits whatever colour is passed: 6 becomes 9, although the
  // fill below asks for colour 6.
  const auto inverted = [](int under) { return under ^ 15; };
  const Case cases[] = {
      {DrawMode::replace, FillPattern::solid, ink, ink},
      {DrawMode::exclusive_or, FillPattern::solid, inverted, inverted},
      {DrawMode::reverse, FillPattern::solid, ink, ink},
      {DrawMode::replace, FillPattern::hollow, zero, zero},
      {DrawMode::exclusive_or, FillPattern::hollow, keep, keep},
      {DrawMode::reverse, FillPattern::hollow, keep, keep},
      {DrawMode::replace, FillPattern::hatched, ink, zero},
      {DrawMode::exclusive_or, FillPattern::hatched, inverted, keep},
      {DrawMode::reverse, FillPattern::hatched, ink, keep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " pattern "
                                    << static_cast<int>(c.pattern));
    Framebuffer screen;
    paint_stripes(screen);
    // A copy of the whole screen, since the result of two of the modes depends on the pixel that
    // was there before.
    const Framebuffer before = screen;
    screen.fill_rect(8, 8, 40, 24, 6, c.mode, c.pattern);
    int set_pixels = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 60; ++x) {
        const int under = before.at(x, y);
        // Both corners belong to the fill, which makes the area 33 by 17 pixels.
        const bool inside = x >= 8 && x <= 40 && y >= 8 && y <= 24;
        if (!inside) {
          ASSERT_EQ(screen.at(x, y), under) << x << "," << y;
          continue;
        }
        const int as_set = c.on_set(under);
        const int as_unset = c.on_unset(under);
        // Either result is accepted at each pixel, so the test does not fix how the hatch is laid
        // out.
        ASSERT_TRUE(screen.at(x, y) == as_set || screen.at(x, y) == as_unset) << x << "," << y;
        // A pixel counts as set only where the two results differ. In reverse mode over a stripe
        // of colour 6 they are equal, and the pixel says nothing.
        set_pixels += screen.at(x, y) == as_set && as_set != as_unset;
      }
    }
    // A hatch sets some of the area, never all of it.
    if (c.pattern == FillPattern::hatched) {
      EXPECT_GT(set_pixels, 0);
      EXPECT_LT(set_pixels, 33 * 17);
    }
  }
}

TEST(Framebuffer, LinesIncludeBothEnds) {
  // The expected count is the longer of the two distances plus one, because both ends are drawn:
  // from 30,5 to 5,17 the distances are 25 and 12, which gives 26. A line from a point to itself
  // is one pixel.
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  for (const Case c : {Case{10, 10, 20, 10, 11}, Case{20, 10, 10, 10, 11}, Case{10, 30, 10, 10, 21},
                       Case{0, 0, 15, 15, 16}, Case{30, 5, 5, 17, 26}, Case{7, 7, 7, 7, 1}}) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    Framebuffer screen;
    screen.draw_line(c.x1, c.y1, c.x2, c.y2, 14, LinePen{});
    EXPECT_EQ(screen.at(c.x1, c.y1), 14);
    EXPECT_EQ(screen.at(c.x2, c.y2), 14);
    EXPECT_EQ(count_colour(screen, {0, 0, 64, 64}, 14), c.pixels);
  }
}

TEST(Framebuffer, LineWidthAndStyle) {
  Framebuffer screen;
  screen.draw_line(10, 20, 40, 20, 2, LinePen{LineStyle::solid, 3, DrawMode::replace});
  // Width 3 puts one row on each side of the line, rows 19 to 21 around 20. The ends are not made
  // longer: 10 to 40 stays 31 pixels.
  EXPECT_EQ(count_colour(screen, {10, 19, 31, 3}, 2), 31 * 3);
  EXPECT_EQ(count_colour(screen, {0, 0, 64, 64}, 2), 31 * 3);

  screen.draw_line(50, 10, 50, 40, 4, LinePen{LineStyle::solid, 2, DrawMode::replace});
  // An even width cannot lie evenly around the line, so only the number of pixels is checked and
  // not the side that gets the extra column.
  EXPECT_EQ(count_colour(screen, {0, 0, 64, 64}, 4), 31 * 2);

  for (const LineStyle style : {LineStyle::dashed, LineStyle::dotted}) {
    Framebuffer styled;
    styled.draw_line(0, 5, 99, 5, 7, LinePen{style, 1, DrawMode::replace});
    // The bounds are wide on purpose: the pattern must leave gaps and still draw more than a fifth
    // of the line, but its exact rhythm is open.
    const int drawn = count_colour(styled, {0, 5, 100, 1}, 7);
    EXPECT_GT(drawn, 20) << static_cast<int>(style);
    EXPECT_LT(drawn, 100) << static_cast<int>(style);
    EXPECT_EQ(styled.at(0, 5), 7) << "a styled line starts with its first pixel drawn";
  }
}

TEST(Framebuffer, ExclusiveOrShapesDrawnTwiceLeaveNoTrace) {
  Framebuffer screen;
  paint_stripes(screen);
  // Taken before the first pass. Flipping twice gives back each value, as 6 becomes 9 and then 6
  // again, so the two passes must end at exactly this picture.
  const auto before = pixels_of(screen);
  const LinePen thick{LineStyle::solid, 3, DrawMode::exclusive_or};
  // The foreground does not matter here, since exclusive or flips the pixel instead of using the
  // ink.
  const TextStyle xor_text{.foreground = 0, .mode = DrawMode::exclusive_or, .bold = true};
  for (int pass = 0; pass < 2; ++pass) {
    screen.draw_line(5, 5, 200, 77, 1, thick);
    screen.draw_line(300, 10, 290, 200, 1, thick);
    screen.fill_rect(100, 100, 180, 140, 0, DrawMode::exclusive_or, FillPattern::hatched);
    screen.draw_text(33, 250, "Cursor \xB1\xDB_", xor_text);
  }
  EXPECT_EQ(pixels_of(screen), before);
}

// The drawing modes as text paints them; `under` is the pixel before, `ink` / `paper` the
// text colours.
TEST(Framebuffer, TextModes) {
  // As with the fills, each mode gives one result for pixels of the glyph and one for the rest of
  // the cell. Replace paints the background too; the other two modes leave it alone.
  struct Case {
    DrawMode mode;
    bool bold;
    int height;
    std::function<int(int under)> on_set;
    std::function<int(int under)> on_unset;
  };
  const auto ink = [](int) { return 10; };
  const auto paper = [](int) { return 1; };
  const auto keep = [](int under) { return under; };
  const auto inverted = [](int under) { return under ^ 15; };
  const Case cases[] = {
      {DrawMode::replace, false, 16, ink, paper},
      {DrawMode::replace, true, 16, ink, paper},
      {DrawMode::replace, false, 14, ink, paper},
      {DrawMode::replace, false, 8, ink, paper},
      {DrawMode::exclusive_or, false, 16, inverted, keep},
      {DrawMode::exclusive_or, true, 8, inverted, keep},
      {DrawMode::reverse, false, 16, ink, keep},
      {DrawMode::reverse, true, 14, ink, keep},
  };
  // Four characters make 32 pixels. The last is the lower half block, which fills its cell to the
  // bottom row and both sides, so an error of one pixel at the edges shows.
  const std::string text = "Ag\x01\xDC";
  for (const Case& c : cases) {
    // Cells on whole bytes and between them, inside the screen and cut by its edges.
    for (const int x : {16, 21, -3, 612}) {
      // With 5 as the bottom row the top of the text lies above the screen at each of the heights,
      // while 479 puts it on the last row.
      for (const int y_bottom : {40, 5, 479}) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << static_cast<int>(c.mode) << " bold " << c.bold << " height "
                     << c.height << " at " << x << "," << y_bottom);
        Framebuffer screen;
        paint_stripes(screen);
        const Framebuffer before = screen;
        const TextStyle style{10, 1, c.mode, c.bold, c.height};
        // The return value is where the next text would start, and it counts the full width even
        // when part of the text is cut off.
        EXPECT_EQ(screen.draw_text(x, y_bottom, text, style), x + 32);
        // The y given to draw_text is the last row of the cell: bottom 40 with height 16 covers
        // rows 25 to 40.
        const int top = y_bottom - c.height + 1;
        // The scan goes two pixels beyond the text on each side, as far as the screen allows, to
        // catch pixels painted outside the cells.
        for (int py = std::max(top - 2, 0); py < std::min(y_bottom + 3, 480); ++py) {
          for (int px = std::max(x - 2, 0); px < std::min(x + 34, 640); ++px) {
            const int under = before.at(px, py);
            int expected = under;
            if (px >= x && px < x + 32 && py >= top && py <= y_bottom) {
              // px is never below x here, so the index starts at 0 even when x is -3 and the first
              // columns are off the screen.
              const auto character = static_cast<std::uint8_t>(text[(px - x) / 8]);
              expected = glyph_pixel(character, c.height, py - top, (px - x) % 8, c.bold)
                             ? c.on_set(under)
                             : c.on_unset(under);
            }
            ASSERT_EQ(screen.at(px, py), expected) << "pixel " << px << "," << py;
          }
        }
      }
    }
  }
}

TEST(Framebuffer, TextKeepsToTheClip) {
  for (const DrawMode mode : {DrawMode::replace, DrawMode::exclusive_or, DrawMode::reverse}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const TextStyle style{14, 4, mode, false, 16};
    Framebuffer free_screen;
    paint_stripes(free_screen);
    Framebuffer clipped = free_screen;
    const Framebuffer before = free_screen;
    // The text covers rows 45 to 60, so rows 50 to 58 of the clip cut it above and below. Columns
    // 27 to 71 begin and end inside a character, which tests cuts within a glyph.
    const Rect clip{27, 50, 45, 9};
    clipped.set_clip(clip);
    free_screen.draw_text(13, 60, "Clipped \xB2 text", style);
    clipped.draw_text(13, 60, "Clipped \xB2 text", style);
    for (int y = 40; y < 70; ++y) {
      for (int x = 0; x < 150; ++x) {
        const bool inside = x >= clip.left && x < clip.left + clip.width && y >= clip.top &&
                            y < clip.top + clip.height;
        // Inside the clip the picture must match text drawn without one, so clipping may not shift
        // or change the glyphs; outside, the stripes stay.
        ASSERT_EQ(clipped.at(x, y), inside ? free_screen.at(x, y) : before.at(x, y))
            << x << "," << y;
      }
    }
  }
}

TEST(Framebuffer, ClipIsKeptInsideTheScreen) {
  Framebuffer screen;
  screen.set_clip({-10, 470, 100, 100});
  // The part left of the screen is cut off and not moved in: -10 to 89 becomes 0 to 89, so the
  // width is 90. From row 470 only 10 rows are left.
  EXPECT_EQ(screen.clip(), (Rect{0, 470, 90, 10}));
  screen.set_clip({700, 10, 5, 5});
  // Only the area is checked, since an empty clip may have any position. Nothing can be drawn
  // through it, as the count of colour 0 confirms.
  EXPECT_EQ(screen.clip().width * screen.clip().height, 0);
  screen.fill_rect(0, 0, 639, 479, 9, DrawMode::replace);
  screen.draw_text(0, 15, "nothing", TextStyle{});
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 480}, 0), 640 * 480);
}

TEST(Framebuffer, SavedAreaIsPutBack) {
  Framebuffer screen;
  paint_stripes(screen);
  const auto before = pixels_of(screen);
  const platform::SavedArea saved = screen.save({600, 440, 100, 100});
  // The saved area records what was really taken: 100 by 100 at 600,440 is cut to 40 by 40 at the
  // corner of the screen.
  EXPECT_EQ(saved.area, (Rect{600, 440, 40, 40}));
  screen.fill_rect(590, 430, 639, 479, 15, DrawMode::replace);
  screen.set_clip({0, 0, 10, 10});  // restoring is not drawing: the clip does not apply
  screen.restore(saved);
  screen.reset_clip();
  const auto after = pixels_of(screen);
  for (int y = 430; y < 480; ++y) {
    for (int x = 590; x < 640; ++x) {
      const bool saved_here = x >= 600 && y >= 440;
      // The fill began 10 pixels further left and higher than the saved area, so this border must
      // stay 15 while the stripes return inside.
      ASSERT_EQ(screen.at(x, y), saved_here ? before[y * 640 + x] : 15) << x << "," << y;
    }
  }
}

TEST(Framebuffer, SavedAreaOfALargerModeIsCutToTheScreen) {
  Framebuffer screen;
  screen.fill_rect(0, 0, 639, 479, 5, DrawMode::replace);
  const platform::SavedArea saved = screen.save({0, 300, 640, 180});
  screen.set_mode(ScreenMode::graphics_640x350);
  screen.restore(saved);
  // The mode change cleared the picture, so colour 5 can come only from the saved area. Its rows
  // 300 to 479 fit the lower screen up to row 349, which leaves 50 rows.
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 350}, 5), 640 * 50);
}

TEST(Framebuffer, TextScreenCells) {
  Framebuffer screen;
  screen.set_mode(ScreenMode::text_80x25);
  EXPECT_EQ(screen.cell_character(24, 79), ' ');
  EXPECT_EQ(screen.cell_attribute(24, 79), 0x07);

  // Blink bit set: the background is light grey, not white.
  screen.put_cell(24, 79, 'K', 0xF1);
  EXPECT_EQ(screen.cell_character(24, 79), 'K');
  EXPECT_EQ(screen.cell_attribute(24, 79), 0xF1);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 8; ++column) {
      // Column 79 starts at pixel 79 * 8 = 632 and row 24 at 24 * 16 = 384, so this is the last
      // cell of the screen.
      ASSERT_EQ(screen.at(632 + column, 384 + row),
                glyph_pixel('K', 16, row, column, false) ? 1 : 7);
    }
  }
  // One cell is 8 * 16 = 128 pixels, and neither of its two colours is 0, so exactly that many
  // differ from the cleared screen.
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 400}, 0), 640 * 400 - 128);

  screen.put_cell(25, 0, 'X', 0x70);
  // Each coordinate needs its own check: in a flat array of 80 columns, row 0 column 80 would fall
  // on the first cell of row 1.
  screen.put_cell(0, 80, 'X', 0x70);
  screen.put_cell(-1, 3, 'X', 0x70);
  EXPECT_EQ(count_colour(screen, {0, 0, 640, 400}, 0), 640 * 400 - 128);
  // Reading outside the screen gives 0, which differs from the space that an empty cell holds.
  EXPECT_EQ(screen.cell_character(25, 0), 0);

  // Setting the mode that is already on still clears: characters go back to spaces and attributes
  // to 0x07.
  screen.set_mode(ScreenMode::text_80x25);
  EXPECT_EQ(screen.cell_character(24, 79), ' ');
  EXPECT_EQ(screen.cell_attribute(24, 79), 0x07);
}

}  // namespace
