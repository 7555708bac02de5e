// The View command as its user meets it on the demo collection: the "VIEW as ..." question, the
// records listed in the viewer, and the record cards stepped through with buttons and keys.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/dialogs/scroll_bar.h"
#include "platform/windows/window_layout.h"
#include "store/record_store.h"
#include "tests/support/demo_collection.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::after_about;
using testing_support::area_shows;
using testing_support::demo_file;
using testing_support::find_text;
using testing_support::Point;
using testing_support::read_centred;
using testing_support::read_text;
using testing_support::row_shows;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// Screen y of an output-window y.
int screen_y(int window_y) {
  // The output window starts 20 pixels down the screen, so window y 130 is screen y 150.
  // Coordinates given to clicks and to the text readers are screen ones and need this shift.
  return window_y + 20;
}

// The record card's title number and its four values, as the screen shows them.
struct Card {
  // Read with its sign, as "#5" or "#40".
  std::string number;
  std::string recipe;
  // Three characters as they stand on the screen, blanks after the number included: page 34 is "34
  // ", so an expected value must carry the blank.
  std::string page;
};

// The number stands before the panel's right part, which reads as no character.
std::string card_number(const platform::Framebuffer& screen) {
  // Three cells hold the sign and two digits, enough for the demo's "#40"; a number of three
  // digits would be cut short.
  std::string number = read_text(screen, 168, screen_y(96), 3);
  while (!number.empty() && (number.back() == '?' || number.back() == ' ')) number.pop_back();
  // A one-digit number leaves its third cell to the panel: "#5?" and "#5 " both become "#5". If
  // nothing but such characters was read, the result is empty.
  return number;
}

// The places are fixed, so this means something only for a shot taken while a card is up. The
// recipe is cut at 24 characters although its field has 28; compare it with text cut the same way.
Card card_on(const platform::Framebuffer& screen) {
  return {card_number(screen), read_text(screen, 248, screen_y(130), 24),
          read_text(screen, 248, screen_y(190), 3)};
}

// The right and bottom edges are outside the area, and nothing is clipped here: the caller must
// give an area that lies on the screen.
int count_colour(const platform::Framebuffer& screen, runtime::Rect area, int colour) {
  int count = 0;
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) count += screen.at(x, y) == colour;
  }
  return count;
}

// Laid over the columns of a record line: "Recipe" starts at 11, the middle of the 28-wide first
// field, "Category" at 33, "Source" at 50 and "Pg #" at 72. The tests take off the 11 leading
// blanks with substr(11).
const std::string info_line = std::string(11, ' ') + "Recipe" + std::string(16, ' ') + "Category" +
                              std::string(9, ' ') + "Source" + std::string(16, ' ') + "Pg #";

// The index window as View opens it: over the whole work area, with every window element.
platform::windows::WindowLayout index_window() {
  // The places come from the platform's own layout function, so the expectations follow a change
  // of layout. The rectangle starts below the menu bar and ends at the bottom of the screen, 20 +
  // 460 = 480.
  const runtime::WindowElements elements{true, true, true, true, true, true, true, true};
  return platform::windows::lay_out_window({0, 20, 640, 460}, elements, 16);
}

// Searches the title's own area, so the same text elsewhere on the screen does not count.
bool title_shows(const platform::Framebuffer& screen, std::string_view text) {
  return area_shows(screen, index_window().title_text, text);
}

bool information_line_shows(const platform::Framebuffer& screen, std::string_view text) {
  return area_shows(screen, index_window().information_line, text);
}

using ViewTest = testing_support::DemoCollectionTest;

