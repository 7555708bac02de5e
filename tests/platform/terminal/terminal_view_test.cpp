// The terminal drawn on the screen: cells over the graphics picture, which shows wherever the
// program has written nothing, and the text screen's own cells in mode 3.

#include "platform/terminal/terminal_view.h"

#include <gtest/gtest.h>

#include "tests/support/screen_text.h"

namespace {

using platform::Framebuffer;
using platform::terminal::CellRect;
using platform::terminal::TerminalClient;
using platform::terminal::TerminalState;
using platform::terminal::TerminalView;

// It differs from the black background of a plain terminal cell, so picture_at can tell a covered
// cell from a free one even when the cell is blank.
constexpr int picture_colour = 3;

// The client a session is: damage drawn at once.
class DrawingClient : public TerminalClient {
 public:
  void send_to_program(std::string_view) override {}
  void bell() override {}
  void damaged(CellRect cells) override {
    // The state is made before the view, so damage reported before the constructor's body has set
    // the pointer is dropped.
    if (view != nullptr) view->draw(cells);
  }
  TerminalView* view = nullptr;
};

// The order of the members matters: they are initialised as declared, the state is made with the
// client, and the view is made with the screen and the state. Destruction runs the other way, so
// the view goes first.
struct Shown {
  Framebuffer screen;
  DrawingClient client;
  std::unique_ptr<TerminalState> state;
  TerminalView view;

  explicit Shown(runtime::ScreenMode mode)
      : screen(screen_in(mode)),
        state(platform::terminal::make_terminal_state(platform::terminal::terminal_rows_of(mode),
                                                      80, client)),
        view(screen, *state) {
    // The client now points into this very object, so a Shown has to stay where it was made.
    client.view = &view;
  }
  // Static, because it runs in the initialiser list before any member exists.
  static Framebuffer screen_in(runtime::ScreenMode mode) {
    Framebuffer screen;
    screen.set_mode(mode);
    // A clip like output window 0's: the terminal covers the menu bar's rows as well.
    if (mode != runtime::ScreenMode::text_80x25) {
      // The fill comes before the clip is set: the clip starts at y 20, and the picture must also
      // cover the rows above it, which the tests look at.
      screen.fill_rect(0, 0, 639, screen.height() - 1, picture_colour, runtime::DrawMode::replace);
      screen.set_clip({0, 20, 640, screen.height() - 20});
    }
    return screen;
  }
  // A cell is 8 pixels wide and 16 high, so column 9, row 4 is x 72 to 79, y 64 to 79. One pixel
  // of another colour is enough to say the picture is covered.
  bool picture_at(int column, int row) const {
    for (int y = row * 16; y < row * 16 + 16; ++y) {
      for (int x = column * 8; x < column * 8 + 8; ++x) {
        if (screen.at(x, y) != picture_colour) return false;
      }
    }
    return true;
  }
};

TEST(TerminalView, ThePictureStaysWhereTheProgramHasWrittenNothing) {
  Shown shown(runtime::ScreenMode::graphics_640x480);
  EXPECT_EQ(shown.state->rows(), 30);
  // The last move counts from 1, so "30;75" is row 29, column 74 here, and "last" fits in columns
  // 74 to 77 without wrapping or scrolling.
  shown.state->take_output("\x1b[2JHello world\r\n\r\n\x1b[30;75Hlast");
  EXPECT_EQ(testing_support::read_text(shown.screen, 0, 15, 11), "Hello world");
  EXPECT_FALSE(shown.picture_at(5, 0)) << "the blank between the words belongs to the line";
  EXPECT_TRUE(shown.picture_at(11, 0));
  EXPECT_TRUE(shown.picture_at(0, 1)) << "a cleared screen does not cover the picture";
  // The y given is the bottom pixel line of the row: 29 * 16 + 15 = 479, as 15 is for row 0.
  EXPECT_EQ(testing_support::read_text(shown.screen, 74 * 8, 479, 4), "last");
  EXPECT_EQ(shown.screen.clip().top, 20) << "the program's clip comes back";
}

TEST(TerminalView, WrittenCellsStayTheProgramsWhenItErasesThem) {
  Shown shown(runtime::ScreenMode::graphics_640x480);
  shown.state->take_output("abc");
  // The carriage return goes back to column 0 before the erase to the end of the line, so all
  // three letters are erased. They must read as blanks and not turn back into picture.
  shown.state->take_output("\r\x1b[K");
  EXPECT_FALSE(shown.picture_at(0, 0));
  EXPECT_EQ(testing_support::read_text(shown.screen, 0, 15, 3), "   ");
}

TEST(TerminalView, TheCursorIsShownAndTakenAwayWhenItMoves) {
  Shown shown(runtime::ScreenMode::graphics_640x480);
  shown.view.place_cursor();
  EXPECT_FALSE(shown.picture_at(0, 0)) << "the cursor stands in the first cell";
  shown.state->take_output("\x1b[5;10H");
  // The second call has to restore the old cell as well as draw the new one: nothing was written
  // in either, so the picture returns at column 0, row 0 and is covered at column 9, row 4.
  shown.view.place_cursor();
  EXPECT_TRUE(shown.picture_at(0, 0));
  EXPECT_FALSE(shown.picture_at(9, 4));
}

TEST(TerminalView, TheTextScreenTakesTheCellsAndTheirAttributes) {
  Shown shown(runtime::ScreenMode::text_80x25);
  EXPECT_EQ(shown.state->rows(), 25);
  shown.state->take_output("\x1b[25;1H\x1b[1;37;44mcaf\xc3\xa9");
  EXPECT_EQ(shown.screen.cell_character(24, 3), 0x82);
  // The background is the high half and the foreground the low half: blue is 1, and white 7 with
  // bold's 8 is 15, which makes 0x1F.
  EXPECT_EQ(shown.screen.cell_attribute(24, 0), 0x1F);
}

// 350 / 16 leaves a remainder: 21 whole rows take 336 pixel lines, and the last 14 hold no row.
TEST(TerminalView, The640x350ScreenHasRoomFor21Rows) {
  EXPECT_EQ(platform::terminal::terminal_rows_of(runtime::ScreenMode::graphics_640x350), 21);
}

}  // namespace
