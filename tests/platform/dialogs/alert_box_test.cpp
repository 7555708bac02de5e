#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "tests/platform/dialogs/dialog_test_machine.h"
#include "tests/support/screen_text.h"

namespace {

using dialog_tests::difference;
using platform::Framebuffer;
using testing_support::find_text;
using testing_support::Point;
using testing_support::screen_shows;
namespace colour = runtime::colour;
using runtime::Icon;

constexpr std::string_view clear_question = "Kelmar v3.3 - Clear||Clear file in memory?";
// The spaces in front of "Room left" belong to the line: the layout test finds them on the screen.
constexpr std::string_view size_text =
    "Kelmar v3.3 - Size||Files in memory: 12 |      Room left: 4988";

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;   // included
  int bottom = 0;  // included
};

// The pixels the box changed.
Box changed_area(const Framebuffer& before, const Framebuffer& seen) {
  // The box starts inside out, so the first changed pixel sets all four sides: a single change at
  // (5, 7) gives 5, 7, 5, 7. If nothing changed, right and bottom stay -1. Both screens must be of
  // the same size.
  Box box{seen.width(), seen.height(), -1, -1};
  for (int y = 0; y < seen.height(); ++y) {
    for (int x = 0; x < seen.width(); ++x) {
      if (before.at(x, y) == seen.at(x, y)) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

class AlertBox : public dialog_tests::DialogTest {
 protected:
  // The box as it waits, answered by the keys given.
  Framebuffer look_at(Icon icon, std::string_view text, int default_button,
                      std::string_view buttons, std::initializer_list<std::string_view> keys) {
    Framebuffer seen;
    then_look(seen);
    then_keys(keys);
    platform::run_alert(machine(), icon, text, default_button, buttons);
    return seen;
  }

  // How thick the frame of the button whose label is shown at `label` is, from its left.
  static int frame_thickness(const Framebuffer& seen, Point label) {
    // Eight pixels above the label's bottom row is about the middle of a 16-pixel cell, clear of
    // the frame's top and bottom edges.
    const int y = label.y - 8;
    // Walks left over the red inside of the button, then counts yellow until another colour comes.
    // With the label at 100, red from 99 to 95 and yellow from 94 to 92, the result is 3. Without
    // a yellow frame it is 0.
    int x = label.x - 1;
    while (x > 0 && seen.at(x, y) == colour::red) --x;
    int thickness = 0;
    while (x > 0 && seen.at(x, y) == colour::yellow) {
      ++thickness;
      --x;
    }
    return thickness;
  }
};

TEST_F(AlertBox, KeysGiveTheAnswersAndTheScreenIsPutBack) {
  struct Case {
    std::string_view text;
    int default_button;
    std::string_view buttons;
    std::vector<std::string_view> keys;
    int answer;
  };
  const Case cases[] = {
      {clear_question, 1, "_Yes|_No", {"Enter"}, 1},
      {clear_question, 2, "_Yes|_No", {"Enter"}, 2},
      {clear_question, 1, "_Yes|_No", {"Esc"}, 0},
      {clear_question, 1, "_Yes|_No", {"y"}, 1},
      {clear_question, 1, "_Yes|_No", {"N"}, 2},
      {clear_question, 1, "_Yes|_No", {"Alt+N"}, 2},
      {clear_question, 2, "_Yes|_No", {"Alt+Y"}, 1},
      {clear_question, 1, "_Yes|_No", {"x", "Space", "Up", "Enter"}, 1},
      {clear_question, 1, "_Yes|_No", {"Tab", "Enter"}, 2},
      {clear_question, 1, "_Yes|_No", {"Right", "Right", "Enter"}, 1},
      {clear_question, 1, "_Yes|_No", {"Left", "Enter"}, 2},
      {clear_question, 2, "_Yes|_No", {"Shift+Tab", "Enter"}, 1},
      {"Kelmar v3.3||_Delete it?", 1, "_Yes|_No", {"d", "Esc"}, 0},  // marks in lines only show
      {"Kelmar v3.3||File already exists!", 1, "_Backup|_Replace|_Cancel", {"r"}, 2},
      {"Kelmar v3.3||File already exists!", 1, "_Backup|_Replace|_Cancel", {"C"}, 3},
      {"Kelmar v3.3||File already exists!", 3, "_Backup|_Replace|_Cancel", {"Alt+B"}, 1},
      {size_text, 1, "_OK!", {"o"}, 1},
      {size_text, 1, "_OK!", {"Enter"}, 1},
      {"Kelmar v3.3|| works best with a mouse! ", 2, "_Cont|_Abort", {"Enter"}, 2},
      {"Kelmar v3.3||No mark", 1, "Go|Stop", {"G", "Enter"}, 1},  // buttons without hot letters
  };
  const Framebuffer before = screen();
  for (const Case& c : cases) {
    std::string keys;
    for (std::string_view name : c.keys) keys += std::string(name) + " ";
    SCOPED_TRACE(std::string(c.buttons) + " default " + std::to_string(c.default_button) +
                 ", keys " + keys);
    for (std::string_view name : c.keys) machine().input.keys.push_back(dialog_tests::key(name));
    EXPECT_EQ(platform::run_alert(machine(), Icon::question, c.text, c.default_button, c.buttons),
              c.answer);
    EXPECT_TRUE(machine().input.keys.empty());
    EXPECT_EQ(difference(before, screen()), "");
  }
}

TEST_F(AlertBox, ALeftClickOnAButtonChoosesIt) {
  const Framebuffer before = screen();
  then_click_on("No");
  EXPECT_EQ(platform::run_alert(machine(), Icon::question, clear_question, 1, "_Yes|_No"), 2);
  EXPECT_EQ(difference(before, screen()), "");
  EXPECT_TRUE(machine().input.presses.empty());
  EXPECT_EQ(machine().read_mouse().buttons, 0);  // the click is used up
}

// A click that a command's own loop saw (through the mouse state) before the box opened was
// meant for what was shown then: it must not choose the button that now lies there.
TEST_F(AlertBox, AClickMadeBeforeTheBoxOpenedChoosesNothing) {
  Framebuffer seen;
  then_look(seen);
  then_keys({"Esc"});
  platform::run_alert(machine(), Icon::question, clear_question, 1, "_Yes|_No");
  std::optional<Point> no = find_text(seen, "No", 16);
  ASSERT_TRUE(no.has_value());

  machine().input.press(no->x + 4, no->y - 4, 1);
  machine().input.release(1);
  then_keys({"Esc"});
  EXPECT_EQ(platform::run_alert(machine(), Icon::question, clear_question, 1, "_Yes|_No"), 0);
}

TEST_F(AlertBox, OtherClicksAreIgnored) {
  const Framebuffer before = screen();
  then_click_on("Clear file");                // the message
  then_click(5, 470);                         // off the box
  then([this](platform::InputState& input) {  // the right button on a button
    const Point no = find_text(screen(), "No").value_or(Point{});
    input.press(no.x + 4, no.y - 4, 2);
    input.release(2);
  });
  then([this](platform::InputState& input) {  // pressed on a button, let go off it
    const Point yes = find_text(screen(), "Yes").value_or(Point{});
    input.press(yes.x + 4, yes.y - 4, 1);
  });
  then([](platform::InputState& input) {
    input.mouse_x = 5;
    input.mouse_y = 470;
  });
  then([](platform::InputState& input) { input.release(1); });
  then_keys({"Esc"});
  EXPECT_EQ(platform::run_alert(machine(), Icon::question, clear_question, 1, "_Yes|_No"), 0);
  EXPECT_FALSE(steps_left());
  EXPECT_EQ(difference(before, screen()), "");
}

TEST_F(AlertBox, CentredBoxWithTitleLinesAndButtonsInTheirSlotColours) {
  const Framebuffer before = screen();
  const Framebuffer seen = look_at(Icon::information, size_text, 1, "_OK!", {"Enter"});

  const Box box = changed_area(before, seen);
  EXPECT_NEAR((box.left + box.right) / 2, 320, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, 240, 1);

  std::optional<Point> title = find_text(seen, "Kelmar v3.3 - Size");
  std::optional<Point> files = find_text(seen, "Files in memory: 12 ");
  std::optional<Point> room = find_text(seen, "      Room left: 4988");
  std::optional<Point> ok = find_text(seen, "OK!");
  ASSERT_TRUE(title && files && room && ok);
  EXPECT_LT(title->y, files->y);
  EXPECT_EQ(room->x, files->x);  // the lines keep their own spaces, from the same left edge
  EXPECT_GT(room->y, files->y);
  EXPECT_GT(ok->y, room->y);

  // Slot 4 white on black for the box, slot 8 yellow on red for the buttons; the OK! cell's
  // bottom row is blank, so it shows the background.
  EXPECT_EQ(seen.at(files->x - 1, files->y), colour::black);
  EXPECT_EQ(seen.at(ok->x, ok->y), colour::red);
  EXPECT_EQ(seen.at(ok->x, ok->y + 1), colour::yellow);  // O is the hot letter
  EXPECT_EQ(seen.at(ok->x + 8, ok->y + 1), colour::red);
  EXPECT_EQ(seen.at(box.left, files->y), colour::white);
  EXPECT_EQ(seen.at(box.right, files->y), colour::white);

  // The icon stands between the frame and the lines.
  int icon_pixels = 0;
  for (int y = files->y - 15; y <= files->y + 16; ++y) {
    for (int x = box.left + 3; x < files->x; ++x) {
      if (seen.at(x, y) != colour::black && seen.at(x, y) != colour::white) ++icon_pixels;
    }
  }
  EXPECT_GT(icon_pixels, 100);
  const Framebuffer without_icon = look_at(Icon::none, size_text, 1, "_OK!", {"Enter"});
  EXPECT_LT(find_text(without_icon, "Files in memory:")->x, files->x);
}

TEST_F(AlertBox, TheDefaultButtonHasTheThickerFrame) {
  const Framebuffer first = look_at(Icon::question, clear_question, 1, "_Yes|_No", {"Esc"});
  const Framebuffer second = look_at(Icon::question, clear_question, 2, "_Yes|_No", {"Esc"});
  Framebuffer moved;
  then_keys({"Tab"});
  then_look(moved);
  then_keys({"Esc"});
  platform::run_alert(machine(), Icon::question, clear_question, 1, "_Yes|_No");
  ASSERT_TRUE(find_text(first, "Yes") && find_text(first, "No"));
  const Point yes = *find_text(first, "Yes");
  const Point no = *find_text(first, "No");
  EXPECT_GT(frame_thickness(first, yes), frame_thickness(first, no));
  EXPECT_GT(frame_thickness(second, no), frame_thickness(second, yes));
  EXPECT_EQ(frame_thickness(second, yes), frame_thickness(first, no));
  EXPECT_EQ(difference(second, moved), "") << "Tab moves the default to the next button";
}

TEST_F(AlertBox, LinesAreSplitAtMostSixteenAndLiteralsShowAsTheyAre) {
  std::string text = "L1";
  for (int line = 2; line <= 20; ++line) text += "|L" + std::to_string(line);
  const Framebuffer many = look_at(Icon::none, text, 1, "_OK!", {"Esc"});
  EXPECT_TRUE(screen_shows(many, "L1"));
  EXPECT_TRUE(screen_shows(many, "L16"));
  EXPECT_FALSE(screen_shows(many, "L17"));
  EXPECT_FALSE(screen_shows(many, "L20"));

  const Framebuffer literal =
      look_at(Icon::stop, "Kelmar v3.3||50\\|50 a\\_b c\\\\d", 1, "_Cancel", {"Esc"});
  EXPECT_TRUE(screen_shows(literal, "50|50 a_b c\\d"));
}

TEST_F(AlertBox, ALongLineMakesTheBoxAsWideAsTheScreenAndIsCut) {
  const Framebuffer before = screen();
  const std::string text = "Kelmar v3.3||" + std::string(100, 'W') + "|next";
  const Framebuffer seen = look_at(Icon::stop, text, 1, "_Cancel", {"Esc"});
  const Box box = changed_area(before, seen);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 639);
  for (int y = box.top; y <= box.bottom; ++y) {
    ASSERT_EQ(seen.at(639, y), colour::white) << "the frame at row " << y;
  }
  EXPECT_TRUE(screen_shows(seen, "WWWWWWWW"));
  EXPECT_TRUE(screen_shows(seen, "next"));
  EXPECT_TRUE(screen_shows(seen, "Cancel"));
  EXPECT_EQ(difference(before, screen()), "");
}

// A line naming a file of 255 characters, and a title as long: each cut to the whole
// characters that fit inside the box, clear of its frame and its padding on the right.
TEST_F(AlertBox, LinesLongerThanTheScreenAreCutToWholeCharacters) {
  const std::string name(255, 'n');
  const std::string text = std::string(90, 'T') + "||Can't open " + name + "!";
  const Framebuffer before = screen();
  const Framebuffer seen = look_at(Icon::stop, text, 1, "_Cancel", {"Esc"});
  const std::optional<Point> line = find_text(seen, "Can't open n");
  ASSERT_TRUE(line.has_value());
  const int fitting = (638 - 12 - line->x) / 8;  // up to the padding inside the frame
  EXPECT_EQ(testing_support::read_text(seen, line->x, line->y, fitting + 1),
            "Can't open " + std::string(static_cast<std::size_t>(fitting) - 11, 'n') + " ");
  const std::optional<Point> title = find_text(seen, "TTTT");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->x, 14);
  for (int x = 14 + 76 * 8; x < 638; ++x) {
    EXPECT_EQ(seen.at(x, title->y - 4), colour::white) << "the title band at x " << x;
  }
  const Box box = changed_area(before, seen);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 639);
  for (int y = box.top; y <= box.bottom; ++y) {
    ASSERT_EQ(seen.at(0, y), colour::white) << "the frame at row " << y;
  }
}

