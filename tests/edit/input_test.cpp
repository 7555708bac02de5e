// The Input command as its user meets it: Alt+I, the record form, the question at its end,
// and what the store holds afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "store/record_store.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::read_centred;
using testing_support::read_text;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;
using testing_support::shows_stacked;

// An alert box sets its message lines 2 pixels further apart than its characters are high.
constexpr int alert_pitch_px = 18;

using testing_support::record_line;

// Closes the About box, starts Input and says yes to a new file.
std::string input_on_empty_store(const std::string& script) {
  // The y answers a question that comes up with no records in memory. Tests that put a kelmar.idx
  // on disk first must leave it out and send their own keys.
  return "key Space\nkey Alt+I\nkey y\n" + script;
}

// The four fields typed, each ended by Enter.
std::string fields(const std::string& recipe, const std::string& category,
                   const std::string& source, const std::string& page) {
  std::string script;
  for (const std::string* field : {&recipe, &category, &source, &page}) {
    // An empty value sends Enter alone, which leaves the field as the form shows it: blank.
    if (!field->empty()) script += "type " + *field + "\n";
    script += "key Enter\n";
  }
  return script;
}

// Reads the store after the run. Slot 0 holds the record that the form calls #1.
std::string slot(int index) {
  return std::string(store::record_line(index));
}

// GoogleTest builds the fixture anew for each test, so each has its own directory object. There is
// a kelmar.idx to load only where a test writes one.
class InputTest : public ::testing::Test {
 protected:
  ScratchDirectory directory;
};

TEST_F(InputTest, ARecordTypedInAndAcceptedIsAppended) {
  // The form is shot before the last Enter, while the page field is still being edited, so its
  // cursor and fill marks are in the picture.
  RunResult run = run_kelmar(input_on_empty_store(
      "type Apple Pie\nkey Enter\ntype Dessert\nkey Enter\ntype Baking Book\nkey Enter\n"
      "type 5\nshot form\nkey Enter\nshot question\nkey y\n"
      "key Alt+Z\nshot size\nkey Enter\nkey Esc\nshot quit\n"));
  EXPECT_EQ(store::records.record_count, 1);
  EXPECT_EQ(slot(0), record_line("Apple Pie", "Dessert", "Baking Book", "  5"));
  // 28 + 16 + 25 + 3 characters for the fields and three separators make 75.
  EXPECT_EQ(slot(0).size(), 75u);
  EXPECT_TRUE(store::records.modified);

  const platform::Framebuffer& form = run.shots.at("form");
  EXPECT_EQ(read_centred(form, 130, 10), "DATA ENTRY") << "the title, centred at y 110";
  // The number is that of the slot about to be filled, one more than the records held: #1 on an
  // empty store.
  EXPECT_EQ(read_text(form, 168, 116, 2), "#1");
  // The labels are padded to ten characters, so all four fields start at the same x: 168 + 10 * 8
  // = 248.
  EXPECT_EQ(read_text(form, 168, 150, 19), "  Recipe: Apple Pie");
  EXPECT_EQ(read_text(form, 168, 170, 17), "Category: Dessert");
  EXPECT_EQ(read_text(form, 168, 190, 21), "  Source: Baking Book");
  // Here the label ends in "#" instead of a colon and blank, and still takes ten characters, so
  // the 5 stands at x 248.
  EXPECT_EQ(read_text(form, 168, 210, 11), "    Page #5");
  // The cursor lies over the fill mark after the 5: the cell is neither the mark nor blank.
  EXPECT_EQ(read_text(form, 256, 210, 2), "?\xF9");

  EXPECT_EQ(read_centred(run.shots.at("question"), 20 + 214, 22), "Is this data OK? <Y/N>")
      << "under the form, centred at y 214";
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 1 "));
  EXPECT_TRUE(screen_shows(run.shots.at("quit"), "Quit anyways?"));
}

