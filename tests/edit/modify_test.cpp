// The Modify command as its user meets it: the field and the text asked for, each match in
// the record form in turn, what the store holds afterwards and the modified flag.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::find_text;
using testing_support::index_bytes;
using testing_support::Point;
using testing_support::read_centred;
using testing_support::read_text;
using testing_support::record_line;
using testing_support::row_shows;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// Screen y of an output-window y.
int screen_y(int window_y) {
  return window_y + 20;
}

// The Recipe holds pie, in capitals or not, in slots 0, 2 and 3; Stew in slot 1 is the record the
// walk has to pass over.
const std::vector<std::string> pies = {
    record_line("Apple Pie", "Dessert", "Baking Book", "12"),
    record_line("Stew", "Main", "Kitchen Notes", "3"),
    record_line("PIE CRUST", "Basics", "Pastry Notes", "40"),
    record_line("Pie", "Dessert", "Diner", "7"),
};

// Closes the About box and searches the Recipe for pie.
constexpr const char* modify_pie = "key Space\nkey Alt+M\nkey r\ntype pie\nkey Enter\n";
// Enter on each of the four fields: the record kept as it was.
constexpr const char* keep_fields = "key Enter\nkey Enter\nkey Enter\nkey Enter\n";
// The Recipe cleared and given back empty.
constexpr const char* delete_record = "key Esc\nkey Enter\n";

// store::records outlives run_kelmar, so a test can read the lines after the run. The index counts
// from 0, while the form shows #1 for slot 0. The store:: prefix keeps this apart from the
// record_line that builds a line from its fields.
std::string slot(int index) {
  return std::string(store::record_line(index));
}

class ModifyTest : public ::testing::Test {
 protected:
  ModifyTest() { directory.write("kelmar.idx", index_bytes(pies)); }
  ScratchDirectory directory;
};

// The script treats the three matches differently: slot 0 gets a new Recipe, slot 2 is marked
// deleted, slot 3 is kept. After the first two, y leads on to the next match; after the third it
// finds no more and leads to the summary.
TEST_F(ModifyTest, EachMatchIsEditedOrMarkedDeletedInStoreOrder) {
  RunResult run = run_kelmar(std::string(modify_pie) +
                             "shot first\nkey Esc\ntype Apple Tart\nkey Enter\n"
                             "key Enter\nkey Enter\nkey Enter\nshot question\nkey y\n"
                             "shot second\n" +
                             delete_record + "shot after_delete\nkey y\n" + keep_fields +
                             "key y\nshot summary\nkey Enter\nshot end\n");
  const platform::Framebuffer& first = run.shots.at("first");
  // Read as a match rather than back: the bold hyphen is also the bold box-drawing line.
  EXPECT_EQ(find_text(first, "Kelmar v3.3 - MODIFY"), (Point{320 - 4 * 20, screen_y(110)}))
      << "the form's title, centred";
  EXPECT_EQ(read_text(first, 168, 116, 2), "#1");
  // Ten characters are read for a name of nine, so the blank that fills up the field is checked as
  // well.
  EXPECT_EQ(read_text(first, 248, 150, 10), "Apple Pie ");
  EXPECT_EQ(read_text(first, 248, 170, 7), "Dessert");
  EXPECT_EQ(read_text(first, 248, 190, 11), "Baking Book");
  EXPECT_EQ(read_text(first, 248, 210, 3), " 12") << "the page as stored";
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "Find another match?"));
  EXPECT_EQ(read_text(run.shots.at("second"), 168, 116, 2), "#3");
  EXPECT_EQ(read_text(run.shots.at("second"), 248, 150, 9), "PIE CRUST");
  // The other fields of a deleted record are not offered.
  EXPECT_TRUE(screen_shows(run.shots.at("after_delete"), "Find another match?"));

  const platform::Framebuffer& summary = run.shots.at("summary");
  EXPECT_TRUE(screen_shows(summary, "Kelmar v3.3 - MODIFY"));
  // The record just marked deleted counts as a match, and so does the one kept unchanged.
  EXPECT_TRUE(screen_shows(summary, "3 matches found!"));
  EXPECT_EQ(read_centred(summary, screen_y(92), 12), "Checking ...")
      << "the status box under the alert";
  EXPECT_EQ(read_centred(summary, screen_y(114), 12), "  File #4   ");
  EXPECT_FALSE(screen_shows(run.shots.at("end"), "Checking ..."));

  EXPECT_EQ(store::records.record_count, 4);
  EXPECT_EQ(slot(0), record_line("Apple Tart", "Dessert", "Baking Book", "12"));
  EXPECT_EQ(slot(1), pies[1]);
  // Deleting overwrites column 1 with the byte FB; the rest of the line, from "IE CRUST" on, and
  // the record count of 4 stay as they were.
  EXPECT_EQ(slot(2), "\xFB" + pies[2].substr(1));
  EXPECT_EQ(slot(3), pies[3]);
  EXPECT_TRUE(store::records.modified);
  EXPECT_EQ(run.bells(), 0);
}

