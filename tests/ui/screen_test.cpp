// The screen helpers and the About box, drawn on a headless machine and read back from pixels.

#include "ui/screen.h"

#include <gtest/gtest.h>

#include "app/runtime.h"
#include "app/settings.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "store/record_store.h"
#include "tests/support/screen_text.h"
#include "ui/about.h"

namespace {

using namespace runtime::colour;
using testing_support::read_centred;
using testing_support::read_text;
using testing_support::screen_shows;

// The ui functions count rows from the top of this window and the framebuffer from the top of the
// screen. Window row 459 is screen row 479, the last one. pixel() adds the difference; calls that
// read the framebuffer directly must add it themselves.
constexpr int window_top = 20;  // output window 0 starts below the menu bar

// Holds a headless machine for each test, on which the runtime and ui functions draw and from
// whose screen the tests read. The mode is set and the work area filled after the machine exists,
// so each test starts on a light grey window. A derived fixture passes a script when its test
// needs keys or mouse buttons.
class ScreenHelpers : public ::testing::Test {
 protected:
  explicit ScreenHelpers(const std::string& script = "")
      : machine_(options(), platform::make_headless_backend(), player(script)) {
    runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
    ui::reset_work_area();
  }

  // Static, like player(), because both are called while machine_ is still being constructed.
  static platform::Options options() {
    platform::Options o;
    o.headless = true;
    return o;
  }
  static std::unique_ptr<platform::ScriptPlayer> player(const std::string& script) {
    std::string error;
    auto actions = platform::parse_script(script, error);
    return std::make_unique<platform::ScriptPlayer>(std::move(*actions));
  }

  int pixel(int x, int y) const { return machine_.screen.at(x, y + window_top); }
  const platform::Framebuffer& screen() const { return machine_.screen; }