// Cancel must end View altogether; Esc at the same question goes on to the starting number, as a
// later test checks.
TEST_F(ViewTest, TheQuestionOffersIndexFileAndCancel) {
  RunResult run = run_kelmar(after_about("key Alt+V\nshot question\nkey c\nshot after\n"));
  const platform::Framebuffer& question = run.shots.at("question");
  const std::optional<Point> message = find_text(question, "VIEW as ...");
  // The rest of the test reads this position, so it stops here if the message was not found.
  ASSERT_TRUE(message);
  // The buttons stand in one row below the message (the menu bar has a "File" of its own).
  const std::optional<Point> index_button = find_text(question, "Index");
  ASSERT_TRUE(index_button);
  EXPECT_GT(index_button->y, message->y);
  EXPECT_TRUE(row_shows(question, index_button->y, "File"));
  EXPECT_TRUE(row_shows(question, index_button->y, "Cancel"));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "VIEW as ..."));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "Enter starting file #"));
}

TEST_F(ViewTest, IndexListsTheRecordsUnderTheirTitleAndInformationLine) {
  // After the viewer is closed, Alt+Z shows the count of records held, which checks from outside
  // View that listing them changed nothing.
  RunResult run =
      run_kelmar(after_about("key Alt+V\nkey i\nshot index\nkey Esc\nwait 2\nshot after\n"
                             "key Alt+Z\nshot size\nkey Enter\n"));
  const platform::Framebuffer& index = run.shots.at("index");
  // No file was chosen in the file selector since start-up: the name part is empty.
  EXPECT_TRUE(title_shows(index, " (40 files)    "));
  EXPECT_TRUE(information_line_shows(index, info_line.substr(11)));
  // The 16-pixel cells stand 14 pixels apart: a line reads back whole where the line above it
  // has no descenders reaching into its cells, as the first and the third do.
  EXPECT_TRUE(screen_shows(index, std::string(store::record_line(0))));
  EXPECT_TRUE(screen_shows(index, std::string(store::record_line(2))));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), " (40 files)    "));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 40 ")) << "View changes nothing";
  EXPECT_FALSE(store::records.modified);
}

TEST_F(ViewTest, TheIndexTitleNamesTheFileLastRead) {
  // Written before the run, for the program to read by name. The title's count of 3 then shows
  // that none of the forty records of the start remain after Alt+C and y.
  directory.write("other.idx", testing_support::numbered_index(3));
  RunResult run = run_kelmar(after_about(
      "key Alt+C\nkey y\nkey Alt+R\ntype other.idx\nkey Enter\nkey Alt+V\nkey i\nshot index\n"
      "key Esc\n"));
  EXPECT_TRUE(title_shows(run.shots.at("index"), "other.idx (3 files)    "));
}

TEST_F(ViewTest, TheRightButtonClosesTheIndexAndTheProgramGoesOn) {
  // The click falls inside the viewer's window. It must close the viewer and go no further: the
  // main screen must not answer it with its quit question, and Alt+Z must still work afterwards.
  RunResult run =
      run_kelmar(after_about("key Alt+V\nkey i\nshot index\nrclick 300 300\nwait 2\n"
                             "shot after\nkey Alt+Z\nshot size\nkey Enter\n"));
  EXPECT_TRUE(title_shows(run.shots.at("index"), " (40 files)    "));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), " (40 files)    "));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "Quit anyways?"));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 40 "));
  EXPECT_EQ(store::records.record_count, 40);
}

TEST_F(ViewTest, FileModeAsksForTheStartingNumberWithOnePreset) {
  RunResult run =
      run_kelmar(after_about("key Alt+V\nkey f\nshot prompt\nkey Enter\nshot card\n"
                             "key c\n"));
  const platform::Framebuffer& prompt = run.shots.at("prompt");
  // The last argument is the length of the text expected: 18 characters here, 16 for the range
  // below, and 15 when the range ends in one digit.
  EXPECT_EQ(read_centred(prompt, screen_y(130), 18), "Kelmar v3.3 - VIEW");
  EXPECT_EQ(read_centred(prompt, screen_y(150), 16), "[between 1 & 40]");
  EXPECT_TRUE(row_shows(prompt, screen_y(190), "Enter starting file #1")) << "the editor's row";
  // Enter alone accepts the preset 1, so the first record's card comes up.
  const Card card = card_on(run.shots.at("card"));
  EXPECT_EQ(card.number, "#1");
  EXPECT_EQ(card.recipe, "Apple and walnut crumble");
  EXPECT_EQ(card.page, "34 ");
}

