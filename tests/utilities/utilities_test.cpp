// The companion utilities on real files in a scratch folder, each run on a pseudo-terminal as
// the tool runner runs it and answered key by key.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal/terminal_state.h"
#include "tests/support/child_process.h"
#include "tests/support/harness.h"
#include "tests/utilities/utility_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::present;
using testing_support::ScratchDirectory;
using testing_support::Session;

// Names that a shell or an option parser would take apart, and non-ASCII ones.
const std::vector<std::string> awkward_names = {"plain",  "two words",  "-rf",
                                                "--help", "Grüße café", " leading blank"};

// A utility that does not start (absent, or out of the user's reach) ends its session at once
// with the failure reported; the child ends by an alarm if the session reads on for ever.
TEST(UtilitySession, AUtilityThatCannotStartEndsTheSessionAtOnce) {
  // The session runs in a child process because the default action of the alarm signal ends the
  // process that set it: only the child is lost then, not the whole test run.
  int status = testing_support::in_child([] {
    ::alarm(20);
    // A session without a utility is expected to raise test failures in its constructor and in its
    // waits. The reporter below collects them in this array instead of letting them count against
    // the test, and gives reporting back when its block ends.
    testing::TestPartResultArray failures;
    int exit_code = 0;
    {
      testing::ScopedFakeTestPartResultReporter reporter(&failures);
      Session session("no-such.exe");
      session.answer("Old name: ", "a");
      exit_code = session.finish();
    }
    // The child passes its verdict on as an exit status, 0 for success: at least one failure was
    // reported, and finish() gave the -1 that stands for no child.
    return failures.size() > 0 && exit_code == -1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "-1: the session did not end";
}

// Each name gets its own scratch folder and its own run. Both checks are needed: the old name must
// be gone, and the contents must be found under the new one, which a copy or an empty new file
// would not satisfy.
TEST(Chname, RenamesAnyNameAsTyped) {
  for (const std::string& name : awkward_names) {
    ScratchDirectory scratch;
    scratch.write(name, "contents");
    Session session("chname.exe");
    session.answer("Old name: ", name);
    session.answer("New name: ", name + ".new");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_FALSE(present(scratch.path() / name)) << name;
    EXPECT_EQ(scratch.read(name + ".new"), "contents") << name;
  }
}

// The three refusals run one after another in the same folder, and both files are read again after
// each run, so damage done by one case shows up under that case's trace.
TEST(Chname, NeverReplacesAFileAndSaysWhyItCannotRename) {
  struct Refusal {
    const char* old_name;
    const char* new_name;  // nullptr: the question is not asked
    const char* reason;
  };
  const Refusal refusals[] = {
      {"old", "taken", "That name is already taken."},
      {"missing", nullptr, "No such file or folder."},
      {"", nullptr, "Nothing renamed."},
  };
  ScratchDirectory scratch;
  scratch.write("old", "old contents");
  scratch.write("taken", "taken contents");
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string("old name \"") + refusal.old_name + "\"");
    Session session("chname.exe");
    session.answer("Old name: ", refusal.old_name);
    // A missing or empty old name is refused straight after the first prompt. Answering a second
    // prompt here would wait for text that does not come, and fail.
    if (refusal.new_name != nullptr) session.answer("New name: ", refusal.new_name);
    EXPECT_TRUE(session.expect(refusal.reason));
    session.finish();
    EXPECT_EQ(scratch.read("old"), "old contents");
    EXPECT_EQ(scratch.read("taken"), "taken contents");
  }
}

