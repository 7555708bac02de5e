/*
 * Checks the geometry of a vertical scroll bar with plain numbers, without a machine or a screen.
 * A rectangle is laid out into two arrows and a track; together with a scroll position, that
 * layout gives the thumb, the part under a point and the rows a press there scrolls. A position
 * holds the first row in view, the rows that fit and the rows in total. Most tests share one
 * constant bar, so their expected numbers depend on its rectangle.
 */
#include "platform/dialogs/scroll_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/dialogs/dialog_test_machine.h"

namespace {

using platform::dialog::ScrollBar;
using platform::dialog::ScrollBarPart;
using platform::dialog::ScrollPosition;
using runtime::Rect;

// A bar of 196 pixels: arrows at y 104-121 and 282-299, the track at 122-281 between them.
const ScrollBar bar = platform::dialog::lay_out_scroll_bar({600, 104, 16, 196});

// Each arrow takes 18 pixels of the height, which leaves 196 - 36 = 160 for the track.
TEST(ScrollBar, LaysOutTheArrowsAtTheEndsAndTheTrackBetween) {
  EXPECT_EQ(bar.first_arrow, (Rect{600, 104, 16, 18}));
  EXPECT_EQ(bar.last_arrow, (Rect{600, 282, 16, 18}));
  EXPECT_EQ(bar.track, (Rect{600, 122, 16, 160}));
}

// The thumb's height is the share in view: 12 of 24 rows give 80 of 160 pixels. It then has 80
// pixels to travel, so first row 6 of at most 12 puts it at 122 + 40 = 162. For 1000 rows the
// share would be under 2 pixels, so a minimum of 8 applies and the travel is 152: row 494 of 988
// gives 122 + 76 = 198. When every row fits, the thumb is an empty rectangle.
TEST(ScrollBar, ThumbShowsThePartInView) {
  struct Case {
    std::string name;
    ScrollPosition position;
    Rect thumb;
  };
  const Case cases[] = {
      {"all in view", {0, 12, 12}, {}},
      {"fewer than fit", {0, 12, 5}, {}},
      {"half, at the top", {0, 12, 24}, {602, 122, 12, 80}},
      {"half, in the middle", {6, 12, 24}, {602, 162, 12, 80}},
      {"half, at the bottom", {12, 12, 24}, {602, 202, 12, 80}},
      {"a long list, at its end", {988, 12, 1000}, {602, 274, 12, 8}},
      {"a long list, half way", {494, 12, 1000}, {602, 198, 12, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::dialog::thumb_of(bar, c.position), c.thumb);
  }
}

// An arrow scrolls one row, and the track or thumb a page of 12, the rows in view. The direction
// follows the side of the track's middle that was pressed, not the side of the thumb: a press on
// the thumb itself at y 122 gives -12 and one at 210 gives 12. Right and bottom edges are
// exclusive, so x 616 and y 300 miss the bar.
TEST(ScrollBar, PressesOnItsParts) {
  struct Case {
    ScrollPosition position;
    int x;
    int y;
    ScrollBarPart part;
    int rows;
  };
  // With {0, 12, 24} the thumb covers y 122-201, with {12, 12, 24} 202-281; the middle is 202.
  const ScrollPosition top{0, 12, 24};
  const ScrollPosition bottom{12, 12, 24};
  const Case cases[] = {
      {top, 604, 104, ScrollBarPart::first_arrow, -1},
      {top, 615, 121, ScrollBarPart::first_arrow, -1},
      {top, 604, 122, ScrollBarPart::thumb, -12},
      {top, 601, 130, ScrollBarPart::track, -12},  // beside the thumb
      {top, 604, 201, ScrollBarPart::thumb, -12},
      {top, 604, 202, ScrollBarPart::track, 12},
      {top, 604, 281, ScrollBarPart::track, 12},
      {bottom, 604, 130, ScrollBarPart::track, -12},
      {bottom, 604, 210, ScrollBarPart::thumb, 12},
      {top, 604, 282, ScrollBarPart::last_arrow, 1},
      {top, 600, 299, ScrollBarPart::last_arrow, 1},
      {top, 604, 300, ScrollBarPart::none, 0},
      {top, 599, 150, ScrollBarPart::none, 0},
      {top, 616, 150, ScrollBarPart::none, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") from " +
                 std::to_string(c.position.first));
    EXPECT_EQ(platform::dialog::part_at(bar, c.position, c.x, c.y), c.part);
    EXPECT_EQ(platform::dialog::rows_to_scroll(bar, c.position, c.x, c.y), c.rows);
  }
}

// In 30 pixels two arrows of 18 cover y 0-17 and 12-29. Row 15 lies in both and goes to the first;
// row 18 is the last arrow's alone.
TEST(ScrollBar, TheFirstArrowWinsWhereTooShortABarHasThemOverlap) {
  const ScrollBar short_bar = platform::dialog::lay_out_scroll_bar({0, 0, 16, 30});
  EXPECT_EQ(platform::dialog::part_at(short_bar, ScrollPosition{0, 1, 2}, 8, 15),
            ScrollBarPart::first_arrow);
  EXPECT_EQ(platform::dialog::part_at(short_bar, ScrollPosition{0, 1, 2}, 8, 18),
            ScrollBarPart::last_arrow);
}

}  // namespace