TEST_F(InputTest, TheRecordGoesIntoTheFirstFreeSlotWithTheNextFileNumber) {
  directory.write("kelmar.idx", testing_support::numbered_index(2));
  RunResult run = run_kelmar("key Space\nkey Alt+I\nshot form\n" +
                             fields("Pea Soup", "Soup", "Notes", "123") + "key y\n");
  EXPECT_EQ(read_text(run.shots.at("form"), 168, 116, 2), "#3");
  EXPECT_EQ(store::records.record_count, 3);
  // The record before the new one must be untouched, category and page included.
  EXPECT_EQ(slot(1), record_line("Recipe 2", "Soup", "Kitchen Notes", " 12"));
  EXPECT_EQ(slot(2), record_line("Pea Soup", "Soup", "Notes", "123"));
}

// What is typed in the page field and what should come of it: the three characters stored, the
// bells, and whether the range alert appears.
struct PageCase {
  const char* typed;
  const char* stored;  // nullptr: the record is abandoned
  int bells;
  bool out_of_range;
};

TEST_F(InputTest, ThePageIsANumberFrom1To999RightAligned) {
  // Leading zeros are dropped and the number is padded to three places, so 005 is stored as "  5".
  // Any form of zero rings and raises the alert, while an empty page rings without one. In 1234
  // the fourth digit doesn't fit: it rings, and 123 is kept.
  const PageCase cases[] = {
      {"5", "  5", 0, false},    {"005", "  5", 0, false}, {"999", "999", 0, false},
      {"42", " 42", 0, false},   {"0", nullptr, 1, true},  {"00", nullptr, 1, true},
      {"000", nullptr, 1, true}, {"", nullptr, 1, false},  {"1234", "123", 1, false},
  };
  for (const PageCase& c : cases) {
    // An abandoned record is back at the menu bar, where a Y would ring.
    std::string answer = c.stored == nullptr ? "" : "key y\n";
    // The shot comes before the answer, so it catches the closing question or the alert. For the
    // zeros the script then ends with the alert still open.
    RunResult run = run_kelmar(
        input_on_empty_store(fields("Stew", "Main", "Notes", c.typed) + "shot after\n" + answer));
    const platform::Framebuffer& after = run.shots.at("after");
    EXPECT_EQ(screen_shows(after, "Out of range ..."), c.out_of_range) << c.typed;
    EXPECT_EQ(run.bells(), c.bells) << c.typed;
    if (c.stored == nullptr) {
      EXPECT_EQ(store::records.record_count, 0) << c.typed;
      // Abandoning the first record of an empty store must not make it look changed.
      EXPECT_FALSE(store::records.modified) << c.typed;
      EXPECT_FALSE(screen_shows(after, "Is this data OK? <Y/N>")) << c.typed;
    } else {
      EXPECT_EQ(store::records.record_count, 1) << c.typed;
      EXPECT_EQ(slot(0), record_line("Stew", "Main", "Notes", c.stored)) << c.typed;
    }
  }
}

// Each of the three text fields is left empty in turn, with the ones before it filled in.
TEST_F(InputTest, AnEmptyTextFieldAbandonsTheRecord) {
  directory.write("kelmar.idx", testing_support::numbered_index(2));
  // In the last case a typed x is removed again with Esc, so a field that was emptied counts the
  // same as one never filled.
  const std::string cases[] = {
      "key Enter\n",                        // an empty Recipe
      "type Stew\nkey Enter\nkey Enter\n",  // an empty Category
      "type Stew\nkey Enter\ntype Main\nkey Enter\ntype x\nkey Esc\nkey Enter\n",  // Source
  };
  for (const std::string& keys : cases) {
    RunResult run = run_kelmar("key Space\nkey Alt+I\n" + keys + "shot after\n");
    EXPECT_EQ(store::records.record_count, 2) << keys;
    EXPECT_FALSE(store::records.modified) << keys;
    EXPECT_FALSE(screen_shows(run.shots.at("after"), "DATA ENTRY")) << keys;
    // An empty text field ends the entry in silence, unlike an empty page, which rings.
    EXPECT_EQ(run.bells(), 0) << keys;
  }
}

