/*
 * Drives the pop-up menu on a simulated machine and checks the answer it gives, how it looks while
 * open, and the screen it leaves behind. The call returns only once the menu has closed, so
 * everything the user does is queued as keys or lined up as steps before it. The backend runs one
 * step per look for input, which lets a step take a picture of the open menu between two actions.
 * The last step or key has to close the menu, since the backend throws after 1000 looks with
 * nothing to hand in. Comparing pictures from before and after the call shows whether the covered
 * pixels came back.
 */
#include "platform/dialogs/popup_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/dialogs/dialog_test_machine.h"
#include "tests/support/screen_text.h"

namespace {

using dialog_tests::difference;
using platform::Framebuffer;
using testing_support::find_text;
using testing_support::Point;
namespace colour = runtime::colour;
using runtime::PopupPlace;

// The parts are split at "|": the first is the title, the rest are items answered as 1, 2 and 3,
// and "_" stands before the hot letter.
constexpr std::string_view sort_popup = "SORT on|_Recipe|_Category|_Source";

// The smallest rectangle holding every pixel that differs, as {left, top, width, height}.
runtime::Rect changed_area(const Framebuffer& before, const Framebuffer& seen) {
  // The bounds start inside out, so the first differing pixel sets all four. With no difference
  // the width and height come out negative: -640 and -480 on a 640x480 screen.
  int left = seen.width(), top = seen.height(), right = -1, bottom = -1;
  for (int y = 0; y < seen.height(); ++y) {
    for (int x = 0; x < seen.width(); ++x) {
      // A menu pixel that happens to match the pattern is passed over. Neighbouring tiles differ
      // in colour, so a plain edge longer than a tile still has pixels that count.
      if (before.at(x, y) == seen.at(x, y)) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

class PopupMenu : public dialog_tests::DialogTest {
 protected:
  // Green is the background of neither slot 0 nor slot 1, so a menu drawn from the wrong slot is
  // noticed.
  PopupMenu() { set_slot(2, colour::white, colour::green); }

  // The menu as it waits, then dismissed.
  Framebuffer look_at(std::string_view text, int x, int y, PopupPlace place) {
    Framebuffer seen;
    // The picture has to come before Esc: the first look for input finds the menu drawn, the
    // second closes it.
    then_look(seen);
    then_keys({"Esc"});
    platform::run_popup_menu(machine(), text, x, y, place);
    return seen;
  }
};

TEST_F(PopupMenu, KeysChooseOrDismissAndTheScreenIsPutBack) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> keys;
    int answer;
  };
  // The first item starts out selected, so Enter alone answers 1, and three times Down goes 2, 3
  // and back to 1. An answer of 0 means dismissed.
  const Case cases[] = {
      {sort_popup, {"Enter"}, 1},
      {sort_popup, {"Down", "Enter"}, 2},
      {sort_popup, {"Down", "Down", "Down", "Enter"}, 1},  // wraps round, as the pull-downs do
      {sort_popup, {"Up", "Enter"}, 3},
      {sort_popup, {"Down", "Up", "Enter"}, 1},
      {sort_popup, {"c"}, 2},
      {sort_popup, {"S"}, 3},
      {sort_popup, {"Alt+R"}, 1},
      {sort_popup, {"Alt+S"}, 3},
      {sort_popup, {"Esc"}, 0},
      {sort_popup, {"Down", "Esc"}, 0},
      {sort_popup, {"x", "Left", "Right", "Tab", "Space", "Enter"}, 1},  // ignored keys
      {"_Output to|_Screen|_Printer", {"o", "Alt+O", "p"}, 2},           // the title is no item
      {"Output to|_Screen|_Printer", {"Down", "Enter"}, 2},
      {"Empty", {"Enter", "Down", "Esc"}, 0},  // no items: nothing to choose
  };
  // One picture serves all the cases, because each run has to leave the screen as it found it for
  // the next.
  const Framebuffer before = screen();
  for (const Case& c : cases) {
    std::string keys;
    for (std::string_view name : c.keys) keys += std::string(name) + " ";
    SCOPED_TRACE(std::string(c.text) + ", keys " + keys);
    for (std::string_view name : c.keys) machine().input.keys.push_back(dialog_tests::key(name));
    EXPECT_EQ(platform::run_popup_menu(machine(), c.text, 100, 50, PopupPlace::at_xy), c.answer);
    // Ignored keys must be taken off the queue too, or they would reach whatever reads input next.
    EXPECT_TRUE(machine().input.keys.empty());
    EXPECT_EQ(difference(before, screen()), "");
  }
}

TEST_F(PopupMenu, AClickOnAnItemChoosesIt) {
  const Framebuffer before = screen();
  then_click_on("SORT on");  // the title stays open
  then_click_on("Source");
  EXPECT_EQ(platform::run_popup_menu(machine(), sort_popup, 0, 0, PopupPlace::centred), 3);
  // Had the click on the title closed the menu, the click on "Source" would still be waiting here.
  EXPECT_FALSE(steps_left());
  EXPECT_EQ(difference(before, screen()), "");
  EXPECT_TRUE(machine().input.presses.empty());
}

// As in the pull-downs: while the button is held the highlight follows the pointer, and letting
// go on an item chooses it; let go off the items, the menu stays open with an item selected.
TEST_F(PopupMenu, AHeldButtonMovesTheHighlightAndLettingGoChooses) {
  const auto press_on = [this](std::string_view text) {
    std::string wanted(text);
    // The text is looked up when the step runs, because the menu is not on the screen before the
    // call.
    then([this, wanted](platform::InputState& input) {
      const Point at = find_text(screen(), wanted).value_or(Point{});
      // The point lies inside the first letter: 4 pixels into its 8, and 4 rows up from the bottom
      // of the text.
      input.press(at.x + 4, at.y - 4, 1);
    });
  };
  const auto point_at = [this](std::string_view text) {
    std::string wanted(text);
    then([this, wanted](platform::InputState& input) {
      const Point at = find_text(screen(), wanted).value_or(Point{});
      // Only the position changes; with no press or release, the button counts as still held.
      input.mouse_x = at.x + 4;
      input.mouse_y = at.y - 4;
    });
  };
  const auto release = [this] { then([](platform::InputState& input) { input.release(1); }); };
  // Whether the item's row shows the highlight: its background white where slot 2 is green.
  const auto highlighted = [](const Framebuffer& seen, std::string_view text) {
    const Point at = find_text(seen, text).value_or(Point{});
    // One pixel left of the text is row background, clear of the letters.
    return seen.at(at.x - 1, at.y) == colour::white;
  };
  const Framebuffer before = screen();
  Framebuffer on_category;
  Framebuffer on_source;
  press_on("Recipe");
  point_at("Category");
  // The look is a step of its own, so the menu has handled the move and redrawn before the picture
  // is taken.
  then_look(on_category);
  point_at("Source");
  then_look(on_source);
  release();
  EXPECT_EQ(platform::run_popup_menu(machine(), sort_popup, 0, 0, PopupPlace::centred), 3);
  EXPECT_TRUE(highlighted(on_category, "Category"));
  EXPECT_FALSE(highlighted(on_category, "Recipe"));
  EXPECT_TRUE(highlighted(on_source, "Source"));
  EXPECT_FALSE(highlighted(on_source, "Category"));
  EXPECT_EQ(difference(before, screen()), "");
  EXPECT_TRUE(machine().input.presses.empty());

  Framebuffer let_go_outside;
  press_on("Category");
  then([](platform::InputState& input) {
    input.mouse_x = 5;
    input.mouse_y = 470;
  });
  release();
  then_look(let_go_outside);
  // Down from "Recipe" gives 2; had "Category" kept the selection, the answer would be 3.
  then_keys({"Down", "Enter"});
  EXPECT_EQ(platform::run_popup_menu(machine(), sort_popup, 0, 0, PopupPlace::centred), 2);
  EXPECT_TRUE(highlighted(let_go_outside, "Recipe"));
  EXPECT_FALSE(steps_left());
}

TEST_F(PopupMenu, AClickOutsideDismissesItAndIsUsedUp) {
  const Framebuffer before = screen();
  then_click(5, 470);
  // Any answer below 1 passes, as items count from 1.
  EXPECT_LT(platform::run_popup_menu(machine(), sort_popup, 0, 0, PopupPlace::centred), 1);
  EXPECT_EQ(difference(before, screen()), "");
  EXPECT_TRUE(machine().input.presses.empty());
}

TEST_F(PopupMenu, TitleOverTheItemsInTheColoursOfSlotTwo) {
  const Framebuffer before = screen();
  const Framebuffer seen = look_at(sort_popup, 100, 50, PopupPlace::at_xy);
  const runtime::Rect area = changed_area(before, seen);
  EXPECT_EQ(area.left, 100);
  // 50 plus the 20 pixels of the menu bar.
  EXPECT_EQ(area.top, 70);  // y counts from the top of output window 0

  const std::optional<Point> title = find_text(seen, "SORT on");
  const std::optional<Point> recipe = find_text(seen, "Recipe");
  const std::optional<Point> category = find_text(seen, "Category");
  const std::optional<Point> source = find_text(seen, "Source");
  ASSERT_TRUE(title && recipe && category && source);
  EXPECT_LT(title->y, recipe->y);
  EXPECT_LT(recipe->y, category->y);
  EXPECT_LT(category->y, source->y);
  EXPECT_EQ(recipe->x, source->x);

  // The title band in swapped colours, the first item selected, the others white on green
  // with their hot letters underlined.
  EXPECT_EQ(seen.at(title->x - 1, title->y), colour::white);
  EXPECT_EQ(seen.at(recipe->x - 1, recipe->y), colour::white);
  EXPECT_EQ(seen.at(category->x - 1, category->y), colour::green);
  // The underline runs one row below the text's y. It covers the "C" at x but not the "a" 8 pixels
  // further on, where the background shows.
  EXPECT_EQ(seen.at(category->x, category->y + 1), colour::white);
  EXPECT_EQ(seen.at(category->x + 8, category->y + 1), colour::green);
}

TEST_F(PopupMenu, WithSlotTwoUnsetItTakesTheColoursOfTheMenus) {
  // Black on black counts as an unset slot.
  set_slot(2, colour::black, colour::black);
  const Framebuffer seen = look_at(sort_popup, 100, 50, PopupPlace::at_xy);
  const std::optional<Point> category = find_text(seen, "Category");
  ASSERT_TRUE(category);
  EXPECT_EQ(seen.at(category->x - 1, category->y), colour::magenta);  // slot 1: white on magenta
  EXPECT_EQ(seen.at(category->x, category->y + 1), colour::white);
}

TEST_F(PopupMenu, CentredWithModeTwoAndKeptOnTheScreen) {
  struct Case {
    runtime::ScreenMode mode;
    int x, y;
    PopupPlace place;
    // The text height that goes with the mode, needed to find the text in the picture.
    int height_px;
  };
  const Case cases[] = {
      {runtime::ScreenMode::graphics_640x480, 0, 0, PopupPlace::centred, 16},
      {runtime::ScreenMode::graphics_640x350, 0, 0, PopupPlace::centred, 14},
      {runtime::ScreenMode::graphics_640x480, 630, 450, PopupPlace::at_xy, 16},
      {runtime::ScreenMode::graphics_640x350, 630, 320, PopupPlace::at_xy, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y) +
                 (c.place == PopupPlace::centred ? " centred, " : ", ") +
                 std::to_string(c.height_px) + "-pixel text");
    // The mode comes first, since it repaints the pattern and pictures of different sizes never
    // compare equal.
    use_mode(c.mode);
    const Framebuffer before = screen();
    const Framebuffer seen = look_at(sort_popup, c.x, c.y, c.place);
    EXPECT_EQ(difference(before, screen()), "");
    const runtime::Rect area = changed_area(before, seen);
    if (c.place == PopupPlace::centred) {
      // Halving drops the odd pixel, hence the tolerance of 1: a width of 101 at 269 has its
      // middle at 319, not 320.
      EXPECT_NEAR(area.left + area.width / 2, seen.width() / 2, 1);
      EXPECT_NEAR(area.top + area.height / 2, seen.height() / 2, 1);
    } else {
      // A menu that would run over the right and bottom edges is moved back just far enough to
      // touch them.
      EXPECT_EQ(area.left + area.width, seen.width());
      EXPECT_EQ(area.top + area.height, seen.height());
    }
    for (std::string_view text : {"SORT on", "Recipe", "Category", "Source"}) {
      // Finding each text whole shows that the menu was moved and not cut off.
      EXPECT_TRUE(find_text(seen, text, c.height_px)) << text;
    }
  }
}

}  // namespace