TEST_F(ModifyTest, WriteSavesTheChangedAndTheMarkedRecords) {
  // The n ends the walk after the second match, so slot 3 is not offered. The name is typed
  // without an extension, and out.idx is what gets written.
  run_kelmar(std::string(modify_pie) + "key Esc\ntype Apple Tart\nkey Enter\n" +
             "key Enter\nkey Enter\nkey Enter\nkey y\n" + delete_record + "key n\n" +
             "key Alt+W\ntype out\nkey Enter\n");
  EXPECT_EQ(directory.read("out.idx"),
            index_bytes({record_line("Apple Tart", "Dessert", "Baking Book", "12"), pies[1],
                         "\xFB" + pies[2].substr(1), pies[3]}));
  EXPECT_FALSE(store::records.modified) << "written";
}

struct FieldEdit {
  const char* name;
  const char* keys;  // after the search, on the first match; the walk then ends with No
  std::string stored;
};

TEST_F(ModifyTest, EveryFieldIsEditedFromItsFullStoredText) {
  // Each field opens with its stored text, trailing blanks included, and the cursor behind it.
  // That is why x finds no room in the 28 characters of Recipe, and why End and Backspace in the
  // Source take off a blank and not the k of Book. Esc empties a field first: 5 is then stored as
  // "5  ", while the loaded 12 stands as " 12".
  const FieldEdit cases[] = {
      {"an emptied Category", "key Enter\nkey Esc\nkey Enter\nkey Enter\nkey Enter\n",
       record_line("Apple Pie", "", "Baking Book", "12")},
      {"a page changed to 5, stored left-aligned",
       "key Enter\nkey Enter\nkey Enter\nkey Esc\ntype 5\nkey Enter\n",
       record_line("Apple Pie", "Dessert", "Baking Book", "5  ")},
      {"a letter put back into the Source with Backspace and the cursor keys",
       "key Enter\nkey Enter\nkey Home\nkey Del\ntype C\nkey End\nkey Backspace\nkey Enter\n"
       "key Enter\n",
       record_line("Apple Pie", "Dessert", "Caking Book", "12")},
      {"letters typed at the end of a full Recipe are refused",
       "type x\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n", pies[0]},
      {"a page of letters refused", "key Enter\nkey Enter\nkey Enter\ntype ab\nkey Enter\n",
       pies[0]},
  };
  for (const FieldEdit& c : cases) {
    // Each run loads the untouched kelmar.idx again, and n after the first match confines the
    // edits to slot 0.
    run_kelmar(std::string(modify_pie) + c.keys + "key n\n");
    EXPECT_EQ(slot(0), c.stored) << c.name;
    EXPECT_EQ(store::records.record_count, 4) << c.name;
  }
}