TEST_F(InputTest, AnAbandonedEntryLeavesTheModifiedFlagRaised) {
  // The first entry is accepted and raises the flag. The second fails on page 0, and its last
  // Enter closes the alert. It needs no y after Alt+I, since the store now holds a record.
  run_kelmar(input_on_empty_store(fields("Stew", "Main", "Notes", "7") + "key y\nkey Alt+I\n" +
                                  fields("Hash", "Main", "Notes", "0") + "key Enter\n"));
  EXPECT_EQ(store::records.record_count, 1);
  EXPECT_TRUE(store::records.modified);
}

TEST_F(InputTest, AnyAnswerButNKeepsTheRecord) {
  // Esc, Enter and even F1 count as yes here. A maintainer who makes Esc cancel would change what
  // the user keeps.
  for (const char* answer : {"key y", "key Y", "key Esc", "key Enter", "key x", "key F1"}) {
    run_kelmar(input_on_empty_store(fields("Stew", "Main", "Notes", "7") + answer + "\n"));
    EXPECT_EQ(store::records.record_count, 1) << answer;
    EXPECT_TRUE(store::records.modified) << answer;
  }
}

TEST_F(InputTest, NStartsAgainOnTheSameSlotWithEmptyFields) {
  for (const char* answer : {"key n", "key N"}) {
    // After n the form is filled a second time within the same run, and this time accepted.
    RunResult run = run_kelmar(
        input_on_empty_store(fields("Stew", "Main", "Notes", "7") + answer + "\nshot again\n" +
                             fields("Hash", "Brunch", "Diner", "8") + "key y\n"));
    const platform::Framebuffer& again = run.shots.at("again");
    // Still #1: the rejected record was never counted, so the number doesn't move on.
    EXPECT_EQ(read_text(again, 168, 116, 2), "#1") << answer;
    // The cursor lies on the first cell, which therefore reads as "?", with fill marks behind it
    // in place of the old text.
    EXPECT_EQ(read_text(again, 248, 150, 4), "?\xF9\xF9\xF9") << answer << ": an empty Recipe";
    EXPECT_FALSE(screen_shows(again, "Stew")) << answer;
    // One record and not two: Hash takes the slot in which Stew was refused.
    EXPECT_EQ(store::records.record_count, 1) << answer;
    EXPECT_EQ(slot(0), record_line("Hash", "Brunch", "Diner", "  8")) << answer;
  }
}

TEST_F(InputTest, FieldsTakeTheirWidthAndNoMore) {
  const std::string recipe = "Twenty-eight letters exactly";  // 28 characters
  const std::string category = "Sixteen letters!";            // 16
  const std::string source = "Twenty-five letters long.";     // 25
  // Each text field gets one letter more than it holds. The letter is refused with a bell, and the
  // Enter after it still ends the field as usual.
  RunResult run = run_kelmar(
      input_on_empty_store(fields(recipe + "X", category + "Y", source + "Z", "12") + "key y\n"));
  EXPECT_EQ(slot(0), record_line(recipe, category, source, " 12"));
  // Column 28 separates recipe and category. An X here would mean the field had run over.
  EXPECT_EQ(slot(0)[28], ' ');
  EXPECT_EQ(run.bells(), 3) << "one for each character beyond a field";
}

TEST_F(InputTest, TypedLettersAreStoredAndShownAsCP437) {
  // "Crème brûlée" and "Käse", typed as UTF-8; the euro sign has no CP437 byte.
  RunResult run =
      run_kelmar(input_on_empty_store("type Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                      "e\nshot typed\nkey Enter\n"
                                      "type K\xC3\xA4se\xE2\x82\xAC\nkey Enter\ntype Notes\nkey "
                                      "Enter\ntype 3\nkey Enter\nkey y\n"));
  // The literals are broken before the last e because a C++ hex escape takes in every hex digit
  // that follows: \x82e would be read as one number.
  EXPECT_TRUE(screen_shows(run.shots.at("typed"),
                           "Cr\x8Ame br\x96l\x82"
                           "e"));
  EXPECT_EQ(slot(0), record_line("Cr\x8Ame br\x96l\x82"
                                 "e",
                                 "K\x84se", "Notes", "  3"));
  // The euro sign rings once and is left out, so the category is stored as its four other letters.
  EXPECT_EQ(run.bells(), 1);
}

