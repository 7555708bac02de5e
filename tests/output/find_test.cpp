// The Find command on the screen as its user meets it: the popups, the prompt, each match on
// the Find card, its buttons and keys, and the closing count.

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
using testing_support::screen_shows;

class FindTest : public ::testing::Test {
 protected:
  FindTest() { directory.write("kelmar.idx", index_bytes(four_recipes())); }
  ScratchDirectory directory;
};

TEST_F(FindTest, EachMatchIsShownOnItsCardAndTheCountReported) {
  RunResult run = run_kelmar(std::string(find_dessert) +
                             "shot first\nkey n\nshot second\nkey N\nshot third\nkey n\n"
                             "shot summary\nkey Enter\nshot end\n");
  const platform::Framebuffer& first = run.shots.at("first");
  EXPECT_TRUE(screen_shows(first, "FIND"));
  EXPECT_EQ(read_text(first, 168, 116, 2), "#1");
  EXPECT_EQ(read_text(first, 248, 150, 10), "Apple Pie ");
  EXPECT_EQ(read_text(first, 248, 170, 8), "Dessert ");
  EXPECT_EQ(read_text(first, 248, 190, 12), "Baking Book ");
  EXPECT_EQ(read_text(first, 248, 210, 3), "12 ") << "the page without its blanks";
  // The labels, their first letters underlined.
  EXPECT_EQ(read_text(first, 230, 234, 3), "ext");
  EXPECT_EQ(read_text(first, 394, 234, 5), "ancel");
  EXPECT_NE(read_text(first, 222, 234, 1), "N");
  EXPECT_NE(read_text(first, 386, 234, 1), "C");
  EXPECT_FALSE(screen_shows(first, "Searching ..."));

  EXPECT_EQ(read_text(run.shots.at("second"), 168, 116, 2), "#3");
  EXPECT_EQ(read_text(run.shots.at("second"), 248, 210, 3), "140");
  EXPECT_EQ(read_text(run.shots.at("third"), 168, 116, 2), "#4");
  EXPECT_EQ(read_text(run.shots.at("third"), 248, 210, 3), "7  ");

  const platform::Framebuffer& summary = run.shots.at("summary");
  EXPECT_TRUE(screen_shows(summary, "3 matches found!"));
  EXPECT_TRUE(screen_shows(summary, "Kelmar v3.3"));
  EXPECT_FALSE(screen_shows(summary, "Kelmar v3.3 - FIND")) << "no command name";
  EXPECT_TRUE(screen_shows(summary, "Searching ...")) << "the status box under the alert";
  EXPECT_TRUE(screen_shows(summary, " File #4   "));
  EXPECT_FALSE(screen_shows(run.shots.at("end"), "Searching ..."));

  EXPECT_EQ(run.bells(), 0);
  EXPECT_FALSE(store::records.modified);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(store::record_line(slot), four_recipes()[static_cast<std::size_t>(slot)]);
  }
}

// A press held until the program shows it on the button, then let go; x, y in the output
// window, which begins 20 pixels down the screen.
std::string held_press(int x, int window_y, const char* button = "left") {
  return "press " + std::to_string(x) + " " + std::to_string(window_y + 20) + " " + button +
         "\nrelease\n";
}

std::string click(int x, int window_y) {
  return "click " + std::to_string(x) + " " + std::to_string(window_y + 20) + "\n";
}

TEST_F(FindTest, TheCardAnswersItsButtonsAndKeys) {
  struct Case {
    std::string actions;  // on the first card
    // Counts the cards reached, not all that would match: cancelling on the first gives 1 although
    // three records match.
    int matches;          // in the closing alert
  };
  // The presses at y 196 and 220 land on the buttons, while the clicks at 195 and 221 miss them; x
  // 315 is on Next, 325 on Cancel and 320 in the gap. A right press cancels even away from both.
  // In the last case a stray input taken as Next would raise the count to 3.
  const Case cases[] = {
      {"key c\n", 1},
      {"key C\n", 1},
      {held_press(20, 300, "right"), 1},
      {held_press(325, 196), 1},
      {held_press(480, 220), 1},
      {held_press(160, 220) + "key c\n", 2},
      {held_press(315, 196) + held_press(400, 208), 2},
      {"key n\nkey C\n", 2},
      // Clicks between the buttons, above and below them, and keys of no meaning do nothing.
      {click(320, 208) + click(200, 195) + click(400, 221) + "key x\nkey Enter\nkey Esc\n" +
           "key Right\nkey n\nkey c\n",
       2},
  };
  for (const Case& c : cases) {
    // Each case gets a run of its own, so its actions begin on the first card.
    RunResult run = run_kelmar(std::string(find_dessert) + c.actions + "shot summary\n");
    EXPECT_TRUE(
        screen_shows(run.shots.at("summary"), std::to_string(c.matches) + " matches found!"))
        << c.actions;
  }
}

