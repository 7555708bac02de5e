// Drawing goes to the current window: its work area is the origin, and nothing falls outside.

#include <gtest/gtest.h>

#include "app/runtime.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace {

using runtime::colour::black;
using runtime::colour::yellow;

// The drawing functions take no machine, yet their pixels are read from machine_. As a member it
// is built before SetUp runs, so it exists when the screen mode is set.
class Drawing : public testing::Test {
 protected:
  void SetUp() override { runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480); }

  // The painted pixels of a colour, as the rectangle around them.
  runtime::Rect painted(int colour) const {
    // The box starts inside out, so the first pixel found sets all four sides. If none is found,
    // right stays -1 and the result is an empty rectangle.
    int left = 640, top = 480, right = -1, bottom = -1;
    for (int y = 0; y < machine_.screen.height(); ++y) {
      for (int x = 0; x < machine_.screen.width(); ++x) {
        if (machine_.screen.at(x, y) != colour) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  platform::Machine machine_{platform::Options{}, platform::make_headless_backend()};
};

TEST_F(Drawing, OutputWindow0StartsBelowTheMenuBarAndKeepsOffIt) {
  // The corners are inclusive: -10 to 9 is cut to 0 to 9, which is 10 pixels each way, moved down
  // 20 lines by the origin.
  runtime::fill_rect(-10, -10, 9, 9, yellow);
  EXPECT_EQ(painted(yellow), (runtime::Rect{0, 20, 10, 10}));
}

TEST_F(Drawing, AnotherWindowMovesTheOriginAndTheClipUntilOutputWindow0IsSelectedAgain) {
  machine_.select_window({1, {100, 200, 50, 40}});
  runtime::fill_rect(10, 10, 500, 500, yellow);
  // The fill starts at 100 + 10 and 200 + 10 and is cut at 150 and 240, which leaves 40 by 30.
  EXPECT_EQ(painted(yellow), (runtime::Rect{110, 210, 40, 30}));
  runtime::set_text_colours(yellow, black);
  runtime::draw_text(0, 15, "AAAAAAAAAAAA");  // wider than the window
  // The earlier fill is still there from column 110, so a left side of 100 comes from the text.
  EXPECT_EQ(painted(yellow).left, 100);
  EXPECT_LE(painted(yellow).left + painted(yellow).width, 150);

  runtime::select_output_window_0();
  runtime::draw_line(0, 0, 639, 0, black);
  runtime::fill_rect(0, 400, 0, 400, yellow);
  EXPECT_EQ(machine_.screen.at(0, 420), yellow);
}

}  // namespace
