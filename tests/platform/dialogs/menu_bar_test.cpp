/*
 * Tests the menu bar and its pull-down menus by running them on the dialog tests' machine. Keys
 * are either queued before run_menus or, like clicks, pointer moves and pictures, lined up as
 * steps that happen one at a time while the menu waits. Steps must therefore be lined up before
 * the call, in the order the user would act. Each run is judged by the entry it returns, and often
 * by whether the screen is the same as before.
 */
#include <gtest/gtest.h>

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
namespace colour = runtime::colour;

class MenuBar : public dialog_tests::DialogTest {
 protected:
  // The base class has already laid the tiles and set the menu entries; with the bar drawn over
  // them, a test starts from the screen on which the menus open.
  MenuBar() { platform::draw_menu_bar(machine()); }

  // Where the text is on the open pull-down (below the bar).
  static Point on_menu(const Framebuffer& seen, std::string_view text, int height_px = 16) {
    std::optional<Point> at = find_text(seen, text, height_px);
    EXPECT_TRUE(at.has_value()) << "\"" << text << "\" is not shown";
    // The failure is already recorded; a function that returns a value cannot use ASSERT, so it
    // hands back an empty point.
    if (!at) return {};
    // The y of a found text is its bottom pixel line: with 16-pixel text and y at 35, the top line
    // is 20.
    EXPECT_GE(at->y - height_px + 1, platform::menu_bar_height_px) << text;
    return *at;
  }
};