// The flag is set although Enter on each field left slot 0 as it was: showing a match in the form
// is enough.
TEST_F(ModifyTest, NoAfterTheFirstMatchEndsWithoutASummaryButModified) {
  RunResult run =
      run_kelmar(std::string(modify_pie) + keep_fields + "key n\nshot after\nkey Alt+Z\n");
  const platform::Framebuffer& after = run.shots.at("after");
  EXPECT_FALSE(screen_shows(after, "matches found!"));
  EXPECT_FALSE(screen_shows(after, "Checking ..."));
  EXPECT_FALSE(screen_shows(after, "Find another match?"));
  EXPECT_EQ(slot(0), pies[0]);
  EXPECT_TRUE(store::records.modified) << "a match was shown";
}

TEST_F(ModifyTest, EscInTheQuestionGoesOnLikeYes) {
  RunResult run = run_kelmar(std::string(modify_pie) + keep_fields + "key Esc\nshot next\n");
  EXPECT_EQ(read_text(run.shots.at("next"), 168, 116, 2), "#3");
}

// No Category holds soup, so no form is shown and the flag stays clear, unlike a walk that shows a
// match and changes nothing.
TEST_F(ModifyTest, NoMatchRingsAndLeavesTheStoreUnmodified) {
  RunResult run = run_kelmar(
      "key Space\nkey Alt+M\nkey c\ntype soup\nkey Enter\nshot none\nkey Enter\nshot end\n");
  const platform::Framebuffer& none = run.shots.at("none");
  EXPECT_TRUE(screen_shows(none, "Kelmar v3.3 - MODIFY"));
  EXPECT_TRUE(screen_shows(none, "No matches found!"));
  EXPECT_EQ(run.bells(), 1);
  EXPECT_FALSE(store::records.modified);
  EXPECT_FALSE(screen_shows(run.shots.at("end"), "No matches found!"));
}

TEST_F(ModifyTest, TheFieldAndTheTextAreAskedForAndEitherMayBeRefused) {
  RunResult asked = run_kelmar("key Space\nkey Alt+M\nshot popup\nkey s\nshot prompt\n");
  EXPECT_TRUE(screen_shows(asked.shots.at("popup"), "Search for"));
  const platform::Framebuffer& prompt = asked.shots.at("prompt");
  EXPECT_EQ(read_centred(prompt, screen_y(130), 20), "Kelmar v3.3 - MODIFY");
  EXPECT_EQ(read_centred(prompt, screen_y(150), 31), "(will find each match in order)");
  // The limit is the width of the chosen field: 25 for Source, where Recipe would allow 28.
  EXPECT_EQ(read_centred(prompt, screen_y(170), 14), "[max. 25 CHR$]");
  EXPECT_TRUE(row_shows(prompt, screen_y(190), "Enter Source: ")) << "the editor's row";

  // The two ways out are Esc in the popup and Enter on an empty text. Neither counts as a failed
  // search, so the bell stays silent.
  for (const char* keys : {"key Esc\n", "key r\nkey Enter\n"}) {
    RunResult run = run_kelmar(std::string("key Space\nkey Alt+M\n") + keys + "shot after\n");
    EXPECT_FALSE(screen_shows(run.shots.at("after"), "Search for")) << keys;
    EXPECT_FALSE(screen_shows(run.shots.at("after"), "Enter Recipe: ")) << keys;
    EXPECT_FALSE(store::records.modified) << keys;
    EXPECT_EQ(run.bells(), 0) << keys;
  }
}

TEST_F(ModifyTest, AMarkedRecordStillMatchesAndTypingOverColumn1Unmarks) {
  // The mark stands in place of the A, so the Recipe goes on as "pple Pie" behind it and still
  // holds pie.
  directory.write("kelmar.idx", index_bytes({"\xFB" + pies[0].substr(1)}));
  // Home and Del take the mark out of column 1 and the typed A fills its place, which gives back
  // the whole line. The y finds no second match, and the last Enter closes the summary.
  run_kelmar(std::string(modify_pie) + "key Home\nkey Del\ntype A\n" +
             "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey y\nkey Enter\n");
  EXPECT_EQ(slot(0), pies[0]);
}