TEST_F(ViewTest, TheCardShowsTheRecordItsButtonsAndTheirLetters) {
  // Backspace removes the preset 1 before the 5 is typed. Cards count from 1 and the store from 0,
  // so card 5 shows record_line(4).
  RunResult run =
      run_kelmar(after_about("key Alt+V\nkey f\nkey Backspace\ntype 5\nkey Enter\nshot card\n"
                             "key c\n"));
  const platform::Framebuffer& card = run.shots.at("card");
  EXPECT_EQ(read_centred(card, screen_y(110), 4), "VIEW") << "the card's title";
  EXPECT_EQ(card_on(card).number, "#5");
  // The fields of a record line are parted by one column each: the recipe fills columns 0 to 27,
  // the category 29 to 44 and the source 46 to 70. The three checks cut the line at 0, 29 and 46
  // accordingly.
  EXPECT_EQ(read_text(card, 248, screen_y(130), 28),
            std::string(store::record_line(4).substr(0, 28)));
  EXPECT_EQ(read_text(card, 248, screen_y(150), 16),
            std::string(store::record_line(4).substr(29, 16)));
  EXPECT_EQ(read_text(card, 248, screen_y(170), 25),
            std::string(store::record_line(4).substr(46, 25)));
  EXPECT_EQ(card_on(card).page, "9  ") << "the page without its leading blanks";
  // The labels; their first letters are underlined, so they no longer read as plain letters.
  EXPECT_EQ(read_text(card, 202, screen_y(214), 3), "ext");
  // Each label is read from its second letter, 8 pixels after the first: 288 + 8 = 296 here, 194 +
  // 8 = 202 for Next and 406 + 8 = 414 for Cancel.
  EXPECT_EQ(read_text(card, 296, screen_y(214), 7), "revious");
  EXPECT_EQ(read_text(card, 414, screen_y(214), 5), "ancel");
  EXPECT_EQ(read_text(card, 194, screen_y(214), 1), "?");
  // The underline turns the panel's light grey under the letter over to dark grey.
  for (int x : {194, 288, 406}) {
    // The area is 8 pixels wide and covers screen rows 231 to 234, 32 pixels in all; more than
    // four of them must be dark grey.
    EXPECT_GT(count_colour(card, {x, screen_y(214) - 3, 8, 4}, runtime::colour::dark_grey), 4)
        << "x " << x;
  }
}

struct StepCase {
  const char* name;
  std::string start;  // typed after the preset "1" is removed
  // Script lines, each ended by its newline, because more of the script is joined on directly.
  std::string steps;
  std::string number;  // the card shown at the end
};

TEST_F(ViewTest, NextAndPreviousStepWithinTheRecordsWithoutABell) {
  // Screen y 228, inside the row of buttons. With it, x 210 hits Next, x 320 hits Previous and x
  // 265 falls in the gap between them; 30 pixels lower is off the buttons.
  const int button_y = screen_y(208);
  const std::string next = "click 210 " + std::to_string(button_y) + "\n";
  const std::string previous = "click 320 " + std::to_string(button_y) + "\n";
  // The waits matter: two keys typed at once step only one card, 3 to 4, since the second arrives
  // while the buttons are let go, whereas two clicks at once step two, 3 to 5. A case that needs
  // two key steps therefore puts "wait 10" between them. At either end the card stays where it is.
  const StepCase cases[] = {
      {"N", "3", "key n\n", "#4"},
      {"capital N", "3", "key N\n", "#4"},
      {"P and p", "3", "key P\nwait 10\nkey p\n", "#1"},
      {"the Next button", "3", next, "#4"},
      {"the Previous button", "3", previous, "#2"},
      {"a second click as the first is let go", "3", next + next, "#5"},
      {"Next on the last record", "40", "key n\n", "#40"},
      {"Previous on the first", "1", "key p\nwait 10\nkey p\n", "#1"},
      {"a click between the buttons", "3", "click 265 " + std::to_string(button_y) + "\n", "#3"},
      {"a click beside the buttons", "3", "click 210 " + std::to_string(button_y + 30) + "\n",
       "#3"},
      {"a key typed while the buttons are let go is dropped", "3", "key n\nkey n\n", "#4"},
      {"other keys", "3", "key x\nkey Enter\nkey Right\nkey Alt+N\n", "#3"},
  };
  for (const StepCase& c : cases) {
    // A fresh run for each case, so no case starts from the card another one left. The wait before
    // the shot lets the last step finish, and keeps the closing c from being dropped.
    RunResult run =
        run_kelmar(after_about("key Alt+V\nkey f\nkey Backspace\ntype " + c.start +
                               "\nkey Enter\n" + c.steps + "wait 10\nshot card\nkey c\n"));
    EXPECT_EQ(card_on(run.shots.at("card")).number, c.number) << c.name;
    EXPECT_EQ(run.bells(), 0) << c.name;
  }
}

