/*
 * Checks the arithmetic of a window frame: where its parts lie, which part is under a point, and
 * how a frame is kept within bounds. A frame and its set of elements go into `lay_out_window`, and
 * the layout that comes back is what `part_at` searches. The expected numbers are absolute screen
 * pixels for characters 16 pixels high. Rectangles are left, top, width and height, so the last
 * pixel of one is at left + width - 1.
 */
#include "platform/windows/window_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/dialogs/dialog_test_machine.h"  // prints rectangles

namespace {

using platform::windows::WindowPart;
using runtime::Rect;
using runtime::WindowElements;

constexpr WindowElements every_element{true, true, true, true, true, true, true, true};
// A screen of 640 by 480 without the 20 pixel rows of the menu bar at the top.
constexpr Rect whole_work_area{0, 20, 640, 460};

TEST(WindowLayout, TheViewerWindowOnTheWholeWorkArea) {
  const auto layout = platform::windows::lay_out_window(whole_work_area, every_element, 16);
  EXPECT_EQ(layout.title_bar, (Rect{1, 21, 638, 20}));
  EXPECT_EQ(layout.close_box, (Rect{1, 21, 20, 20}));
  EXPECT_EQ(layout.minimise_box, (Rect{599, 21, 20, 20}));
  EXPECT_EQ(layout.full_box, (Rect{619, 21, 20, 20}));
  // What the three boxes leave of the title bar: 638 - 3 * 20 = 578.
  EXPECT_EQ(layout.title_text, (Rect{21, 21, 578, 20}));
  EXPECT_EQ(layout.information_line, (Rect{1, 41, 638, 18}));
  EXPECT_EQ(layout.work_area, (Rect{1, 59, 622, 404}));
  EXPECT_EQ(layout.vertical.area, (Rect{623, 59, 16, 404}));
  EXPECT_EQ(layout.vertical.last_arrow, (Rect{623, 445, 16, 18}));
  EXPECT_EQ(layout.horizontal.area, (Rect{1, 463, 622, 16}));
  EXPECT_EQ(layout.horizontal.first_arrow, (Rect{1, 463, 18, 16}));
  // The bar's 622 pixels less an arrow of 18 at each end.
  EXPECT_EQ(layout.horizontal.track, (Rect{19, 463, 586, 16}));
  EXPECT_EQ(layout.size_box, (Rect{623, 463, 16, 16}));
  // The viewer's 75-character lines at x 4 fit the work area.
  EXPECT_GE(layout.work_area.width / 8 - 1, 75);
}

TEST(WindowLayout, ElementsLeftOutGiveTheirRoomToTheWorkArea) {
  const Rect frame{100, 100, 200, 150};
  struct Case {
    std::string name;
    WindowElements elements;
    Rect work_area;
  };
  WindowElements size_box_alone{};
  size_box_alone.size_box = true;
  WindowElements vertical_and_size_box{};
  vertical_and_size_box.vertical_scroll_bar = true;
  vertical_and_size_box.size_box = true;
  WindowElements close_box_alone{};
  close_box_alone.close_box = true;
  // Inside its border the frame has 198 by 148. A size box alone takes 16 off the height, a
  // vertical bar 16 off the width, and a title bar moves the top down by 20. With the vertical bar
  // there the size box costs nothing more, since it stands in the bar's column.
  const Case cases[] = {
      {"none", {}, {101, 101, 198, 148}},
      {"a size box keeps a strip below", size_box_alone, {101, 101, 198, 132}},
      {"a size box under the vertical bar", vertical_and_size_box, {101, 101, 182, 148}},
      {"a close box brings its title bar", close_box_alone, {101, 121, 198, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::windows::lay_out_window(frame, c.elements, 16).work_area, c.work_area);
  }
  const auto layout = platform::windows::lay_out_window(frame, vertical_and_size_box, 16);
  // The bar gives its lowest 16 pixels to the size box: 148 - 16 = 132, and 101 + 132 = 233 is
  // where the box begins.
  EXPECT_EQ(layout.vertical.area, (Rect{283, 101, 16, 132}));
  EXPECT_EQ(layout.size_box, (Rect{283, 233, 16, 16}));
}

TEST(WindowLayout, PartUnderAPoint) {
  const auto layout = platform::windows::lay_out_window(whole_work_area, every_element, 16);
  struct Case {
    int x;
    int y;
    WindowPart part;
  };
  // Most points are the first or the last pixel of a part, where an error of one would show: x 20
  // is still the close box and x 21 the title bar, y 462 is the work area and y 463 the horizontal
  // bar.
  const Case cases[] = {
      {0, 20, WindowPart::border},
      {1, 21, WindowPart::close_box},
      {20, 40, WindowPart::close_box},
      {21, 30, WindowPart::title_bar},
      {598, 30, WindowPart::title_bar},
      {599, 30, WindowPart::minimise_box},
      {619, 30, WindowPart::full_box},
      {638, 40, WindowPart::full_box},
      {300, 41, WindowPart::information_line},
      {300, 58, WindowPart::information_line},
      {1, 59, WindowPart::work_area},
      {622, 462, WindowPart::work_area},
      {623, 59, WindowPart::vertical_bar},
      {638, 462, WindowPart::vertical_bar},
      {1, 463, WindowPart::horizontal_bar},
      {622, 478, WindowPart::horizontal_bar},
      {623, 463, WindowPart::size_box},
      {638, 478, WindowPart::size_box},
      {639, 479, WindowPart::border},
      {300, 10, WindowPart::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::windows::part_at(layout, c.x, c.y), c.part)
        << "at (" << c.x << ", " << c.y << ")";
  }
}

TEST(WindowLayout, FramesAreKeptWithinTheBoundsAndAtTheirSmallestSize) {
  const auto smallest = platform::windows::smallest_frame_size(every_element, 16);
  // Three boxes and a character across; the bars' arrows and thumbs up and down.
  EXPECT_EQ(smallest.width, 2 + 3 * 20 + 8);
  EXPECT_EQ(smallest.height, 2 + 20 + 18 + 44 + 16);
  // With no elements there remain the two border pixels and 16 more.
  EXPECT_EQ(platform::windows::smallest_frame_size({}, 16).width, 18);

  struct Case {
    std::string name;
    Rect frame;
    Rect kept;
  };
  // A frame that fits is moved and keeps its size: 640 - 300 = 340 and 480 - 200 = 280. One that
  // is too large gets the size of the bounds.
  const Case cases[] = {
      {"inside", {10, 30, 300, 200}, {10, 30, 300, 200}},
      {"off the right and the bottom", {500, 400, 300, 200}, {340, 280, 300, 200}},
      {"over the menu bar", {-20, 0, 300, 200}, {0, 20, 300, 200}},
      {"too small", {10, 30, 5, 5}, {10, 30, smallest.width, smallest.height}},
      {"larger than the screen", {0, 0, 900, 900}, whole_work_area},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::windows::kept_within(c.frame, smallest, whole_work_area), c.kept);
  }
  // Resizing leaves the top left corner where it is and cuts the size instead. From (400, 300)
  // there is room for 640 - 400 = 240 by 480 - 300 = 180, and a negative width ends at the
  // smallest size.
  const Rect frame{400, 300, 100, 100};
  EXPECT_EQ(platform::windows::resized_within(frame, {500, 500}, smallest, whole_work_area),
            (Rect{400, 300, 240, 180}));
  EXPECT_EQ(platform::windows::resized_within(frame, {-40, 0}, smallest, whole_work_area),
            (Rect{400, 300, smallest.width, smallest.height}));
}

}  // namespace