TEST_F(InputTest, OverwriteLastsForTheRunAndEveryRunStartsInserting) {
  // Overwrite chosen in the Recipe holds for the Category: x is replaced, not pushed on.
  run_kelmar(input_on_empty_store(
      "type Stew\nkey Ins\nkey Enter\ntype Mxin\nkey Home\nkey Right\ntype a\nkey Enter\n"
      "type Notes\nkey Enter\ntype 7\nkey Enter\nkey y\n"));
  // Home and Right put the cursor on the x. Inserting the a would have given "Maxin"; overwriting
  // gives "Main" with a blank after it. The category begins at column 29.
  EXPECT_EQ(slot(0).substr(29, 5), "Main ");
  // The next run inserts again: e goes in before the w.
  run_kelmar(
      input_on_empty_store("type Stw\nkey Left\ntype e\nkey Enter\ntype Main\nkey Enter\n"
                           "type Notes\nkey Enter\ntype 7\nkey Enter\nkey y\n"));
  // Left puts the cursor on the w. Had overwrite lasted into this run, the e would have replaced
  // it and left "Ste".
  EXPECT_EQ(slot(0).substr(0, 5), "Stew ");
}

// A store without room, reached in two ways: filled by the records loaded, or given no memory at
// all.
struct FullStore {
  const char* name;
  // A record takes 75 bytes, so 3 * 75 holds three records and 0 holds none.
  std::int64_t memory_bytes;
  int records_on_disk;
  const char* keys;
};

TEST_F(InputTest, AFullStoreRefusesInputAndChangesNothing) {
  const FullStore cases[] = {
      {"every slot in use", 3 * 75, 3, "key Space\nkey Alt+I\nshot refusal\nkey Enter\n"},
      {"no slot at all", 0, 0, "key Space\nkey Alt+I\nkey y\nshot refusal\nkey Enter\n"},
  };
  for (const FullStore& c : cases) {
    // Both cases share one directory, so the first one's file would otherwise be loaded in the
    // second. remove does nothing when the file doesn't exist.
    std::filesystem::remove(directory.path() / "kelmar.idx");
    if (c.records_on_disk > 0)
      directory.write("kelmar.idx", testing_support::numbered_index(c.records_on_disk));
    // The changed memory size is passed as an option for this run; the other tests leave the
    // option alone.
    RunResult run = run_kelmar(
        c.keys, [&](platform::Options& options) { options.memory_bytes = c.memory_bytes; });
    const platform::Framebuffer& refusal = run.shots.at("refusal");
    EXPECT_TRUE(screen_shows(refusal, "Kelmar v3.3")) << c.name;
    EXPECT_TRUE(
        shows_stacked(refusal, {"Memory is full:", "no room for another record!"}, alert_pitch_px))
        << c.name;
    EXPECT_TRUE(screen_shows(refusal, "Cancel")) << c.name;
    EXPECT_FALSE(screen_shows(refusal, "DATA ENTRY")) << c.name;
    EXPECT_EQ(run.bells(), 1) << c.name;
    EXPECT_EQ(store::records.record_count, c.records_on_disk) << c.name;
    EXPECT_FALSE(store::records.modified) << c.name;
    // The refused entry must not have made the slot storage grow. The cast avoids comparing signed
    // with unsigned.
    EXPECT_LE(static_cast<int>(store::records.slots.size()), c.records_on_disk) << c.name;
  }
}

// The counterpart of the full store: the same memory for three records, but two on disk, so one
// more must fit.
TEST_F(InputTest, TheLastFreeSlotStillTakesARecord) {
  directory.write("kelmar.idx", testing_support::numbered_index(2));
  run_kelmar("key Space\nkey Alt+I\n" + fields("Stew", "Main", "Notes", "7") + "key y\n",
             [](platform::Options& options) { options.memory_bytes = 3 * 75; });
  EXPECT_EQ(store::records.record_count, 3);
  // With all three slots in use the capacity reads 2, the index of the last slot and not the
  // number of slots. Code that compares it with record_count has to allow for that difference of
  // one.
  EXPECT_EQ(store::records.record_capacity, 2);
  EXPECT_EQ(slot(2), record_line("Stew", "Main", "Notes", "  7"));
}

}  // namespace