// Ctrl+Insert on a card, as another program pastes it: the record as one line of UTF-8, its
// fields without the blanks that fill them, between tabs; the card stays, and no bell rings.
TEST_F(ViewTest, CtrlInsertCopiesTheCardsRecordAsOneLineOfUtf8) {
  // The second name is split before its last "e" because a hexadecimal escape takes in every hex
  // digit that follows: "\x82e" would be read as one escape.
  directory.write("kelmar.idx",
                  testing_support::index_bytes(
                      {testing_support::record_line("Apple pie", "Dessert", "Our Book", "12"),
                       testing_support::record_line(" Cr\x8Ame br\x96l\x82"
                                                    "e",
                                                    "Dessert", "Tante Marie", "  7")}));
  RunResult run =
      run_kelmar(after_about("key Alt+V\nkey f\nkey Backspace\ntype 2\nkey Enter\nkey Ctrl+Ins\n"
                             "shot card\nkey c\n"));
  // Byte 8A comes out as C3 A8, 96 as C3 BB and 82 as C3 A9. The blank that begins the recipe is
  // part of its text and stays, while those before the page number are dropped: "  7" gives "7".
  EXPECT_EQ(run.clipboard,
            " Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
            "e\tDessert\tTante Marie\t7");
  EXPECT_EQ(card_on(run.shots.at("card")).number, "#2");
  EXPECT_EQ(run.bells(), 0);
}

// In the viewer, every line of its text; the main screen keeps the key as it was: a bell.
TEST_F(ViewTest, CtrlInsertCopiesEveryLineOfTheIndexView) {
  // PgDn first moves the view off the first line, so a copy that began at the line on top would
  // fail.
  RunResult run = run_kelmar(after_about("key Alt+V\nkey i\nkey PgDn\nkey Ctrl+Ins\nkey Esc\n"));
  std::string expected;
  for (std::int32_t slot = 0; slot < store::records.record_count; ++slot) {
    // Whole lines, with the blanks that fill their fields and a newline after each, unlike the
    // tabbed line copied from a card. The store can still be read here, after the run has ended.
    expected += std::string(store::record_line(slot)) + "\n";
  }
  // Keeps the comparison from passing on nothing: with an empty store both texts would be empty.
  EXPECT_EQ(store::records.record_count, 40);
  EXPECT_EQ(run.clipboard, expected);

  // A new run starts with an empty clipboard, so the text copied above cannot be mistaken for a
  // copy made here.
  run = run_kelmar(after_about("key Ctrl+Ins\n"));
  EXPECT_EQ(run.clipboard, "");
  EXPECT_EQ(run.bells(), 1);
}

