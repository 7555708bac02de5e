// The Help command as its user meets it: the help file in the viewer, on the record store lent
// to it and given back.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/windows/window_layout.h"
#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/demo_collection.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::after_about;
using testing_support::demo_file;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;
using testing_support::shows_stacked;

// An alert box sets its message lines 2 pixels further apart than its characters are high.
constexpr int alert_pitch_px = 18;

// The real file system, except that opening or reading the help file fails.
class HelpFileFaults : public platform::files::PosixFileService {
 public:
  // With `open` the file is refused outright; with `read` it opens normally and then each read
  // from it fails.
  enum class Fault { open, read };
  HelpFileFaults(Fault fault, int error_number) : fault_(fault), error_number_(error_number) {}

  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    // Only a path ending in the lower-case name is affected, so the index and other files still
    // work normally.
    const bool help_file = path.ends_with("kelmar.doc");
    if (help_file && fault_ == Fault::open) return error_number_;
    const int result = PosixFileService::open(path, kind, bits, handle);
    // Reads are given only a handle, so the number is kept here for `read` to recognise the help
    // file by.
    if (help_file && result == 0) help_handle_ = handle;
    return result;
  }
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override {
    if (fault_ == Fault::read && handle == help_handle_) return error_number_;
    return PosixFileService::read(handle, buffer, size, got);
  }
  int close(int handle) override {
    // The system gives closed handle numbers out again. Without this reset, a file opened later
    // under the same number would fail its reads as well.
    if (handle == help_handle_) help_handle_ = -1;
    return PosixFileService::close(handle);
  }

 private:
  Fault fault_;
  int error_number_;
  // -1 while the help file is not open, a number that no open file has.
  int help_handle_ = -1;
};

// Run on the demo's 40 records, these keys leave 41 and set the modified flag.
const char* const input_one_record =
    "key Alt+I\ntype Apple pie\nkey Enter\ntype Baking\nkey Enter\n"
    "type Our Book\nkey Enter\ntype 5\nkey Enter\nkey y\n";

// Whether the help window's title bar shows the text: the window over the whole work area,
// with no information line.
bool title_shows(const platform::Framebuffer& screen, std::string_view text) {
  const runtime::WindowElements elements{true, true, true, true, false, true, true, true};
  const runtime::Rect title =
      platform::windows::lay_out_window({0, 20, 640, 460}, elements, 16).title_text;
  // Only the title's rectangle is searched, so the same words in the text below cannot satisfy the
  // check.
  return testing_support::area_shows(screen, title, text);
}

using HelpTest = testing_support::DemoCollectionTest;

TEST_F(HelpTest, ShowsTheHelpFileAndGivesTheRecordsBack) {
  // After Esc closes the viewer, Alt+Z shows the record count as the user sees it; the checks at
  // the end read the store itself.
  RunResult run =
      run_kelmar(after_about("key Alt+H\nshot help\nkey End\nshot end\nkey Esc\n"
                             "shot after\nkey Alt+Z\nshot size\nkey Enter\n"));
  const platform::Framebuffer& help = run.shots.at("help");
  EXPECT_TRUE(screen_shows(help, "KELMAR v3.3  -  HELP"));
  EXPECT_TRUE(title_shows(help, "kelmar.doc" + std::string(16, ' ')))
      << "the title: the file name, 16 blanks, the date and the time";
  // The records share the store with the help text, so a recipe title here would mean that the
  // viewer shows records in place of help lines.
  EXPECT_FALSE(screen_shows(help, "Apple and walnut crumble"));
  EXPECT_TRUE(screen_shows(run.shots.at("end"), "==========="));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "KELMAR v3.3  -  HELP"));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 40 "));
  EXPECT_EQ(store::records.record_count, 40);
  EXPECT_EQ(store::record_line(0).substr(0, 24), "Apple and walnut crumble");
  // Filling the store with help lines and then reloading it must not count as a change to the
  // index.
  EXPECT_FALSE(store::records.modified);
}