// Start-up asks its first questions on the text screen, before the colour slots are set.
TEST_F(AlertBox, OnTheTextScreenWithSlotsNotYetSet) {
  use_mode(runtime::ScreenMode::text_80x25);
  for (int slot = 0; slot < 9; ++slot) set_slot(slot, 0, 0);
  const Framebuffer before = screen();
  const Framebuffer seen =
      look_at(Icon::stop, "Kelmar v3.3|| requires at least EGA! ", 1, "_Cancel", {"Enter"});
  EXPECT_TRUE(screen_shows(seen, "requires at least EGA!"));
  EXPECT_TRUE(screen_shows(seen, "Cancel"));
  EXPECT_EQ(difference(before, screen()), "");
}

TEST_F(AlertBox, InTheSmallerModeTheTextIsFourteenPixelsHigh) {
  use_mode(runtime::ScreenMode::graphics_640x350);
  const Framebuffer before = screen();
  std::string text = "Kelmar v3.3";
  for (int line = 2; line <= 16; ++line) text += "|line " + std::to_string(line);
  const Framebuffer seen = look_at(Icon::question, text, 1, "_Yes|_No", {"n"});
  EXPECT_TRUE(find_text(seen, "line 16", 14).has_value());
  EXPECT_TRUE(find_text(seen, "Yes", 14).has_value());
  const Box box = changed_area(before, seen);
  EXPECT_GE(box.top, 0);
  EXPECT_LT(box.bottom, 350);
  EXPECT_EQ(difference(before, screen()), "");
}

}  // namespace