TEST_F(ViewTest, CancelTheCKeyAndTheRightButtonEndView) {
  const std::string cancel_button = "click 430 " + std::to_string(screen_y(208)) + "\n";
  for (const std::string& end : {std::string("key c\n"), std::string("key C\n"), cancel_button,
                                 std::string("rclick 600 400\n")}) {
    // Each way of ending gets its own run from the first card, and none may bring up the quit
    // question or lose a record.
    RunResult run = run_kelmar(after_about("key Alt+V\nkey f\nkey Enter\n" + end + "shot after\n"));
    const platform::Framebuffer& after = run.shots.at("after");
    EXPECT_FALSE(screen_shows(after, "Previous")) << end;
    EXPECT_FALSE(screen_shows(after, "Quit anyways?")) << end;
    EXPECT_EQ(store::records.record_count, 40) << end;
  }
}

TEST_F(ViewTest, EscInTheQuestionLeadsToTheStartingNumber) {
  // Esc here has the effect of choosing File. Enter then takes the preset 1, and c closes the card
  // so that the run can end.
  RunResult run = run_kelmar(after_about("key Alt+V\nkey Esc\nshot prompt\nkey Enter\nkey c\n"));
  EXPECT_TRUE(row_shows(run.shots.at("prompt"), screen_y(190), "Enter starting file #1"));
}

TEST_F(ViewTest, AStartingNumberOutOfRangeEndsView) {
  struct Case {
    const char* name;
    std::string typed;
    // Whether the refusal opens a box, which then needs an Enter of its own to close.
    bool alert;
  };
  // 0 and 41 lie just outside the range of 1 to 40. An empty field also ends View with one bell,
  // but without the box.
  const Case cases[] = {
      {"0", "key Backspace\ntype 0\n", true},
      {"n + 1", "key Backspace\ntype 41\n", true},
      {"empty", "key Esc\n", false},
  };
  for (const Case& c : cases) {
    // Sent only where a box is open; otherwise this Enter would go to whatever is on the screen
    // after View has ended.
    const std::string close_alert = c.alert ? "key Enter\n" : "";
    RunResult run =
        run_kelmar(after_about("key Alt+V\nkey f\n" + c.typed + "key Enter\nshot refusal\n" +
                               close_alert + "wait 2\nshot after\n"));
    EXPECT_EQ(screen_shows(run.shots.at("refusal"), "Out of range ..."), c.alert) << c.name;
    EXPECT_EQ(run.bells(), 1) << c.name;
    EXPECT_FALSE(screen_shows(run.shots.at("after"), "Previous")) << c.name << ": no card";
  }
}

TEST_F(ViewTest, WithNineRecordsTheStartingNumberHasOneDigit) {
  directory.write("kelmar.idx", testing_support::numbered_index(9));
  // The preset is left in place on purpose. The field has room for one digit, so the 5 is refused
  // with a bell and Enter accepts the 1 still standing there.
  RunResult run =
      run_kelmar(after_about("key Alt+V\nkey f\ntype 5\nshot prompt\nkey Enter\n"
                             "shot card\nkey c\n"));
  EXPECT_EQ(run.bells(), 1) << "the field is full with its preset 1";
  EXPECT_EQ(read_centred(run.shots.at("prompt"), screen_y(150), 15), "[between 1 & 9]");
  EXPECT_EQ(card_on(run.shots.at("card")).number, "#1");
}