TEST_F(FindTest, NoMatchRingsAndSaysSo) {
  RunResult run = run_kelmar(
      "key Space\nkey Alt+F\nkey s\nkey r\ntype soup\nkey Enter\nshot none\nkey Enter\n");
  const platform::Framebuffer& none = run.shots.at("none");
  EXPECT_TRUE(screen_shows(none, "No matches found!"));
  EXPECT_FALSE(screen_shows(none, "Kelmar v3.3 - FIND"));
  // The one bell belongs to the failed search; a search that finds something ends with none.
  EXPECT_EQ(run.bells(), 1);
}

TEST_F(FindTest, ThePopupsAndThePromptAskAndMayBeRefused) {
  RunResult asked =
      run_kelmar("key Space\nkey Alt+F\nshot output\nkey s\nshot field\nkey r\nshot prompt\n");
  EXPECT_TRUE(screen_shows(asked.shots.at("output"), "Output to"));
  EXPECT_TRUE(screen_shows(asked.shots.at("field"), "Search for"));
  const platform::Framebuffer& prompt = asked.shots.at("prompt");
  EXPECT_TRUE(screen_shows(prompt, "Kelmar v3.3 - FIND"));
  EXPECT_TRUE(screen_shows(prompt, "(will find each match in order)"));
  EXPECT_TRUE(screen_shows(prompt, "[max. 28 CHR$]"));
  EXPECT_TRUE(screen_shows(prompt, "Enter Recipe: "));

  // Dismissed popups and an empty text.
  for (const char* keys : {"key Esc\n", "key s\nkey Esc\n", "key s\nkey c\nkey Enter\n"}) {
    // The three key strings stop at successive stages: the output popup, the field popup and the
    // prompt left empty.
    RunResult run = run_kelmar(std::string("key Space\nkey Alt+F\n") + keys + "shot after\n");
    const platform::Framebuffer& after = run.shots.at("after");
    EXPECT_FALSE(screen_shows(after, "Output to")) << keys;
    EXPECT_FALSE(screen_shows(after, "Search for")) << keys;
    EXPECT_FALSE(screen_shows(after, "Enter Category: ")) << keys;
    // This text is also part of "No matches found!", so the check rules out both closing alerts.
    EXPECT_FALSE(screen_shows(after, "matches found!")) << keys;
    EXPECT_EQ(run.bells(), 0) << keys;
  }
}

TEST_F(FindTest, AMarkedRecordIsSearchedLikeAnyOther) {
  directory.write("kelmar.idx",
                  index_bytes({"\xFB" + four_recipes()[0].substr(1), four_recipes()[3]}));
  RunResult run = run_kelmar(
      "key Space\nkey Alt+F\nkey s\nkey r\ntype apple\nkey Enter\nshot none\nkey Enter\n"
      "key Alt+F\nkey s\nkey r\ntype pie\nkey Enter\nshot first\n");
  EXPECT_TRUE(screen_shows(run.shots.at("none"), "No matches found!"));
  EXPECT_EQ(read_text(run.shots.at("first"), 248, 150, 9), "\xFBpple Pie");
}

// The records read from the file lie in one block, searched in one pass; a record typed in
// after the read lies elsewhere, and one that Modify changed is searched as it stands now.
TEST_F(FindTest, FindsTheRecordsChangedAndTypedInAfterTheReadInTheirOrder) {
  RunResult run = run_kelmar(
      "key Space\n"
      // Stew's Category made "Dessert" by Modify, then a fifth record typed in.
      "key Alt+M\nkey r\ntype stew\nkey Enter\nkey Enter\nkey Esc\ntype Dessert\nkey Enter\n"
      "key Enter\nkey Enter\nkey n\n"
      "key Alt+I\ntype Plum Pudding\nkey Enter\ntype Dessert\nkey Enter\ntype Notes\nkey Enter\n"
      "type 5\nkey Enter\nkey y\n"
      "key Alt+F\nkey s\nkey c\ntype dessert\nkey Enter\n"
      "shot 1\nkey n\nshot 2\nkey n\nshot 3\nkey n\nshot 4\nkey n\nshot 5\nkey n\nshot summary\n");
  ASSERT_EQ(store::records.record_count, 5);
  for (int match = 1; match <= 5; ++match) {
    EXPECT_EQ(read_text(run.shots.at(std::to_string(match)), 168, 116, 2),
              "#" + std::to_string(match));
  }
  EXPECT_EQ(read_text(run.shots.at("5"), 248, 150, 12), "Plum Pudding");
  EXPECT_TRUE(screen_shows(run.shots.at("summary"), "5 matches found!"));
  EXPECT_TRUE(screen_shows(run.shots.at("summary"), " File #5   "));
}

}  // namespace