// Lines loaded shorter than a record stay as they were read unless the user types past their
// end, and then they reach as far as the typed text, blank-filled up to it.
TEST_F(ModifyTest, AShortLineKeepsItsBytesUnlessTypedPastItsEnd) {
  // The first line must be a whole record for the file to be read; the third ends in the
  // Category.
  const std::string pie = "Pie";
  const std::string tart = record_line("Pie tart", "Desse").substr(0, 34);
  const std::string file = pies[1] + "\r\n" + pie + "\r\n" + tart + "\r\n";
  struct Case {
    const char* name;
    const char* keys;  // on each of the two short lines
    std::string pie_after;
    std::string tart_after;
  };
  // A short line grows as far as the last typed character: Category begins at offset 29, so the 9
  // characters of Main dish end it at 38, and a page digit at offset 72 ends it at 73. It is not
  // cut either: Mai reaches to 32, so the 3-byte line grows to 32 while the other stays at 34,
  // with blanks over its old letters. An emptied field adds no length.
  const Case cases[] = {
      {"nothing changed", keep_fields, pie, tart},
      {"a letter deleted and typed again",
       "key Home\nkey Del\ntype P\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n", pie, tart},
      {"a Category typed past the end",
       "key Enter\nkey Esc\ntype Main dish\nkey Enter\nkey Enter\nkey Enter\n",
       record_line(pie, "Main dish").substr(0, 38),
       record_line("Pie tart", "Main dish").substr(0, 38)},
      {"a shorter Category", "key Enter\nkey Esc\ntype Mai\nkey Enter\nkey Enter\nkey Enter\n",
       record_line(pie, "Mai").substr(0, 32), record_line("Pie tart", "Mai").substr(0, 34)},
      {"a page typed at the far end",
       "key Enter\nkey Enter\nkey Enter\nkey Esc\ntype 7\nkey Enter\n",
       record_line(pie, "", "", "7  ").substr(0, 73),
       record_line("Pie tart", "Desse", "", "7  ").substr(0, 73)},
      {"an emptied Category adds nothing", "key Enter\nkey Esc\nkey Enter\nkey Enter\nkey Enter\n",
       pie, record_line("Pie tart", "").substr(0, 34)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.write("kelmar.idx", file);
    // Without this, the result of the case before could be read as this one's.
    std::filesystem::remove(directory.path() / "out.idx");
    // Stew does not match, so the keys go to the two short lines in turn. The second y ends the
    // walk, Enter closes the summary, and then the store is written out.
    run_kelmar(std::string(modify_pie) + c.keys + "key y\n" + c.keys +
               "key y\nkey Enter\nkey Alt+W\ntype out\nkey Enter\n");
    EXPECT_EQ(directory.read("out.idx"),
              pies[1] + "\r\n" + c.pie_after + "\r\n" + c.tart_after + "\r\n");
  }
  // Deleting one leaves the mark in column 1 and nothing more.
  directory.write("kelmar.idx", file);
  run_kelmar(std::string(modify_pie) + delete_record + "key n\n");
  EXPECT_EQ(slot(1), "\xFBie");
}

TEST_F(ModifyTest, AFileNumberOfFiveDigitsShowsItsFirstFour) {
  directory.write("kelmar.idx", testing_support::numbered_index(10002));
  // The search finds nothing, so the walk runs to the last record, file number 10002. The memory
  // option is set to 20000 records of 75 bytes to make room for them all.
  RunResult run = run_kelmar("key Space\nkey Alt+M\nkey c\ntype nothing\nkey Enter\nshot none\n",
                             [](platform::Options& options) { options.memory_bytes = 20000 * 75; });
  EXPECT_EQ(read_centred(run.shots.at("none"), screen_y(114), 12), "  File #1000");
  EXPECT_FALSE(screen_shows(run.shots.at("none"), " File #10002"));
}

}  // namespace