TEST_F(MenuBar, ShowsTheTitlesWithTheirSpacesOnTheTopRowsAlone) {
  // Lays the tiles again over the bar that the constructor drew, so the copy below shows the
  // screen without any bar.
  use_mode(runtime::ScreenMode::graphics_640x480);
  const Framebuffer tiles = screen();
  platform::draw_menu_bar(machine());

  // The spaces are those of the titles set side by side: " Utilities " ends with one and "   Help
  // " begins with three, which makes four.
  std::optional<Point> titles = find_text(screen(), "File  Data  Utilities    Help");
  ASSERT_TRUE(titles.has_value());
  EXPECT_LT(titles->x, 24);  // from the left, after one space and a small margin
  EXPECT_GE(titles->y - 15, 0);
  EXPECT_LT(titles->y, platform::menu_bar_height_px);
  for (int y = 0; y < screen().height(); ++y) {
    for (int x = 0; x < screen().width(); ++x) {
      if (y < platform::menu_bar_height_px) {
        // Slot 0 holds just these two colours, so a tile showing through the bar would be noticed
        // unless it has one of them.
        ASSERT_TRUE(screen().at(x, y) == colour::blue || screen().at(x, y) == colour::yellow)
            << x << "," << y;
      } else {
        ASSERT_EQ(screen().at(x, y), tiles.at(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(MenuBar, TitleUnderAPixel) {
  std::optional<Point> file = find_text(screen(), "File");
  std::optional<Point> help = find_text(screen(), "Help");
  ASSERT_TRUE(file && help);
  const int char_px = 8;
  struct Case {
    int x;
    int menu;
  };
  // Each border is tested on both of its sides. With the F at x 16, for example, " File " is six
  // cells of 8 pixels and covers x 8 to 55, so 7 is margin and 56 belongs to " Data ".
  const Case cases[] = {
      {file->x - char_px - 1, -1},     // the margin
      {file->x - char_px, 0},          // " File " begins with its space
      {file->x + 5 * char_px - 1, 0},  // and ends with one
      {file->x + 5 * char_px, 1},      // " Data "
      {help->x - 3 * char_px - 1, 2},  // the last space of " Utilities "
      {help->x - 3 * char_px, 3},      // "   Help " keeps its three spaces
      {help->x + 5 * char_px - 1, 3}, {help->x + 5 * char_px, -1}, {639, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::menu_title_at(machine(), c.x), c.menu) << "x " << c.x;
  }
}

TEST_F(MenuBar, KeysChooseEntriesAndTheScreenIsPutBack) {
  struct Case {
    int first_menu;
    std::vector<std::string_view> keys;
    int entry;
  };
  // The expected number is an index into the whole list of menu entries, where titles, separators
  // and the empty strings between menus count too. Read is 1, the separator 7, Quit 8, the title "
  // Data " 10 and Input 11. The menu to start with is counted from 0 along the bar.
  const Case cases[] = {
      {0, {"Enter"}, 1},  // the highlight starts on the first entry
      {0, {"Down", "Enter"}, 2},
      {0, {"Down", "Down", "Down", "Down", "Down", "Down", "Enter"}, 8},  // over the separator
      {0, {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"}, 1},  // round
      {0, {"Up", "Enter"}, 8},
      {0, {"Up", "Up", "Enter"}, 6},
      {0, {"Right", "Enter"}, 11},
      {0, {"Right", "Down", "Enter"}, 12},
      {0, {"Down", "Right", "Enter"}, 11},  // a new menu starts on its first entry
      {0, {"Left", "Enter"}, 26},
      {0, {"Left", "Up", "Enter"}, 30},
      {0, {"Right", "Right", "Right", "Right", "Enter"}, 1},
      {0, {"Left", "Right", "Enter"}, 1},
      {2, {"Enter"}, 17},
      {3, {"Down", "Down", "Down", "Enter"}, 30},
      {0, {"Esc"}, -1},
      {0, {"Right", "Down", "Esc"}, -1},
      {0, {"W"}, 2},
      {0, {"w"}, 2},
      {0, {"Alt+W"}, 2},
      {0, {"Alt+Q"}, 8},
      {0, {"z"}, 5},
      {0, {"Right", "m"}, 12},
      {0, {"Right", "Right", "Alt+K"}, 20},
      {3, {"x"}, 30},
      {0, {"I", "G", "Esc"}, -1},  // letters of other menus or of none choose nothing
      {0, {"F1", "Home", "Enter"}, 1},
  };
  const Framebuffer before = screen();
  for (const Case& c : cases) {
    std::string keys;
    for (std::string_view name : c.keys) keys += std::string(name) + " ";
    SCOPED_TRACE("menu " + std::to_string(c.first_menu) + ", keys " + keys);
    for (std::string_view name : c.keys) machine().input.keys.push_back(dialog_tests::key(name));
    EXPECT_EQ(platform::run_menus(machine(), c.first_menu), c.entry);
    // Keys that choose nothing must be taken as well, or they would reach the program after the
    // menu has closed.
    EXPECT_TRUE(machine().input.keys.empty());
    EXPECT_EQ(difference(before, screen()), "");
  }
}

TEST_F(MenuBar, OpenMenuShowsItsEntriesUnderItsTitleWithTheHighlightOnOne) {
  Framebuffer first, after_down;
  then_look(first);
  then_keys({"Down"});
  then_look(after_down);
  then_keys({"Esc"});
  EXPECT_EQ(platform::run_menus(machine(), 0), -1);

  for (std::string_view entry :
       {"<R>ead", "<W>rite", "<V>iew", "<P>rint", "si<Z>e", "<C>lear", "<Q>uit"}) {
    on_menu(first, entry);
  }
  // The separator's mark must not appear as text.
  EXPECT_FALSE(find_text(first, "~").has_value());
  const Point read = on_menu(first, "<R>ead");
  const Point write = on_menu(first, "<W>rite");
  const Point file = find_text(first, "File").value_or(Point{});
  EXPECT_GE(read.x, file.x - 8);  // below its title
  EXPECT_LT(read.x, file.x + 40);
  EXPECT_EQ(read.x, write.x);

  // Slot 1: white on magenta, the highlight in swapped colours; the bar's title swapped too.
  EXPECT_EQ(first.at(read.x, read.y), colour::white);
  // The point found is the bottom left pixel of the text's first cell, which shows the background;
  // a highlighted entry therefore gives white there and the others magenta.
  EXPECT_EQ(first.at(write.x, write.y), colour::magenta);
  EXPECT_EQ(first.at(file.x, file.y), colour::yellow);
  EXPECT_EQ(first.at(find_text(first, "Data")->x, find_text(first, "Data")->y), colour::blue);
  // The hot letter's line, under its own cell only.
  EXPECT_EQ(first.at(write.x + 8, write.y + 1), colour::white);
  // One cell is 8 pixels wide, so x + 8 is the letter after the "<", and x itself is the bracket,
  // which has no line.
  EXPECT_EQ(first.at(write.x, write.y + 1), colour::magenta);
  EXPECT_EQ(first.at(read.x + 8, read.y + 1), colour::magenta);

  // Down moved the highlight, so the two entries have changed colours.
  EXPECT_EQ(after_down.at(read.x, read.y), colour::magenta);
  EXPECT_EQ(after_down.at(write.x, write.y), colour::white);
}

TEST_F(MenuBar, AClickOnAnEntryChoosesIt) {
  then_click_on("<W>rite");
  EXPECT_EQ(platform::run_menus(machine(), 0), 2);
  EXPECT_TRUE(machine().input.presses.empty());
  // A button still seen as pressed could be taken by the program for a click on whatever lies
  // under the menu.
  EXPECT_EQ(machine().read_mouse().buttons, 0);  // the click is used up

  then_click_on("<K>opy File");
  EXPECT_EQ(platform::run_menus(machine(), 2), 20);
}

TEST_F(MenuBar, AClickOnAnotherTitleOpensItsMenu) {
  const Framebuffer before = screen();
  Framebuffer seen;
  then_click_on("Help");
  then_look(seen);
  then_keys({"Enter"});
  // Entry 26 is About, the first in the Help menu: the click opened the menu and Enter took its
  // highlighted entry.
  EXPECT_EQ(platform::run_menus(machine(), 0), 26);
  on_menu(seen, "<A>bout");
  EXPECT_FALSE(find_text(seen, "<R>ead").has_value());  // the File menu has closed
  EXPECT_EQ(difference(before, screen()), "");
}

TEST_F(MenuBar, ClicksThatChooseNothingLeaveTheMenuOpen) {
  const Framebuffer before = screen();
  // The entries are looked up inside the step because they are on the screen only while the menu
  // is open.
  then([this](platform::InputState& input) {  // on the separator
    const Point clear = on_menu(screen(), "<C>lear");
    const Point quit = on_menu(screen(), "<Q>uit");
    // Halfway between the bottom of one text and the top of the next: with the bottoms at 140 and
    // 168, the second text starts at 153 and the click goes to 146.
    input.press(clear.x + 4, (clear.y + quit.y - 15) / 2, 1);
    input.release(1);
  });
  then([this](platform::InputState& input) {  // the right button on an entry
    const Point read = on_menu(screen(), "<R>ead");
    input.press(read.x + 4, read.y - 4, 2);
    input.release(2);
  });
  then_keys({"Esc"});
  EXPECT_EQ(platform::run_menus(machine(), 0), -1);
  // A menu closed by one of the clicks would also have returned -1, but with steps left over; none
  // left means that it stayed open until Esc.
  EXPECT_FALSE(steps_left());
  EXPECT_EQ(difference(before, screen()), "");
}

TEST_F(MenuBar, AClickOffTheMenusClosesThemAndIsUsedUp) {
  const Framebuffer before = screen();
  then_click(600, 400);
  EXPECT_EQ(platform::run_menus(machine(), 1), -1);
  EXPECT_EQ(difference(before, screen()), "");
  EXPECT_EQ(machine().read_mouse().buttons, 0);

  then_click_on("Data");  // the open menu's own title
  EXPECT_EQ(platform::run_menus(machine(), 1), -1);
  EXPECT_EQ(difference(before, screen()), "");
}

// The menus opened by a press on a title that is still held, as the event step opens them.
class MenuBarDrag : public MenuBar {
 protected:
  int press_and_run(int menu, std::string_view title) {
    const Point at = find_text(screen(), title).value_or(Point{});
    // Pressed and not released: with the press itself forgotten, the menu finds the button held
    // down, as in a drag.
    machine().input.press(at.x + 4, at.y - 4, 1);
    machine().forget_presses();  // taken by the event step
    return platform::run_menus(machine(), menu);
  }
  void then_point_at(std::string_view text) {
    // The step runs later, when the text behind the view may be gone, so it keeps its own copy.
    std::string wanted(text);
    then([this, wanted](platform::InputState& input) {
      const Point at = on_menu(screen(), wanted);
      // Moves the pointer alone and leaves the button as it is, so the drag goes on.
      input.mouse_x = at.x + 4;
      input.mouse_y = at.y - 4;
    });
  }
  void then_release() {
    then([](platform::InputState& input) { input.release(1); });
  }
};

TEST_F(MenuBarDrag, LettingGoOnAnEntryChoosesIt) {
  const Framebuffer before = screen();
  Framebuffer seen;
  then_point_at("<P>rint");
  // Looks between the move and the release, the only time when the highlight under the pointer can
  // be seen.
  then_look(seen);
  then_release();
  EXPECT_EQ(press_and_run(0, "File"), 4);
  EXPECT_EQ(difference(before, screen()), "");
  EXPECT_EQ(machine().read_mouse().buttons, 0);
  // The entry under the pointer is highlighted, the first one no more.
  const Point print = on_menu(seen, "<P>rint");
  EXPECT_EQ(seen.at(print.x, print.y), colour::white);
  EXPECT_EQ(seen.at(on_menu(seen, "<R>ead").x, on_menu(seen, "<R>ead").y), colour::magenta);
}

TEST_F(MenuBarDrag, DraggedOntoAnotherTitleItsMenuOpens) {
  then([this](platform::InputState& input) {
    const Point help = find_text(screen(), "Help").value_or(Point{});
    input.mouse_x = help.x + 4;
    input.mouse_y = help.y - 4;
  });
  then_point_at("D<O>S");
  then_release();
  // Entry 27 exists only in the Help menu, so dragging over its title must have opened it in place
  // of File.
  EXPECT_EQ(press_and_run(0, "File"), 27);
}

TEST_F(MenuBarDrag, LetGoOnTheTitleTheMenuStaysOpenAndElsewhereItCloses) {
  // The pointer has not left the title, so press and release amount to a plain click that opens
  // the menu; the keys then work it as usual.
  then_release();
  then_keys({"Down", "Enter"});
  EXPECT_EQ(press_and_run(1, "Data"), 12);

  const Framebuffer before = screen();
  then([](platform::InputState& input) {
    input.mouse_x = 600;
    input.mouse_y = 400;
  });
  then_release();
  EXPECT_EQ(press_and_run(1, "Data"), -1);
  // Moving off the menus must not close them by itself: the release was still taken, and only that
  // closed the menu.
  EXPECT_FALSE(steps_left());
  EXPECT_EQ(difference(before, screen()), "");
}

TEST_F(MenuBar, InTheSmallerModeTheTextIsFourteenPixelsHigh) {
  use_mode(runtime::ScreenMode::graphics_640x350);
  // Setting the mode has painted tiles over the whole screen, so the bar has to be drawn again.
  platform::draw_menu_bar(machine());
  std::optional<Point> titles = find_text(screen(), "File  Data  Utilities    Help", 14);
  ASSERT_TRUE(titles.has_value());
  EXPECT_LT(titles->y, platform::menu_bar_height_px);

  const Framebuffer before = screen();
  Framebuffer seen;
  then_look(seen);
  then_keys({"Up", "Enter"});
  // Up from the first entry goes round to the last, eXit.
  EXPECT_EQ(platform::run_menus(machine(), 3), 30);
  on_menu(seen, "e<X>it", 14);
  on_menu(seen, "D<O>S", 14);
  EXPECT_EQ(difference(before, screen()), "");
}

TEST_F(MenuBar, TheTextScreenHasNoMenus) {
  use_mode(runtime::ScreenMode::text_80x25);
  const Framebuffer before = screen();
  // Should a menu open after all, Enter would choose entry 1 at once, and the test would fail on
  // the result without waiting for input.
  press_keys({"Enter"});
  platform::draw_menu_bar(machine());
  EXPECT_EQ(platform::run_menus(machine(), 0), -1);
  EXPECT_EQ(difference(before, screen()), "");
}

}  // namespace
