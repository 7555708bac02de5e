// The host window's title: the program, the file, the number of records and the mark of
// unsaved changes, as the program's state changes; the picture itself stays as it was.

#include "app/host_title.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "tests/support/demo_collection.h"
#include "tests/support/harness.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::after_about;

// Calls the formatter directly, without running the program. The count is grouped by commas every
// three digits, so 999 stays plain while 1234 reads 1,234, and the asterisk follows the closing
// parenthesis only when the changes flag is set.
TEST(HostTitle, NamesTheFileCountsWithThousandsAndMarksChanges) {
  struct Case {
    const char* file;
    std::int64_t count;
    bool modified;
    const char* expected;
  };
  const Case cases[] = {
      {"kelmar.idx", 0, false, "Kelmar v3.3 - kelmar.idx (0)"},
      {"RECIPES.IDX", 1234, true, "Kelmar v3.3 - RECIPES.IDX (1,234) *"},
      {"big.idx", 999, false, "Kelmar v3.3 - big.idx (999)"},
      {"big.idx", 1000000, false, "Kelmar v3.3 - big.idx (1,000,000)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::host_title_text("Kelmar v3.3", c.file, c.count, c.modified), c.expected);
  }
}

using HostTitleRun = testing_support::DemoCollectionTest;

TEST_F(HostTitleRun, FollowsTheRecordsTheChangesAndTheFileWritten) {
  struct Case {
    const char* name;
    std::string script;
    const char* title;
  };
  // Ends right after the answer to the data question, with no Esc, so the case that uses it goes
  // straight on to Alt+C.
  const std::string typed =
      "key Alt+I\ntype Apple pie\nkey Enter\ntype Baking\nkey Enter\ntype Our Book\n"
      "key Enter\ntype 5\nkey Enter\nkey y\n";
  // Clearing drops the file name and the count, but not the mark of a record typed before it. A
  // deletion shows at first by the mark alone: the count stays 40 while Modify is still open.
  const Case cases[] = {
      {"at start-up", "", "Kelmar v3.3 - kelmar.idx (40)"},
      {"Help open over the records", "key Alt+H\n", "Kelmar v3.3 - kelmar.idx (40)"},
      {"cleared with a record unsaved", typed + "key Alt+C\nkey y\n", "Kelmar v3.3 (0) *"},
      {"a record typed in",
       "key Alt+I\ntype Apple pie\nkey Enter\ntype Baking\nkey Enter\ntype Our Book\n"
       "key Enter\ntype 5\nkey Enter\nkey y\nkey Esc\n",
       "Kelmar v3.3 - kelmar.idx (41) *"},
      {"cleared", "key Alt+C\nkey y\n", "Kelmar v3.3 (0)"},
      {"a record deleted, while Modify still asks for another match",
       "key Alt+M\nkey r\ntype crumble\nkey Enter\nkey Esc\nkey Enter\n",
       "Kelmar v3.3 - kelmar.idx (40) *"},
      {"written to another file", "key Alt+W\ntype other\nkey Enter\n",
       "Kelmar v3.3 - other.idx (40)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string title;
    testing_support::RunResult run =
        testing_support::run_kelmar(after_about(test.script), [&](platform::Options& options) {
          // The machine is at hand only inside this callback, so its title is copied out to a
          // local that outlives the run.
          options.on_run_end = [&](const platform::Machine& machine) {
            title = machine.host_title();
          };
        });
    EXPECT_EQ(title, test.title);
    // The title belongs to the host's window and must not turn up in the program's own picture.
    EXPECT_FALSE(testing_support::screen_shows(run.last_screen, test.title));
  }
}

// While the start asks about a journal's changes, the title names the file as it was loaded.
TEST_F(HostTitleRun, NamesTheFileLoadedWhileTheJournalsQuestionIsAsked) {
  testing_support::StateDirectory state;
  // This run leaves its journal behind by ending as a crash; the state folder declared above spans
  // both runs, so the second one finds it.
  testing_support::run_kelmar(after_about("key Alt+C\nkey y\nkey Alt+I\nkey y\ntype Apple pie\n"
                                          "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey y\n"),
                              testing_support::end_as_a_crash);
  std::string title;
  // The script stops with the question unanswered, so the title is read while it still stands.
  testing_support::RunResult run =
      testing_support::run_kelmar("shot question\n", [&](platform::Options& options) {
        options.script_end = platform::ScriptEnd::as_crash;
        options.on_run_end = [&](const platform::Machine& machine) {
          title = machine.host_title();
        };
      });
  // An ordinary start gives the same title, so without the question on the screen the next check
  // would prove nothing.
  ASSERT_TRUE(testing_support::screen_shows(run.shots.at("question"), "Recover them?"));
  EXPECT_EQ(title, "Kelmar v3.3 - kelmar.idx (40)");
}

}  // namespace