  platform::Machine machine_;
};

TEST_F(ScreenHelpers, ResetWorkAreaFillsTheWindowLightGrey) {
  // The constructor has already filled the window grey, so it is made red first; otherwise the
  // test would pass without the second call doing anything.
  runtime::fill_rect(0, 0, 639, 459, red);
  ui::reset_work_area();
  EXPECT_EQ(pixel(0, 0), light_grey);
  EXPECT_EQ(pixel(639, 459), light_grey);
}

TEST_F(ScreenHelpers, CentreTextStartsAtHalfTheScreenLessFourPixelsACharacter) {
  runtime::set_text_colours(black, white);
  // Ten characters of 8 pixels: 320 - 10 * 4 = 280 is the first column, and 280 + 80 = 360 the
  // first one past the text. The white text background marks both ends.
  ui::centre_text(100, "ABCDEFGHIJ");
  EXPECT_EQ(pixel(279, 100), light_grey);
  EXPECT_EQ(pixel(280, 100), white) << "the cell of A starts at 280";
  EXPECT_EQ(pixel(359, 100), white);
  EXPECT_EQ(pixel(360, 100), light_grey);
}

TEST_F(ScreenHelpers, BevelFrameIsWhiteAboveAndLeftDarkGreyBelowAndRight) {
  // The white edge covers columns 100 and 101, and the face runs from 102 to 198. The dark edge
  // lies outside the given rectangle, so a panel needs room for it on the right and below.
  ui::raised_panel(100, 100, 200, 150, light_blue);
  EXPECT_EQ(pixel(100, 100), white);
  EXPECT_EQ(pixel(101, 101), white);
  EXPECT_EQ(pixel(150, 151), dark_grey) << "one row below the rectangle";
  EXPECT_EQ(pixel(201, 120), dark_grey) << "one column right of it";
  EXPECT_EQ(pixel(102, 102), light_blue);
  EXPECT_EQ(pixel(198, 148), light_blue);
  EXPECT_EQ(pixel(199, 148), light_grey) << "the face stops 2 pixels inside";
}

TEST_F(ScreenHelpers, AStatusBoxWithTwoEmptyLinesIsSixteenPixelsWide) {
  // With no characters, 8 pixels of margin remain on each side of the centre: 320 - 8 = 312 and
  // 320 + 8 = 328. The dark edge takes 328 and 329.
  ui::show_status({"", ""}, ui::Panel::drawn);
  EXPECT_EQ(pixel(311, 90), light_grey);
  EXPECT_EQ(pixel(312, 90), white);
  EXPECT_EQ(pixel(328, 90), dark_grey);
  EXPECT_EQ(pixel(329, 90), dark_grey);
  EXPECT_EQ(pixel(330, 90), light_grey);
}

TEST_F(ScreenHelpers, StatusBoxShowsItsLinesAndRedrawsTheSecondWithoutThePanel) {
  ui::StatusLines lines{"Searching ...", " File #1   "};
  ui::show_status(lines, ui::Panel::drawn);
  // Centred at y 92 and, after a blank, at y 114.
  EXPECT_EQ(read_centred(screen(), window_top + 92, 13), "Searching ...");
  // The second line is drawn with a blank put before it: 11 characters were given and 12 are read.
  EXPECT_EQ(read_centred(screen(), window_top + 114, 12), "  File #1   ");
  // As long as the line it replaces. Without the panel nothing is cleared first, so the new text
  // itself has to cover the old one.
  lines.status_line2 = " File #2   ";
  ui::show_status(lines, ui::Panel::left_as_is);
  EXPECT_EQ(read_centred(screen(), window_top + 92, 13), "Searching ...");
  EXPECT_EQ(read_centred(screen(), window_top + 114, 12), "  File #2   ");
  EXPECT_FALSE(screen_shows(screen(), "  File #1"));
}

TEST_F(ScreenHelpers, AStatusLineTooLongForTheScreenIsCutToItsStart) {
  // Reading a file of a 255-character name.
  ui::show_status({"Reading " + std::string(255, 'n') + " ...", std::string(200, 'f')},
                  ui::Panel::drawn);
  std::optional<testing_support::Point> first = testing_support::find_text(screen(), "Reading n");
  ASSERT_TRUE(first.has_value());
  // 77 * 8 = 616 pixels, and half of the 24 left over is 12. The panel's edge is 8 further out, at
  // 4. The second line has its blank as well, 78 characters in all, and so starts at 8.
  EXPECT_EQ(first->x, 12) << "77 characters centred";
  EXPECT_EQ(testing_support::read_text(screen(), 12 + 76 * 8, first->y, 2), "n ");
  EXPECT_EQ(pixel(3, 90), light_grey);
  EXPECT_EQ(pixel(4, 90), white) << "the panel's left edge on the screen";
  EXPECT_EQ(pixel(637, 90), dark_grey);
  EXPECT_EQ(pixel(638, 90), light_grey) << "and its right edge";
  EXPECT_EQ(testing_support::read_text(screen(), 8, 114 + window_top, 78),
            " " + std::string(77, 'f'));
}

class PressFeedback : public ScreenHelpers {
 protected:
  PressFeedback() : ScreenHelpers("press 300 300\nwait 5\nrelease\n") {}
};

TEST_F(PressFeedback, WaitsForTheButtonsAndRestoresThePicture) {
  runtime::fill_rect(10, 10, 50, 30, blue);
  // Runs until the scripted press is seen, so that the time is measured with the button already
  // down.
  while (runtime::mouse_state().buttons == 0) {
  }
  std::int64_t started = runtime::clock_ticks();
  ui::press_feedback(10, 10, 50, 30);
  EXPECT_GE(runtime::clock_ticks() - started, 5 + 3) << "held 5 ticks, then 3 more";
  EXPECT_EQ(pixel(10, 10), blue);
  EXPECT_EQ(pixel(50, 30), blue);
}

class PressFeedbackPressedAgain : public ScreenHelpers {
 protected:
  PressFeedbackPressedAgain()
      : ScreenHelpers("press 300 300\nwait 5\npress 300 300 right\nwait 20\nrelease\n") {}
};

// The right button pressed as the left is held ends the feedback, and is still there to read.
TEST_F(PressFeedbackPressedAgain, EndsAtANewPressAndLeavesIt) {
  runtime::fill_rect(10, 10, 50, 30, blue);
  while (runtime::mouse_state().buttons == 0) {
  }
  std::int64_t started = runtime::clock_ticks();
  ui::press_feedback(10, 10, 50, 30);
  // The right button goes down 5 ticks after the left, and the release comes 20 later. Feedback
  // that waited for the release would take at least 25 ticks.
  EXPECT_LT(runtime::clock_ticks() - started, 5 + 20);
  // Masked, because the left button may still be held as well.
  EXPECT_EQ(runtime::mouse_state().buttons & runtime::mouse_button::right,
            runtime::mouse_button::right);
  EXPECT_EQ(pixel(10, 10), blue);
}

TEST_F(ScreenHelpers, PushButtonCentresItsLabelAndUnderlinesTheMarkedLetter) {
  // The "&" marks the letter and is not drawn. Three characters are 24 pixels wide, so around the
  // button's centre, 320, they start at 308.
  ui::push_button("&OK!", 290, 170, 350, 194, light_grey);
  // "OK!" at x 308 with its cells' bottom row at y 190, and "_" laid over the "O".
  EXPECT_EQ(testing_support::read_text(screen(), 316, 190 + window_top, 2), "K!");
  // The underlined O matches no character when read back, so its cell is drawn again here, the "_"
  // in reverse mode over the letter, and compared pixel by pixel. The cell covers rows 175 to 190
  // and columns 308 to 315.
  platform::Framebuffer expected;
  expected.set_mode(runtime::ScreenMode::graphics_640x480);
  platform::TextStyle plain{black, light_grey, runtime::DrawMode::replace, false, 16};
  expected.draw_text(308, 190 + window_top, "O", plain);
  plain.mode = runtime::DrawMode::reverse;
  expected.draw_text(308, 190 + window_top, "_", plain);
  for (int y = 175; y <= 190; ++y) {
    for (int x = 308; x < 316; ++x) {
      EXPECT_EQ(pixel(x, y), expected.at(x, y + window_top)) << x << "," << y;
    }
  }
}

class AboutBox : public ScreenHelpers {
 protected:
  AboutBox() : ScreenHelpers("shot box\nkey Enter\n") {
    // The capacity in the box comes from the store, so there has to be one before the box is
    // shown; this size must read as 5000.
    store::create_store(375075);
    app::reset_settings();
  }
};

TEST_F(AboutBox, ShowsTheCapacityInsideItsPanelAndClearsItselfAway) {
  platform::Framebuffer box;
  // Set before the call, since show_about returns when the key has closed the box and the picture
  // is gone. The script takes the shot while the box is up, and the copy kept here is what the
  // checks read.
  machine_.options.on_shot = [&box](const std::string&, const platform::Framebuffer& shot) {
    box = shot;
  };
  ui::show_about();
  EXPECT_EQ(read_centred(box, window_top + 80, 11), "Kelmar v3.3");
  EXPECT_EQ(read_centred(box, window_top + 100, 18, 8), "[max. files: 5000]");
  // "OK!" at x 308 with the mark over its O, which then reads as no character.
  EXPECT_EQ(read_text(box, 316, window_top + 190, 2), "K!");
  // Everything it draws stays within the panel and its bevel.
  for (int y = 0; y < 460; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The right and lower limits, 441 and 201, include the dark edge outside the panel.
      bool in_panel = x >= 200 && x <= 441 && y >= 60 && y <= 201;
      if (!in_panel) {
        // Stops at the first stray pixel, where an EXPECT could report thousands.
        ASSERT_EQ(box.at(x, y + window_top), light_grey) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(pixel(300, 100), light_grey) << "gone after a key";
}

}  // namespace
