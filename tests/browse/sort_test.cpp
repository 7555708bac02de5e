// The Sort command as its user meets it: Alt+S, the two popups, and what the store holds after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "tests/support/current_machine.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::after_about;
using testing_support::index_bytes;
using testing_support::record_line;
using testing_support::records_held;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;
using Lines = std::vector<std::string>;

const std::string deleted(1, store::deleted_mark);

// Distinct in every field, none marked, in no field's order.
const Lines four_records = {
    record_line("apple pie", "Dessert", "Book B", "9"),
    record_line("Zucchini bake", "Baking", "Book C", "1"),
    record_line("Pie crust", "Baking", "Book A", "7"),
    record_line("Pie", "Fish", "Book A", "12"),
};

// The attention signals of a start that shows the About box and does nothing more.
int signals_at_start() {
  ScratchDirectory directory;
  return run_kelmar(after_about("")).attention_signals();
}

struct Held {
  runtime::PointerShape pointer = runtime::PointerShape::arrow;
};

// Runs the program on the index and the keys after Alt+S, and keeps the pointer's last shape.
RunResult sort_with(const Lines& index, const std::string& keys, Held* held = nullptr) {
  ScratchDirectory directory;
  directory.write("kelmar.idx", index_bytes(index));
  return run_kelmar(after_about("key Alt+S\n" + keys), [held](platform::Options& options) {
    if (held == nullptr) return;
    auto previous = options.on_run_end;
    options.on_run_end = [previous, held](const platform::Machine& machine) {
      previous(machine);
      held->pointer = machine.state().pointer.shape;
    };
  });
}

TEST(SortCommand, AsksForTheFieldThenTheOrder) {
  int signals_before = signals_at_start();
  Held held;
  RunResult run = sort_with(four_records, "shot field\nkey r\nshot order\nkey a\n", &held);
  EXPECT_TRUE(screen_shows(run.shots.at("field"), "SORT on"));
  EXPECT_TRUE(screen_shows(run.shots.at("field"), "Category"));
  EXPECT_TRUE(screen_shows(run.shots.at("order"), "SORT Order"));
  EXPECT_TRUE(screen_shows(run.shots.at("order"), "Descending"));
  EXPECT_FALSE(screen_shows(run.last_screen, "SORT"));
  EXPECT_EQ(run.attention_signals() - signals_before, 2);
  EXPECT_EQ(held.pointer, runtime::PointerShape::pointing_hand);
  EXPECT_TRUE(store::records.modified);
  // By character code: capitals before small letters, a blank before every letter.
  EXPECT_EQ(records_held(),
            (Lines{four_records[3], four_records[2], four_records[1], four_records[0]}));
}

TEST(SortCommand, EachFieldAndOrderByHotLetterOrArrows) {
  struct Case {
    const char* keys;
    std::vector<int> order;  // of four_records
  };
  const Case cases[] = {
      {"key c\nkey a\n", {2, 1, 0, 3}},
      {"key Alt+C\nkey Alt+D\n", {3, 0, 1, 2}},
      {"key Down\nkey Down\nkey Enter\nkey Enter\n", {2, 3, 0, 1}},
      {"key s\nkey Down\nkey Enter\n", {1, 0, 3, 2}},
      {"key Enter\nkey d\n", {0, 1, 2, 3}},
  };
  for (const Case& test : cases) {
    sort_with(four_records, test.keys);
    Lines expected;
    for (int index : test.order) expected.push_back(four_records[static_cast<std::size_t>(index)]);
    EXPECT_EQ(records_held(), expected) << test.keys;
  }
}

TEST(SortCommand, DropsTheDeletedRecordsKeepingTheRestsOrder) {
  const Lines index = {record_line(deleted + "Recipe 1"), record_line("Recipe 2"), deleted,
                       record_line("Recipe 3"), record_line(deleted + "Recipe 4")};
  sort_with(index, "key c\nkey a\n");
  // Equal on Category and all after it: the kept records may come in either order.
  Lines held = records_held();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_TRUE((held == Lines{index[1], index[3]}) || (held == Lines{index[3], index[1]}));
}

TEST(SortCommand, AStoreOfMarkedRecordsEndsEmptyAndModified) {
  const std::vector<Lines> indexes = {{record_line(deleted + "Only")},
                                      {record_line(deleted + "A"), record_line(deleted + "B")}};
  for (const Lines& index : indexes) {
    sort_with(index, "key r\nkey a\n");
    EXPECT_EQ(store::records.record_count, 0);
    EXPECT_TRUE(store::records.modified);
  }
  sort_with({record_line("Only")}, "key s\nkey d\n");
  EXPECT_EQ(records_held(), Lines{record_line("Only")});
  EXPECT_TRUE(store::records.modified);
}

TEST(SortCommand, EitherPopupDismissedChangesNothing) {
  const Lines index = {record_line("b"), record_line(deleted + "x"), record_line("a")};
  const std::pair<const char*, int> cases[] = {{"key Esc\n", 1}, {"key r\nkey Esc\n", 2}};
  int signals_before = signals_at_start();
  for (auto [keys, signals] : cases) {
    Held held;
    RunResult run = sort_with(index, keys, &held);
    EXPECT_EQ(records_held(), index) << keys;
    EXPECT_FALSE(store::records.modified) << keys;
    EXPECT_EQ(run.attention_signals() - signals_before, signals) << keys;
    EXPECT_EQ(held.pointer, runtime::PointerShape::pointing_hand) << keys;
    EXPECT_FALSE(screen_shows(run.last_screen, "SORT")) << keys;
  }
}

// Records read from a file may be short or hold any byte; the sort takes them as they are.
TEST(SortCommand, ShortLinesAndAnyBytesAreSortedAsTheyStand) {
  const Lines index = {record_line("b"), "Pie", std::string("Pi\0e", 4),
                       "\xe9t\xe9",      "",    record_line("a")};
  sort_with(index, "key r\nkey a\n");
  EXPECT_EQ(records_held(), (Lines{"", std::string("Pi\0e", 4), "Pie", record_line("a"),
                                   record_line("b"), "\xe9t\xe9"}));
}

// The round trip: a marked record dropped, the rest ordered, and the file written in that order.
TEST(SortCommand, TheSortedRecordsAreWrittenInTheirNewOrder) {
  ScratchDirectory directory;
  const Lines index = {record_line("Onion soup"), record_line(deleted + "pple Pie"),
                       record_line("Leek soup")};
  directory.write("kelmar.idx", index_bytes(index));
  run_kelmar(after_about("key Alt+S\nkey r\nkey a\nkey Alt+W\ntype sorted\nkey Enter\n"));
  EXPECT_EQ(directory.read("sorted.idx"), index_bytes({index[2], index[0]}));
  EXPECT_FALSE(store::records.modified);
}

}  // namespace
