// One session through the whole program: Modify changes one pie and marks another deleted,
// Sort drops the marked one and orders the rest, Write keeps them, and Find shows the desserts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::after_about;
using testing_support::index_bytes;
using testing_support::read_text;
using testing_support::record_line;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

TEST(ChangingRecords, ModifySortWriteAndFindInOneSession) {
  ScratchDirectory directory;
  directory.write("kelmar.idx",
                  index_bytes({record_line("Stew", "Main", "Kitchen Notes", "3"),
                               record_line("Apple Pie", "Dessert", "Baking Book", "12"),
                               record_line("PIE CRUST", "Basics", "Pastry Notes", "40"),
                               record_line("Pie", "Dessert", "Diner", "7")}));
  // The search text pie matches Apple Pie, PIE CRUST and Pie, whatever their case. On the first
  // card Esc empties the Recipe so that Apple Tart replaces it, the four Enters pass the fields
  // and y goes on. On the second the Recipe is left empty, which marks the record deleted, and n
  // stops before Pie is reached.
  const std::string modify =
      "key Alt+M\nkey r\ntype pie\nkey Enter\n"
      "key Esc\ntype Apple Tart\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey y\n"
      "key Esc\nkey Enter\nkey n\n";
  const std::string sort_and_write = "key Alt+S\nkey r\nkey a\nkey Alt+W\ntype sorted\nkey Enter\n";
  const std::string find =
      "key Alt+F\nkey s\nkey c\ntype dessert\nkey Enter\n"
      "shot first\nkey n\nshot second\nkey n\nshot summary\nkey Enter\n";
  RunResult run = run_kelmar(after_about(modify + sort_and_write + find));

  // Of the four records loaded PIE CRUST is gone, and the rest stand in order of Recipe: Apple
  // Tart, Pie, Stew.
  EXPECT_EQ(directory.read("sorted.idx"),
            index_bytes({record_line("Apple Tart", "Dessert", "Baking Book", "12"),
                         record_line("Pie", "Dessert", "Diner", "7"),
                         record_line("Stew", "Main", "Kitchen Notes", "3")}));

  const platform::Framebuffer& first = run.shots.at("first");
  EXPECT_EQ(read_text(first, 168, 116, 2), "#1");
  EXPECT_EQ(read_text(first, 248, 150, 11), "Apple Tart ");
  EXPECT_EQ(read_text(first, 248, 170, 8), "Dessert ");
  const platform::Framebuffer& second = run.shots.at("second");
  EXPECT_EQ(read_text(second, 168, 116, 2), "#2");
  // The blank after Pie shows that nothing of the longer Apple Tart, drawn at the same place on
  // the first card, is left behind.
  EXPECT_EQ(read_text(second, 248, 150, 4), "Pie ");
  EXPECT_EQ(read_text(second, 248, 190, 6), "Diner ");
  EXPECT_TRUE(screen_shows(run.shots.at("summary"), "2 matches found!"));
  // Modify raised the flag earlier in this run, so it is off here only because Write lowered it.
  EXPECT_FALSE(store::records.modified) << "written, and Find changes nothing";
  EXPECT_EQ(store::records.record_count, 3);
}

}  // namespace
