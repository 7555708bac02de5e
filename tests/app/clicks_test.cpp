// A click from a script as a user makes it: the press held until the program looks for input
// again, then let go. The commands that poll the buttons, and wait for them to be let go, see
// it as the event step and the dialogs do, and the next line of the script comes when the
// command has answered it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::find_dessert;
using testing_support::four_recipes;
using testing_support::index_bytes;
using testing_support::read_text;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;

// Screen pixels; the card buttons stand from y 216 to 240.
constexpr const char* view_card_2 =
    "key Space\nkey Alt+V\nkey f\nkey Backspace\ntype 2\nkey Enter\n";
constexpr const char* input_to_question =
    "key Space\nkey Alt+I\ntype Hash\nkey Enter\ntype Brunch\nkey Enter\ntype Diner\n"
    "key Enter\ntype 8\nkey Enter\n";
// The View card's wait for the buttons to be let go also drops keys, and so looks like a rest:
// the script gives the next card time to come.
constexpr const char* card_drawn = "wait 10\n";

struct ClickCase {
  const char* name;
  std::string script;  // to the place, the click, what follows it before the shot
  int x;               // where the answer is read, and what it reads
  int y_bottom;
  std::string shown;
  int record_count;  // when the run has ended
};

TEST(ScriptClicks, ACommandThatPollsTheButtonsSeesTheClick) {
  const std::string no_card = "  ";
  const std::string one_match = "1 matches found!";
  const ClickCase cases[] = {
      {"the About box closes", "click 5 470\n", 276, 100, std::string(11, ' '), 4},
      {"View's Next", std::string(view_card_2) + "click 210 228\n" + card_drawn, 168, 116, "#3", 4},
      {"View's Previous", std::string(view_card_2) + "click 320 228\n" + card_drawn, 168, 116, "#1",
       4},
      {"View's Cancel", std::string(view_card_2) + "click 430 228\n" + card_drawn, 168, 116,
       no_card, 4},
      {"the right button ends View", std::string(view_card_2) + "rclick 600 400\n" + card_drawn,
       168, 116, no_card, 4},
      {"Find's Next", std::string(find_dessert) + "click 240 216\n", 168, 116, "#3", 4},
      {"Find's Next twice", std::string(find_dessert) + "click 240 216\nclick 240 216\n", 168, 116,
       "#4", 4},
      {"Find's Cancel", std::string(find_dessert) + "click 400 216\n", 264, 247, one_match, 4},
      {"the right button cancels Find", std::string(find_dessert) + "rclick 20 320\n", 264, 247,
       one_match, 4},
      {"Input's question takes keys alone", std::string(input_to_question) + "click 320 228\n", 232,
       234, "Is this data OK? <Y/N>", 4},
      {"Input's question after a click", std::string(input_to_question) + "click 320 228\nkey y\n",
       232, 234, std::string(22, ' '), 5},
  };
  for (const ClickCase& c : cases) {
    ScratchDirectory directory;
    directory.write("kelmar.idx", index_bytes(four_recipes()));
    RunResult run = run_kelmar(c.script + "shot after\n");
    EXPECT_EQ(read_text(run.shots.at("after"), c.x, c.y_bottom, static_cast<int>(c.shown.size())),
              c.shown)
        << c.name;
    EXPECT_EQ(store::records.record_count, c.record_count) << c.name;
  }
}

}  // namespace