// The whole tour on the demo folder: the list and every way of moving in it, the cards, and
// Help, after which the records are those there were.
TEST_F(ViewTest, ATourOfTheDemoCollection) {
  const runtime::WindowElements elements{true, true, true, true, true, true, true, true};
  const platform::windows::WindowLayout layout =
      platform::windows::lay_out_window({0, 20, 640, 460}, elements, 16);
  // Ends its line, so a script command placed before it is complete: "click " + at({5, 6}) is
  // "click 5 6" and a newline.
  const auto at = [](Point point) {
    return std::to_string(point.x) + " " + std::to_string(point.y) + "\n";
  };
  const auto centre = [](runtime::Rect rect) {
    return Point{rect.left + rect.width / 2, rect.top + rect.height / 2};
  };
  // The demo's 40 lines in a frame of 32 rows: a slider 775 thousandths long.
  const runtime::Rect thumb = platform::dialog::slider_thumb_of(layout.vertical, 0, 775);
  // One run from start to end, so each shot depends on the steps before it: the column reached
  // with Right and the line reached with the slider must outlast minimising, restoring and full
  // size. The drag goes straight down from the slider's middle to 479, the last row of the screen.
  const std::string script =
      "key Alt+V\nkey i\nwait 2\nshot index\nkey PgDn\nwait 2\nshot page\nkey End\nwait 2\n"
      "shot end\nkey Home\nwait 2\nshot home\nkey Right\nwait 2\nshot right\n"
      "press " +
      at(centre(thumb)) + "move " + std::to_string(centre(thumb).x) +
      " 479\nrelease\n"
      "wait 2\nshot slider\nclick " +
      at(centre(layout.minimise_box)) +
      "wait 2\nshot small\n"
      "click 40 425\nwait 2\nshot restored\nclick " +
      at(centre(layout.full_box)) +
      "wait 2\nshot full\nkey Esc\nwait 2\nshot closed\n"
      "key Alt+V\nkey f\nkey Backspace\ntype 12\nkey Enter\nwait 2\nshot card\nkey n\nwait 10\n"
      "shot next\nkey p\nwait 10\nshot previous\nkey c\nwait 10\nshot cancelled\n"
      "key Alt+H\nwait 2\nshot help\nkey Esc\nkey Alt+Z\nwait 2\nshot size\nkey Enter\n";
  RunResult run = run_kelmar(after_about(script));

  // Where the first line of text is read, used for every shot of the list; the restored and the
  // full window must therefore have their work area in the same place.
  const Point first{layout.work_area.left + 4, layout.work_area.top + 16};
  const auto top_row = [&](const char* shot, int count = 28) {
    return read_text(run.shots.at(shot), first.x, first.y, count);
  };
  // Takes 28 characters from the given column, to match what top_row reads: slot(0, 1) is columns
  // 1 to 28 of the first record, the view after one step to the right.
  const auto slot = [](int index, int column = 0) {
    return std::string(store::record_line(index).substr(static_cast<std::size_t>(column), 28));
  };
  EXPECT_TRUE(title_shows(run.shots.at("index"), " (40 files)    "));
  EXPECT_TRUE(information_line_shows(run.shots.at("index"), info_line.substr(11)));
  EXPECT_EQ(top_row("index"), slot(0));
  EXPECT_EQ(top_row("page"), slot(18));
  // End brings the last line to the top of the window and does not stop at the last full page;
  // dragging the slider to its end must reach the same line.
  EXPECT_EQ(top_row("end"), slot(39));
  EXPECT_EQ(top_row("home"), slot(0));
  EXPECT_EQ(top_row("right"), slot(0, 1));
  EXPECT_EQ(top_row("slider"), slot(39, 1)) << "the slider dragged to its end";
  EXPECT_FALSE(screen_shows(run.shots.at("small"), info_line.substr(11)));
  EXPECT_EQ(top_row("restored"), slot(39, 1));
  EXPECT_TRUE(information_line_shows(run.shots.at("restored"), info_line.substr(11)));
  EXPECT_EQ(top_row("full"), slot(39, 1));
  EXPECT_FALSE(screen_shows(run.shots.at("closed"), " (40 files)    "));

  EXPECT_EQ(card_on(run.shots.at("card")).number, "#12");
  // Card 12 is slot 11, cut to the 24 characters that card_on reads.
  EXPECT_EQ(card_on(run.shots.at("card")).recipe, slot(11).substr(0, 24));
  EXPECT_EQ(card_on(run.shots.at("next")).number, "#13");
  EXPECT_EQ(card_on(run.shots.at("previous")).number, "#12");
  EXPECT_FALSE(screen_shows(run.shots.at("cancelled"), "Previous"));

  EXPECT_TRUE(screen_shows(run.shots.at("help"), "KELMAR v3.3  -  HELP"));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 40 "));
  // Holds for the whole tour: no scrolling, window change, card step or Help screen in it may
  // ring.
  EXPECT_EQ(run.bells(), 0);
}

}  // namespace