// The question is answered with type() and not answer(), as a single key without a carriage
// return. The two runs use a lower-case n and an upper-case Y on the same file, so the first must
// leave it there for the second.
TEST(Erase, ErasesOnlyAfterYes) {
  ScratchDirectory scratch;
  // The name begins like an option and holds a space: a utility that handed it to another command
  // unquoted would act on something else.
  scratch.write("-i recipe", "x");
  {
    Session session("erase.exe");
    session.answer("File to erase: ", "-i recipe");
    EXPECT_TRUE(session.expect("Erase -i recipe? (Y/N) "));
    session.type("n");
    EXPECT_TRUE(session.expect("Nothing erased."));
    session.finish();
  }
  // finish() has waited for the utility's end by now, so the folder is no longer changing when it
  // is looked at.
  EXPECT_TRUE(present(scratch.path() / "-i recipe"));
  {
    Session session("erase.exe");
    session.answer("File to erase: ", "-i recipe");
    EXPECT_TRUE(session.expect("(Y/N) "));
    session.type("Y");
    EXPECT_TRUE(session.expect("-i recipe is erased."));
    session.finish();
  }
  EXPECT_FALSE(present(scratch.path() / "-i recipe"));
}

// The folder must still be there after both refusals. The messages are matched as parts of the
// output, so whatever the utility writes around them does not matter.
TEST(Erase, RefusesAFolderAndAMissingFile) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "folder");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder", "it is a folder (use Delete folder)."}, {"missing", "No such file or folder."}};
  for (const auto& [name, message] : cases) {
    Session session("erase.exe");
    session.answer("File to erase: ", name);
    EXPECT_TRUE(session.expect(message)) << name << ":\n" << session.output();
    session.finish();
  }
  EXPECT_TRUE(fs::is_directory(scratch.path() / "folder"));
}

TEST(Folders, CreateAndDeleteAFolderAndSayWhyNot) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "full");
  scratch.write("full/recipe", "x");
  scratch.write("a file", "x");
  struct Case {
    std::string utility, prompt, name, message;
  };
  // The order matters, since all cases share one folder: the first creates "--new folder" and the
  // third deletes it again. The "full" folder serves both as a taken name and as one that cannot
  // be deleted.
  const std::vector<Case> cases = {
      {"newfold.exe", "New folder name: ", "--new folder", "Folder --new folder is created."},
      {"newfold.exe", "New folder name: ", "full", "That name is already taken."},
      {"dropfold.exe", "Folder to delete: ", "--new folder", "Folder --new folder is deleted."},
      {"dropfold.exe", "Folder to delete: ", "full", "The folder is not empty."},
      {"dropfold.exe", "Folder to delete: ", "a file", "it is not a folder."},
      {"dropfold.exe", "Folder to delete: ", "missing", "No such file or folder."},
  };
  for (const Case& test : cases) {
    Session session(test.utility);
    session.answer(test.prompt, test.name);
    EXPECT_TRUE(session.expect(test.message)) << test.utility << " " << test.name << ":\n"
                                              << session.output();
    EXPECT_EQ(session.finish(), 0);
    if (test.name == "--new folder") {
      // One comparison covers both directions: after newfold.exe the folder must exist, after
      // dropfold.exe it must not.
      EXPECT_EQ(fs::is_directory(scratch.path() / test.name), test.utility == "newfold.exe");
    }
  }
  EXPECT_TRUE(present(scratch.path() / "full/recipe"));
}

// Only the label of the free bytes is checked, because that number can change between two readings
// while other programs write. The total is compared digit by digit with what statvfs gives.
TEST(Avail, ShowsTheFreeAndTotalBytesOfTheFileSystem) {
  ScratchDirectory scratch;
  struct statvfs disk {};
  ASSERT_EQ(statvfs(".", &disk), 0);
  Session session("avail.exe");
  EXPECT_TRUE(session.expect("Free bytes:  "));
  EXPECT_TRUE(session.expect("Total bytes: "));
  std::string total =
      std::to_string(static_cast<unsigned long long>(disk.f_frsize) * disk.f_blocks);
  // 13 is the length of "Total bytes: ", so the text starts at the first digit. The next line
  // takes out the grouping commas, turning 1,234 into 1234, and the comparison looks only at as
  // many characters as the expected number has.
  std::string shown = session.output().substr(session.output().rfind("Total bytes: ") + 13);
  shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());
  EXPECT_EQ(shown.substr(0, total.size()), total);
  session.finish();
}