TEST_F(HelpTest, WithoutTheHelpFileAnAlertSaysWhereItMustBe) {
  std::filesystem::remove(directory.path() / "kelmar.doc");
  RunResult run = run_kelmar(after_about("key Alt+H\nshot alert\nkey Enter\nshot after\n"));
  const platform::Framebuffer& alert = run.shots.at("alert");
  EXPECT_TRUE(screen_shows(alert, "Kelmar v3.3 - Help"));
  EXPECT_TRUE(shows_stacked(alert, {"KELMAR.DOC must be", "in same directory!"}, alert_pitch_px));
  EXPECT_EQ(run.bells(), 1);
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "KELMAR.DOC must be"));
  EXPECT_EQ(store::records.record_count, 40) << "nothing else happens";
}

TEST_F(HelpTest, TheStartDirectorysHelpFileComesBeforeTheOneBroughtWithTheProgram) {
  std::filesystem::remove(directory.path() / "kelmar.doc");
  // Somewhere else than the start directory, as an installed one is.
  std::filesystem::create_directory(directory.path() / "share");
  directory.write("share/kelmar.doc", "The installed help file\r\n");
  const std::filesystem::path installed = directory.path() / "share";
  struct Case {
    const char* name;
    const char* in_start_directory;  // nullptr: none
    std::string brought;
    const char* shown;  // "": the missing-file alert
  };
  // The start directory's file wins although the brought one exists too. In the last case
  // share/kelmar.doc is still there, but the option names gone.doc, so the alert must appear.
  const Case cases[] = {
      {"the start directory's first", "The start folder's help\r\n",
       (installed / "kelmar.doc").string(), "The start folder's help"},
      {"then the brought one", nullptr, (installed / "kelmar.doc").string(),
       "The installed help file"},
      {"a brought one that is gone", nullptr, (installed / "gone.doc").string(), ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The name is in capitals, so the start directory's file must win even when only its letter
    // case differs from kelmar.doc.
    if (test.in_start_directory) directory.write("KELMAR.DOC", test.in_start_directory);
    RunResult run =
        run_kelmar(after_about("key Alt+H\nshot help\nkey Esc\nkey Enter\n"),
                   [&](platform::Options& options) { options.brought_help_file = test.brought; });
    const platform::Framebuffer& help = run.shots.at("help");
    if (*test.shown == '\0') {
      EXPECT_TRUE(screen_shows(help, "KELMAR.DOC must be"));
    } else {
      EXPECT_TRUE(screen_shows(help, test.shown));
    }
    // Removing a file that is not there does nothing, so this line suits the cases that wrote none
    // and leaves the next case a directory without one.
    std::filesystem::remove(directory.path() / "KELMAR.DOC");
  }
}

TEST_F(HelpTest, AHelpFileMovedFromDosIsFoundInAnyCase) {
  std::filesystem::remove(directory.path() / "kelmar.doc");
  const std::string other_help = "Another help file\r\n";
  struct Case {
    const char* name;
    std::vector<const char*> files;  // kelmar.doc is the demo's help, any other name another
    const char* shown;               // "": the missing-file alert
  };
  // An exact kelmar.doc wins over other spellings, and a single other spelling is accepted. Two
  // other spellings leave no way to choose, so the file counts as missing. The last two cases need
  // a file system that tells letter case apart.
  const Case cases[] = {
      {"in capitals", {"KELMAR.DOC"}, "Another help file"},
      {"mixed", {"Kelmar.Doc"}, "Another help file"},
      {"the exact name before another", {"kelmar.doc", "KELMAR.DOC"}, "=========="},
      {"two others: neither", {"KELMAR.DOC", "Kelmar.doc"}, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The loop variable turns each `const char*` into a `std::string`, so the comparison below is
    // of characters and not of pointers.
    for (std::string file : test.files) {
      directory.write(file, file == "kelmar.doc" ? demo_file("kelmar.doc") : other_help);
    }
    // End brings the file's last lines into view, where the demo's help has its row of equals
    // signs. The one-line file looks the same at either end.
    RunResult run = run_kelmar(after_about("key Alt+H\nkey End\nshot help\nkey Esc\n"));
    const platform::Framebuffer& help = run.shots.at("help");
    if (*test.shown == '\0') {
      EXPECT_TRUE(screen_shows(help, "KELMAR.DOC must be"));
    } else {
      // The title has the name in small letters, whatever the spelling on the disk.
      EXPECT_TRUE(title_shows(help, "kelmar.doc" + std::string(16, ' '))) << "the viewer's title";
      EXPECT_TRUE(screen_shows(help, test.shown));
    }
    EXPECT_EQ(store::records.record_count, 40);
    // A file left here would change the next case: kelmar.doc, for example, would win over the two
    // other spellings.
    for (std::string file : test.files) std::filesystem::remove(directory.path() / file);
  }
}

TEST_F(HelpTest, AfterReadOfAnotherFileTheDefaultIndexComesBack) {
  // Five records, a count that cannot be mistaken for the default index's 40.
  directory.write("other.idx", testing_support::numbered_index(5));
  run_kelmar(
      after_about("key Alt+C\nkey y\nkey Alt+R\ntype other.idx\nkey Enter\n"
                  "key Alt+H\nkey Esc\n"));
  // What comes back after Help is the default index read anew, not the file that was in the store
  // when Help was chosen.
  EXPECT_EQ(store::records.record_count, 40);
  EXPECT_EQ(store::record_line(0).substr(0, 24), "Apple and walnut crumble");
}

TEST_F(HelpTest, OnAnEmptyStoreTheStoreIsEmptyAfterwards) {
  // With no default index there is nothing to load at the start and nothing to reload after Help;
  // the help lines must not stay behind as records.
  std::filesystem::remove(directory.path() / "kelmar.idx");
  RunResult run = run_kelmar(after_about("key Alt+H\nshot help\nkey Esc\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("help"), "KELMAR v3.3  -  HELP"));
  EXPECT_EQ(store::records.record_count, 0);
}

TEST_F(HelpTest, UnsavedChangesAreAskedAbout) {
  // The answer n must leave both the added record and the modified flag as they were.
  RunResult kept =
      run_kelmar(after_about(std::string(input_one_record) + "key Alt+H\nshot question\nkey n\n"));
  const platform::Framebuffer& question = kept.shots.at("question");
  EXPECT_TRUE(shows_stacked(
      question, {"You have modified your index", "file; data will be lost.", "Continue anyways?"},
      alert_pitch_px));
  EXPECT_EQ(store::records.record_count, 41) << "No changes nothing";
  EXPECT_TRUE(store::records.modified);

  run_kelmar(after_about(std::string(input_one_record) + "key Alt+H\nkey Enter\nshot help\n"));
  EXPECT_TRUE(store::records.modified) << "Enter takes the default button, No";

  // The answer y gives up the added record: the store is lent to the viewer and then filled from
  // the index on disk, so 41 records become 40 and the modified flag is cleared.
  RunResult shown = run_kelmar(
      after_about(std::string(input_one_record) + "key Alt+H\nkey y\nshot help\nkey Esc\n"));
  EXPECT_TRUE(screen_shows(shown.shots.at("help"), "KELMAR v3.3  -  HELP"));
  EXPECT_EQ(store::records.record_count, 40) << "the default index, without the new record";
  EXPECT_FALSE(store::records.modified);
}

TEST_F(HelpTest, AHelpFileWithNoLinesShowsAnEmptyWindowThatCloses) {
  // Both contents give no lines, since the loader leaves out text after the last line feed.
  for (const char* bytes : {"", "text without a line end"}) {
    directory.write("kelmar.doc", bytes);
    // Each movement key is tried with nothing to move over. The count shown by Alt+Z then proves
    // that Esc closed the window and that the records came back.
    RunResult run = run_kelmar(after_about(
        "key Alt+H\nkey PgDn\nkey End\nkey Down\nkey Right\nshot help\nkey Esc\nkey Alt+Z\n"
        "shot size\nkey Enter\n"));
    EXPECT_TRUE(screen_shows(run.shots.at("help"), "kelmar.doc")) << bytes;
    EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 40 ")) << bytes;
  }
}

TEST_F(HelpTest, ABinaryHelpFileWithLongLinesIsShownAsTheLoaderGivesIt) {
  std::string bytes(5000, 'w');
  bytes += "\n";
  // All 256 byte values, zero and the control characters included; byte 10 among them splits this
  // part into two lines. The counter is an `int` because an 8-bit one could never reach 256.
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  bytes += "\n";
  directory.write("kelmar.doc", bytes);
  RunResult run = run_kelmar(after_about("key Alt+H\nshot help\nkey End\nkey Esc\n"));
  // A run of 40 is enough to show that the line of 5,000 characters is on the screen, without
  // fixing how much of it fits in the window.
  EXPECT_TRUE(screen_shows(run.shots.at("help"), std::string(40, 'w')));
  EXPECT_EQ(store::records.record_count, 40);
}

TEST_F(HelpTest, AHelpFileLongerThanTheStoreShowsWhatFits) {
  // Room for 20 records: the demo's first 20 come in at start-up, and 20 lines of the help file.
  // Enter first: the notice that the demo did not fit; the reload after Help does not repeat it.
  RunResult run = run_kelmar("key Enter\n" + after_about("key Alt+H\nkey End\nwait 2\nshot end\n"
                                                         "key Esc\nshot after\n"),
                             [](platform::Options& options) { options.memory_bytes = 20 * 75; });
  // 20 * 75 bytes of memory hold 20 entries, so the 20th line of the file must be the last one
  // shown; twenty reads leave it in `line`.
  std::istringstream help(demo_file("kelmar.doc"));
  std::string line;
  for (int number = 0; number < 20; ++number) std::getline(help, line);
  // An empty string would be no evidence on the screen, so the check below needs a line with text
  // in it.
  ASSERT_FALSE(line.empty());
  EXPECT_TRUE(screen_shows(run.shots.at("end"), line)) << "the 20th line is the last";
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "fit in memory."));
  // The reload has the same limit as the start: 20 of the demo's 40 records fit.
  EXPECT_EQ(store::records.record_count, 20);
}

TEST_F(HelpTest, AHelpFileThatCannotBeOpenedIsReportedAndTheStoreStays) {
  // `EACCES` is 13 on Linux, the number that the alert shows.
  HelpFileFaults refused(HelpFileFaults::Fault::open, EACCES);
  // Declared after the faulty service, so it is destroyed first and never outlives the service it
  // installed.
  testing_support::InstalledFileService installed(refused);
  // There is no key y for the question about unsaved changes, yet the error appears: the file is
  // opened before that question is asked and before the store is touched.
  RunResult run =
      run_kelmar(after_about(std::string(input_one_record) + "key Alt+H\nshot error\nkey Enter\n"));
  EXPECT_TRUE(
      shows_stacked(run.shots.at("error"), {"Error #13", "Permission denied"}, alert_pitch_px));
  EXPECT_EQ(store::records.record_count, 41) << "the records as they were, the new one kept";
  EXPECT_TRUE(store::records.modified);
}

TEST_F(HelpTest, AReadThatFailsIsReportedAndTheStoreIsGivenBack) {
  // Here the open succeeds and the failure comes later, during loading, when the store may already
  // be lent. `EIO` is 5 on Linux.
  HelpFileFaults failing(HelpFileFaults::Fault::read, EIO);
  testing_support::InstalledFileService installed(failing);
  RunResult run = run_kelmar(after_about("key Alt+H\nshot error\nkey Enter\nshot after\n"));
  EXPECT_TRUE(
      shows_stacked(run.shots.at("error"), {"Error #5", "Input/output error"}, alert_pitch_px));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "kelmar.doc")) << "no viewer";
  // The count and the first title together show that the index is back, with no help lines among
  // the records.
  EXPECT_EQ(store::records.record_count, 40);
  EXPECT_EQ(store::record_line(0).substr(0, 24), "Apple and walnut crumble");
}

}  // namespace
