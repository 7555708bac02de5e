// The viewer's scroll, slider and line rules as plain functions, case by case.

#include "viewer/viewer_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using viewer::ScrollAction;
using viewer::scrolled;
using viewer::ViewerState;

// The position is given for the two slider actions alone; the other steps leave it at 0.
struct Step {
  ScrollAction action;
  int position = 0;
};

// The steps run in order from `start`, and the four numbers describe the state after the last one.
struct ScrollCase {
  const char* name;
  ViewerState start;
  std::vector<Step> steps;
  std::int32_t top_line;
  std::int32_t column_offset;
  int vertical_position;
  int horizontal_position;
};

// Apart from the count, the members keep their defaults, which the cases take as the first line,
// column 0 and both sliders at 0.
ViewerState lines(std::int32_t count) {
  ViewerState state;
  state.line_count = count;
  return state;
}

// All five are plain integers, so swapped arguments would still compile: first the count, then the
// text's place, then the sliders' positions.
ViewerState at(std::int32_t count, std::int32_t top, std::int32_t column, int vertical,
               int horizontal) {
  return {count, top, column, vertical, horizontal};
}

TEST(ViewerRules, ScrollActionsMoveTheTextAndTheirSlider) {
  using enum ScrollAction;
  // Pages are 18 lines and 37 columns. After a scroll step the slider is at slot * 1000 / count,
  // rounded down: 29 of 30 gives 966, and column 1 of 75 gives 13. A slider action goes the other
  // way: 600 * 30 / 1000 is slot 18, while 1000 would give slot 30 and is held at 29. With no
  // lines even a slider action leaves the vertical position at 0, unlike the text of one line,
  // which keeps 700.
  const ScrollCase cases[] = {
      {"30 lines: Page Down from the top", lines(30), {{page_down}}, 18, 0, 600, 0},
      {"30 lines: End", lines(30), {{last_line}}, 29, 0, 966, 0},
      {"30 lines: a second Page Down stops at the last",
       lines(30),
       {{page_down}, {page_down}},
       29,
       0,
       966,
       0},
      {"30 lines: Page Up from slot 5", at(30, 5, 0, 166, 0), {{page_up}}, 0, 0, 0, 0},
      {"Up on the first line", lines(30), {{line_up}}, 0, 0, 0, 0},
      {"Down twice", lines(30), {{line_down}, {line_down}}, 2, 0, 66, 0},
      {"one line: every vertical step",
       lines(1),
       {{line_down}, {page_down}, {last_line}, {line_up}, {page_up}},
       0,
       0,
       0,
       0},
      {"one line: the slider stays where it was let go",
       lines(1),
       {{vertical_slider, 700}},
       0,
       0,
       700,
       0},
      {"slider to 1000 shows the last line", lines(30), {{vertical_slider, 1000}}, 29, 0, 1000, 0},
      {"slider to 0 shows the first", at(30, 20, 0, 666, 0), {{vertical_slider, 0}}, 0, 0, 0, 0},
      {"slider at 600 of 30 lines", lines(30), {{vertical_slider, 600}}, 18, 0, 600, 0},
      {"the first Right", lines(30), {{column_right}}, 0, 1, 0, 13},
      {"Right at offset 74 changes nothing",
       at(30, 0, 74, 0, 986),
       {{column_right}},
       0,
       74,
       0,
       986},
      {"Left at offset 0", lines(30), {{column_left}}, 0, 0, 0, 0},
      {"page right twice stops at 74", lines(30), {{page_right}, {page_right}}, 0, 74, 0, 986},
      {"page left from 40", at(30, 0, 40, 0, 533), {{page_left}}, 0, 3, 0, 40},
      {"horizontal slider to 1000", lines(30), {{horizontal_slider, 1000}}, 0, 74, 0, 1000},
      {"horizontal slider to 500", lines(30), {{horizontal_slider, 500}}, 0, 37, 0, 500},
      {"Home keeps the column", at(30, 20, 5, 666, 66), {{first_line}}, 0, 5, 0, 66},
      {"End keeps the column", at(30, 0, 5, 0, 66), {{last_line}}, 29, 5, 966, 66},
      {"a million lines: End", lines(1'000'000), {{last_line}}, 999'999, 0, 999, 0},
      {"a million lines: slider to 999",
       lines(1'000'000),
       {{vertical_slider, 999}},
       999'000,
       0,
       999,
       0},
      {"no lines: every vertical step is a no-op",
       lines(0),
       {{line_down}, {page_down}, {last_line}, {vertical_slider, 500}, {first_line}},
       0,
       0,
       0,
       0},
      {"no lines: sideways still moves", lines(0), {{column_right}}, 0, 1, 0, 13},
  };
  for (const ScrollCase& c : cases) {
    ViewerState state = c.start;
    // Each result is the start of the next step, so the second Page Down goes from slot 18 towards
    // 36 and stops at 29.
    for (const Step& step : c.steps) state = scrolled(state, step.action, step.position);
    EXPECT_EQ(state.top_line, c.top_line) << c.name;
    EXPECT_EQ(state.column_offset, c.column_offset) << c.name;
    // After a slider action this is the position it was let go at, not one worked out again from
    // the line: 1000 stays 1000 although the last of 30 lines stands at 966.
    EXPECT_EQ(state.vertical_position, c.vertical_position) << c.name;
    EXPECT_EQ(state.horizontal_position, c.horizontal_position) << c.name;
  }
}

struct SizeCase {
  const char* name;
  runtime::Rect frame;
  std::int32_t line_count;
  int vertical;
  int horizontal;
};

TEST(ViewerRules, SliderSizesAreTheShareThatTheFrameShows) {
  // The vertical size is (height / 14 - 1) * 1000 / lines, the horizontal one (width / 8 - 1) *
  // 1000 / 75, each division rounded down. A height of 460 gives 31 rows, so 775 for 40 lines; a
  // width of 640 gives 79 cells, so 1053. Results above 1000 are not cut here. No lines cannot be
  // divided by and give 1000.
  const SizeCase cases[] = {
      {"the work area of 640 x 480, 40 lines", {0, 20, 640, 460}, 40, 775, 1053},
      {"the work area of 640 x 480, 1000 lines", {0, 20, 640, 460}, 1000, 31, 1053},
      {"a text that fits", {0, 20, 640, 460}, 10, 3100, 1053},
      {"a narrow frame", {0, 20, 320, 200}, 30, 433, 520},
      {"no lines: full length", {0, 20, 640, 460}, 0, 1000, 1053},
  };
  for (const SizeCase& c : cases) {
    viewer::SliderSizes sizes = viewer::slider_sizes(c.frame, c.line_count);
    EXPECT_EQ(sizes.vertical, c.vertical) << c.name;
    EXPECT_EQ(sizes.horizontal, c.horizontal) << c.name;
  }
}

TEST(ViewerRules, ShownPartIsCutAtTheWidthFromTheColumnOffset) {
  // The marker is the 75th character, at index 74, the largest offset that scrolling reaches.
  const std::string line = std::string(74, 'a') + "Z";
  EXPECT_EQ(viewer::shown_part(line, 74, 640), "Z") << "offset 74 shows only the 75th character";
  EXPECT_EQ(viewer::shown_part(line, 0, 640).size(), 75u) << "79 cells, the line is shorter";
  // 48 / 8 - 1 leaves five cells, counted from the offset and not from the start of the line.
  EXPECT_EQ(viewer::shown_part("abcdefghij", 2, 48), "cdefg") << "48 pixels: 5 characters";
  // An offset equal to the line's length has to give an empty string.
  EXPECT_EQ(viewer::shown_part("abc", 3, 640), "") << "the line ends before the offset";
  EXPECT_EQ(viewer::shown_part("abc", 0, 8), "") << "no cell to spare";
  // After the offset 290 characters remain, so here the width makes the cut, at 640 / 8 - 1 = 79.
  EXPECT_EQ(viewer::shown_part(std::string(300, 'x'), 10, 640).size(), 79u);
}

TEST(ViewerRules, ARedrawWritesTheFirstLineAlwaysAndFurtherOnesWithinTheHeight) {
  struct Case {
    ViewerState state;
    int height_px;
    std::int32_t shown;
  };
  // Each pair of heights stands on both sides of a step: 30 gives 14 / 14 + 1 = 2 rows, and 29
  // gives 1. At height 0 the formula alone would give -16 / 14 + 1 = 0, yet the first line is
  // still written. The lines left also limit the count: with slot 29 of 30 on top one remains, and
  // an empty text gives 0.
  const Case cases[] = {
      {lines(1000), 394, 28},  // (394 - 16) \ 14 + 1
      {lines(1000), 393, 27}, {lines(1000), 30, 2}, {lines(1000), 29, 1},
      {lines(1000), 5, 1},    {lines(1000), 0, 1},  {at(30, 29, 0, 966, 0), 392, 1},
      {lines(0), 392, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(viewer::shown_line_count(c.state, c.height_px), c.shown)
        << "height " << c.height_px << ", top " << c.state.top_line << " of " << c.state.line_count;
  }
}

}  // namespace