// Each expect() searches on from the end of the last match, so the sequence also checks the order:
// the folder, the odd name, the first pause, then file139, the size of recipe.idx and the totals.
// The totals are 40 empty files and two others, 1,234 + 1 = 1,235 bytes.
TEST(Listing, ListsNamesSizesAndFoldersAScreenAtATime) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "a folder");
  scratch.write("recipe.idx", std::string(1234, 'x'));
  // The name holds an escape sequence that would clear the terminal. The listing must show its
  // escape byte as a question mark, and the last check makes sure that the raw sequence is nowhere
  // in the output.
  scratch.write("evil\x1b[2Jname", "x");
  for (int i = 0; i < 40; ++i) scratch.write("file" + std::to_string(100 + i), "");
  Session session("listing.exe", 30);
  EXPECT_TRUE(session.expect("a folder"));
  EXPECT_TRUE(session.expect("<DIR>"));
  EXPECT_TRUE(session.expect("evil?[2Jname"));
  EXPECT_TRUE(session.expect("-- More --"));
  // file139 is the last of the forty, so its absence shows that the listing really stopped at the
  // pause.
  EXPECT_EQ(session.output().find("file139"), std::string::npos);
  session.type(" ");
  EXPECT_TRUE(session.expect("file139"));
  EXPECT_TRUE(session.expect("1,234"));
  EXPECT_TRUE(session.expect("42 files, 1 folders, 1,235 bytes"));
  session.finish();
  EXPECT_EQ(session.output().find("\x1b[2J"), std::string::npos);
}

// The rows of a terminal of 30 rows, as the program's own terminal shows the output.
std::vector<std::string> rows_shown(const std::string& output) {
  // The terminal needs a client to report to. Replies, bells and damage are dropped, as only the
  // final rows are read.
  struct Quiet : platform::terminal::TerminalClient {
    void send_to_program(std::string_view) override {}
    void bell() override {}
    void damaged(platform::terminal::CellRect) override {}
  } client;
  auto terminal = platform::terminal::make_terminal_state(30, 80, client);
  terminal->take_output(output);
  std::vector<std::string> rows;
  for (int row = 0; row < terminal->rows(); ++row) {
    std::string text = terminal->row_text(row);
    // Trailing blanks are cut. On a blank row find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the row becomes an empty string.
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return rows;
}

TEST(Listing, EachScreenFitsWithTheTitleOnTheFirst) {
  ScratchDirectory scratch;
  for (int i = 0; i < 70; ++i) scratch.write("file" + std::to_string(100 + i), "");
  Session session("listing.exe", 30);
  ASSERT_TRUE(session.expect("-- More --"));
  std::vector<std::string> first = rows_shown(session.output());
  EXPECT_EQ(first[0], "Directory");
  EXPECT_EQ(first[1], "---------");
  EXPECT_EQ(first[2], "");
  EXPECT_TRUE(first[3].starts_with("Folder /")) << first[3];
  // Four rows of heading and one for the prompt leave 25 names: row 4 shows file100 and row 28
  // shows file124.
  for (int row = 4; row < 29; ++row) {
    EXPECT_TRUE(first[row].starts_with("file" + std::to_string(96 + row) + " ")) << first[row];
  }
  EXPECT_TRUE(first[29].starts_with("-- More --"));
  // The next screen: the 29 names after those, none skipped.
  session.type(" ");
  ASSERT_TRUE(session.expect("-- More --"));
  // The whole output since the start is replayed, first screen included, so the rows are what
  // stands on the terminal after the second page. Row 0 must show file125 and row 28 file153.
  std::vector<std::string> second = rows_shown(session.output());
  for (int row = 0; row < 29; ++row) {
    EXPECT_TRUE(second[row].starts_with("file" + std::to_string(125 + row) + " ")) << second[row];
  }
  EXPECT_TRUE(second[29].starts_with("-- More --"));
  // file154 to file169 are still to come. The q at the pause leaves them out, and finish() then
  // waits for the closing prompt.
  session.type("q");
  session.finish();
}

}  // namespace
