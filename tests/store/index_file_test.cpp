// The index file on disk as the user meets it: the start-up load, Read, the reload and Write
// with its backup, run in the whole program from scripts; and the file-name rules alone.

#include "store/index_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "platform/system/memory_service.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FaultyFileService;
using testing_support::FileCall;
using testing_support::InstalledFileService;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// A record line of exactly 75 characters, without its line end.
std::string record(const std::string& recipe, const std::string& category = "Dessert",
                   const std::string& source = "Kitchen Notes", int page = 12) {
  return testing_support::record_line(recipe, category, source, std::to_string(page));
}

// Makes the bytes of a whole index file: 75 characters and a two-byte line end for a full record,
// so three records give 231 bytes.
std::string index_of(const std::vector<std::string>& lines) {
  return testing_support::index_bytes(lines);
}

const std::vector<std::string> three_records = {record("Apple pie"), record("Onion soup", "Soup"),
                                                record("Bread", "Baking", "Flour & Water", 7)};

// Closes the about box that start-up ends with, then goes on with the script. Where start-up shows
// an alert first, the test puts a key Enter in front.
std::string after_about(const std::string& script) {
  return "key Space\n" + script;
}

// The store is global and keeps its contents after run_kelmar returns, which is why the tests can
// look at the records once the run is over.
std::vector<std::string> stored_lines() {
  std::vector<std::string> lines;
  for (std::int32_t slot = 0; slot < store::records.record_count; ++slot) {
    lines.emplace_back(store::record_line(slot));
  }
  return lines;
}

// Memory for five lines of 75 bytes gives five slots but a capacity of 4, one less. A load may
// fill all five slots, and the size box then shows 4 - 5 = -1 as the room left.
void memory_for_capacity_4(platform::Options& options) {
  options.memory_bytes = 5 * 75;
}

// Gives each test a directory of its own, which is also where the program finds kelmar.idx and
// puts files with bare names. Tests that loop over cases may make a further ScratchDirectory,
// which takes over that role for the round.
class IndexFiles : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return (directory.path() / name).string(); }
  // Compared as a whole set, so a temporary file left behind by a write fails the test as surely
  // as a missing file.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory.path())) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  ScratchDirectory directory;
};

// --- The file-name rules

TEST(IndexFileNames, IndexExtensionAndBackupName) {
  struct Case {
    const char* chosen;
    const char* written;
    const char* backup;
  };
  // An extension is added where the file name has no dot, and a dot in a directory's name does not
  // count. The backup name cuts at the first dot of the file name, so "a.b.c" gives "a.bak", and
  // "x.bak" is its own backup name, a case that Write must refuse.
  const Case cases[] = {
      {"/r/RECIPES", "/r/RECIPES.idx", "/r/RECIPES.bak"},
      {"/r/RECIPES.TXT", "/r/RECIPES.TXT", "/r/RECIPES.bak"},
      {"/r/RECIPES.IDX", "/r/RECIPES.IDX", "/r/RECIPES.bak"},
      {"/old.dir/RECIPES", "/old.dir/RECIPES.idx", "/old.dir/RECIPES.bak"},
      {"/r/a.b.c", "/r/a.b.c", "/r/a.bak"},
      {"test", "test.idx", "test.bak"},
      {"/r/x.bak", "/r/x.bak", "/r/x.bak"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(store::with_index_extension(test.chosen), test.written) << test.chosen;
    EXPECT_EQ(store::backup_name(store::with_index_extension(test.chosen)), test.backup)
        << test.chosen;
  }
  EXPECT_EQ(store::file_name_part("/home/ann/MAIN.IDX"), "MAIN.IDX");
  EXPECT_EQ(store::file_name_part("MAIN.IDX"), "MAIN.IDX");
}

TEST(IndexFileNames, BrowseMaskKeepsTheDirectory) {
  app::settings.browse_path = "/home/ann/recipes/MAIN.IDX";
  // Works in place on the setting: what stands up to the last slash is kept and the file name
  // gives way to the mask. Without a slash the mask is all that remains.
  store::set_browse_mask();
  EXPECT_EQ(app::settings.browse_path, "/home/ann/recipes/*.idx");
  app::settings.browse_path = "MAIN.IDX";
  store::set_browse_mask();
  EXPECT_EQ(app::settings.browse_path, "*.idx");
}

// --- Loading at start-up: the loader's rules and the file type check

TEST_F(IndexFiles, StartUpLoadCases) {
  std::string r = record("Apple pie");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
    bool incorrect_type;
  };
  // The first line decides the file type, so a short or overlong one refuses the whole file, while
  // later lines may have other lengths. A line of 300 characters is cut into pieces of 261 and 39,
  // a last line without its line end is dropped, and a final Ctrl+Z is no record. The accented
  // name is 11 bytes long, so substr(11) keeps that record at 75.
  const std::vector<Case> cases = {
      {"three records", index_of(three_records), three_records, false},
      {"LF only", r + "\n" + r + "\n", {r, r}, false},
      {"no final line end", r + "\r\n" + r, {r}, false},
      {"a 10-character second line", r + "\r\n0123456789\r\n", {r, "0123456789"}, false},
      {"a 300-character line",
       r + "\r\n" + std::string(300, 'x') + "\r\n",
       {r, std::string(261, 'x'), std::string(39, 'x')},
       false},
      {"DOS bytes and a final Ctrl+Z",
       "Cr\x82me br\x81l\x82" + r.substr(11) + "\r\n\x1a",
       {"Cr\x82me br\x81l\x82" + r.substr(11)},
       false},
      {"empty file", "", {}, true},
      {"a short first line", "short\r\n" + r + "\r\n", {}, true},
      {"a 300-character first line", std::string(300, 'x') + "\r\n", {}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    directory.write("kelmar.idx", test.bytes);
    RunResult run = run_kelmar("shot start\nkey Enter\nkey Space\n");
    EXPECT_EQ(stored_lines(), test.records);
    EXPECT_FALSE(store::records.modified);
    EXPECT_EQ(screen_shows(run.shots.at("start"), "Incorrect file type!"), test.incorrect_type);
    // A load of the default index at start-up does not make it the current file, unlike a file
    // given on the command line.
    EXPECT_EQ(store::records.current_file_name, "");
  }
}

// kelmar FILE: the file given is loaded in place of kelmar.idx by the start-up load's rules and
// becomes the current file: the title's name and Write's default name.
TEST_F(IndexFiles, AFileGivenIsLoadedAtStartUpInPlaceOfKelmarIdx) {
  // A decoy with one record: if it were loaded instead, the contents and the count in the title
  // would both be wrong.
  directory.write("kelmar.idx", index_of({record("Not this one")}));
  fs::create_directory(directory.path() / "books");
  directory.write("books/soups.idx", index_of(three_records));
  const std::string given = path("books/soups.idx");
  std::string title;
  auto given_file = [&](platform::Options& options) {
    options.index_file = given;
    // The title is taken in a callback because the machine belongs to the run and cannot be asked
    // after run_kelmar has returned.
    options.on_run_end = [&](const platform::Machine& machine) { title = machine.host_title(); };
  };
  RunResult run = run_kelmar(after_about(""), given_file);
  EXPECT_EQ(stored_lines(), three_records);
  EXPECT_EQ(store::records.current_file_name, given);
  EXPECT_FALSE(store::records.modified);
  EXPECT_EQ(title, "Kelmar v3.3 - soups.idx (3)");
  run = run_kelmar(after_about("key Alt+W\nshot write\nkey Esc\n"), given_file);
  EXPECT_TRUE(screen_shows(run.shots.at("write"), "soups.idx"));
  EXPECT_TRUE(screen_shows(run.shots.at("write"), "books"));

  // The same path now holds something that is no index. The load is refused and the store stays
  // empty, but the name given remains the current file.
  directory.write("books/soups.idx", "short\r\n");
  run = run_kelmar("shot start\nkey Enter\nkey Space\n", given_file);
  EXPECT_TRUE(screen_shows(run.shots.at("start"), "Incorrect file type!"));
  EXPECT_EQ(store::records.record_count, 0);
  EXPECT_EQ(store::records.current_file_name, given);
}

TEST_F(IndexFiles, StartUpLoadFillsNoMoreThanTheSlotsAndSaysSo) {
  struct Case {
    int lines;
    bool told;
  };
  // Five slots are there, so nine and six lines both overflow, six by a single record, while five
  // fit exactly and must bring no alert.
  for (Case test : {Case{9, true}, Case{6, true}, Case{5, false}}) {
    SCOPED_TRACE(test.lines);
    directory.write("kelmar.idx", index_of(std::vector<std::string>(test.lines, record("Pie"))));
    // The Enter for the alert is put in only where one is expected; the about box then gets its
    // Space in every case, and the size box can be opened.
    RunResult run = run_kelmar("shot start\n" + std::string(test.told ? "key Enter\n" : "") +
                                   after_about("key Alt+Z\nshot size\n"),
                               memory_for_capacity_4);
    EXPECT_EQ(store::records.record_count, 5);
    EXPECT_TRUE(screen_shows(run.shots.at("size"), "Room left: -1"));
    EXPECT_EQ(screen_shows(run.shots.at("start"), "Only 5 of the file's records"), test.told);
    EXPECT_EQ(screen_shows(run.shots.at("start"), "fit in memory."), test.told);
  }
}

// A file of many megabytes is split by several threads at once, and the slots may end in any
// of their parts: the records that fit are the file's first ones, in order, and the user is
// told of the rest.
TEST_F(IndexFiles, ALargeFileSplitInPartsFillsNoMoreThanTheSlotsAndSaysSo) {
  constexpr int capacity = 50'000;
  std::string bytes;
  // 120,000 lines of 77 bytes make about 9.2 million bytes, more than twice what the 50,001 slots
  // can take.
  for (int number = 1; number <= 120'000; ++number) {
    bytes += record("Pie " + std::to_string(number)) + "\r\n";
  }
  directory.write("kelmar.idx", bytes);
  RunResult run = run_kelmar("shot start\nkey Enter\n", [](platform::Options& options) {
    options.memory_bytes = (capacity + 1) * store::record_length;
  });
  ASSERT_EQ(store::records.record_count, capacity + 1);
  EXPECT_TRUE(screen_shows(run.shots.at("start"), "Only 50001 of the file's records"));
  // Looks at both ends and the middle of the slots. Slots count from 0 and the pies from 1, so
  // slot 50,000 must hold "Pie 50001"; a part put in the wrong place would show another number.
  for (int slot : {0, 1, 25'000, capacity - 1, capacity}) {
    EXPECT_EQ(store::record_line(slot), record("Pie " + std::to_string(slot + 1))) << slot;
  }
}

// Writing over the file whose end did not fit would drop that end: the user is asked first,
// and once the file holds what memory holds there is nothing more to ask.
TEST_F(IndexFiles, AWriteOverAFileThatDidNotFitAsksBeforeItDropsTheRest) {
  const std::string nine = index_of(std::vector<std::string>(9, record("Pie")));
  const std::string five = index_of(std::vector<std::string>(5, record("Pie")));
  struct Case {
    const char* keys;  // after the Write's selector
    std::string index;
    std::string backup;  // "" when none is made
  };
  // The answer to the existing file, R or B, comes first and the question about the dropped
  // records second. With B and then W the backup receives all nine records, so nothing is lost
  // from the disk.
  const Case cases[] = {
      {"key R\nshot question\nkey C\n", nine, ""},
      {"key R\nshot question\nkey Esc\n", nine, ""},
      {"key R\nshot question\nkey Enter\n", nine, ""},  // Cancel is the default
      {"key R\nshot question\nkey W\n", five, ""},
      {"key B\nshot question\nkey W\n", five, nine},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.keys);
    ScratchDirectory scratch;
    scratch.write("kelmar.idx", nine);
    // The first Enter closes the start-up alert. After the Write under test the script starts the
    // same Write again, to see whether the question is still asked.
    RunResult run = run_kelmar(
        "key Enter\n" +
            after_about(std::string("key Alt+W\ntype kelmar.idx\nkey Enter\n") + test.keys +
                        "key Alt+W\ntype kelmar.idx\nkey Enter\n"
                        "key R\nshot again\nkey C\n"),
        memory_for_capacity_4);
    const platform::Framebuffer& question = run.shots.at("question");
    EXPECT_TRUE(screen_shows(question, "Only 5 of the file's 9 records"));
    EXPECT_TRUE(screen_shows(question, "Writing drops the rest."));
    EXPECT_EQ(scratch.read("kelmar.idx"), test.index);
    // A backup that was not made reads as the empty string here, so the same comparison covers
    // both outcomes.
    EXPECT_EQ(scratch.read("kelmar.bak"), test.backup);
    // The index still being the nine records means that nothing was written, and then the question
    // must come again. After a write the file holds the same five records as memory, and it must
    // not.
    EXPECT_EQ(screen_shows(run.shots.at("again"), "Writing drops the rest."), test.index == nine);
  }

  // Another file takes the records without a question; a Read of a file that does not fit
  // says so as the start-up load does.
  directory.write("long.idx", nine);
  RunResult run =
      run_kelmar(after_about("key Alt+R\ntype long.idx\nkey Enter\nshot read\nkey Enter\n"
                             "key Alt+W\ntype other.idx\nkey Enter\nshot other\n"),
                 memory_for_capacity_4);
  EXPECT_TRUE(screen_shows(run.shots.at("read"), "Only 5 of the file's records"));
  EXPECT_FALSE(screen_shows(run.shots.at("other"), "Writing drops the rest."));
  // The five records in memory are what goes out; the four that did not fit are missing from the
  // new file but still stand in long.idx.
  EXPECT_EQ(directory.read("other.idx"), five);
}

TEST_F(IndexFiles, SizeAfterStartUpShowsTheRecordsLoaded) {
  directory.write("kelmar.idx", index_of(three_records));
  RunResult run = run_kelmar(after_about("key Alt+Z\nshot size\n"));
  // The blank after the number is part of the text looked for, so that a number such as 30 would
  // not pass as 3.
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 3 "));
}

TEST_F(IndexFiles, AStartUpLoadThatFailsReportsAndStartUpGoesOn) {
  directory.write("kelmar.idx", index_of(three_records));
  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  // The index is already on disk by now, so the fault meets the program and not the test's own
  // setup. EIO is number 5, which the alert shows along with the system's text for it.
  faulty.fail(FileCall::read, EIO);
  RunResult run = run_kelmar("shot error\nkey Enter\nshot about\n");
  EXPECT_TRUE(screen_shows(run.shots.at("error"), "Error #5"));
  EXPECT_TRUE(screen_shows(run.shots.at("error"), "Input/output error"));
  EXPECT_TRUE(screen_shows(run.shots.at("about"), "Kelmar v3.3"));
  EXPECT_EQ(store::records.record_count, 0);
}

// A FIFO would keep the open waiting for a writer for ever and /dev/zero would give bytes
// without a line end for ever: both are refused at once, and start-up goes on.
void make_unreadable_kinds(const ScratchDirectory& directory, const std::string& name,
                           const std::string& kind) {
  // "fifo" makes a named pipe; any other kind is taken as the path of a device, to which a
  // symbolic link is made. The program therefore has to judge what the link leads to, not the link
  // itself.
  fs::path place = directory.path() / name;
  if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
  } else {
    fs::create_symlink(kind, place);
  }
}

TEST_F(IndexFiles, APipeOrADeviceIsRefusedAtOnce) {
  for (std::string kind : {"fifo", "/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(kind);
    ScratchDirectory scratch;
    make_unreadable_kinds(scratch, "kelmar.idx", kind);
    // The same kind of file under a second name, so that Read is tested as well as the start-up
    // load.
    make_unreadable_kinds(scratch, "main.idx", kind);
    RunResult start = run_kelmar("shot error\nkey Enter\nshot about\n");
    // 19 is ENODEV on Linux, but the text shown with it is the program's own and not the system's.
    EXPECT_TRUE(screen_shows(start.shots.at("error"), "Error #19"));
    EXPECT_TRUE(screen_shows(start.shots.at("error"), "Not a regular file"));
    EXPECT_TRUE(screen_shows(start.shots.at("about"), "Kelmar v3.3"));
    EXPECT_EQ(store::records.record_count, 0);

    // The start-up load meets the same obstacle again, so the first Enter closes its alert and the
    // Space closes the about box before Read begins.
    RunResult read = run_kelmar(
        "key Enter\nkey Space\nkey Alt+R\ntype main.idx\nkey Enter\n"
        "shot alert\nkey Enter\n");
    EXPECT_TRUE(screen_shows(read.shots.at("alert"), "Not a regular file"));
    EXPECT_EQ(store::records.record_count, 0);
  }
}

TEST_F(IndexFiles, TheDemoIndexLoadsAtStartUp) {
  std::ifstream demo(KELMAR_DEMO_INDEX, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(demo), {}};
  // Checked first, because a file that could not be opened gives no bytes, and 0 % 77 would pass
  // the next check.
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.size() % 77, 0u);
  // Each step covers one line: 75 characters without a line end among them, then CR LF. The file
  // is read in binary so that the CR is seen.
  for (std::size_t start = 0; start < bytes.size(); start += 77) {
    EXPECT_EQ(bytes.substr(start + 75, 2), "\r\n") << "line " << start / 77 + 1;
    EXPECT_EQ(bytes.substr(start, 75).find_first_of("\r\n"), std::string::npos);
  }
  directory.write("kelmar.idx", bytes);
  run_kelmar(after_about(""));
  EXPECT_EQ(static_cast<std::size_t>(store::records.record_count), bytes.size() / 77);
}

// The capacity without --memory counts each record held at the cost that the memory figure
// assumes: a record loaded costs no more than that, so that the capacity shown can be held,
// and hardly less, so that no capacity is thrown away.
TEST_F(IndexFiles, ARecordLoadedCostsWhatTheCapacityRuleCounts) {
  constexpr std::int64_t count = 100'000;
  std::string bytes;
  for (std::int64_t line = 0; line < count; ++line) {
    bytes += record("Pie " + std::to_string(line)) + "\r\n";
  }
  directory.write("kelmar.idx", bytes);
  // Twice the memory that the lines themselves need, so that all of them fit and the cost is
  // measured over the full count.
  run_kelmar("", [](platform::Options& options) { options.memory_bytes = 2 * count * 75; });
  ASSERT_EQ(store::records.record_count, count);
  double per_record = static_cast<double>(store::records.slots.bytes_held()) / count;
  // The figure has been taken, so the 100,000 records can go; the store is global and would
  // otherwise hold them on into the next test.
  store::empty_store();
  // Over 100,000 records the margin of 0.01 allows 1,000 bytes in all for fixed costs. The lower
  // bound lets a record cost up to one byte less than the rule assumes.
  EXPECT_LE(per_record, platform::system::bytes_per_record_held + 0.01);
  EXPECT_GE(per_record, platform::system::bytes_per_record_held - 1.0);
}

// --- Read

TEST_F(IndexFiles, ReadOfABareNameInTheSelectorsDirectory) {
  directory.write("main.idx", index_of(three_records));
  RunResult run = run_kelmar(after_about("key Alt+R\nshot selector\ntype main.idx\nkey Enter\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("selector"), "Kelmar v3.3 - READ"));
  EXPECT_EQ(stored_lines(), three_records);
  EXPECT_FALSE(store::records.modified);
  // The bare name is completed with the selector's directory before it is stored, so a later Write
  // goes to the same file wherever the name was typed.
  EXPECT_EQ(store::records.current_file_name, path("main.idx"));
  EXPECT_EQ(app::settings.browse_path, path("main.idx"));
  EXPECT_EQ(app::settings.browse_default, "main.idx");
}

TEST_F(IndexFiles, ReadThatChoosesNoFile) {
  directory.write("main.idx", index_of(three_records));
  struct Case {
    const char* name;
    const char* keys;
    std::string current_file_name;
  };
  // In the second case Backspace clears the name offered and Enter confirms an empty one. The
  // current file name then becomes the bare directory with its slash, although no file is read.
  const Case cases[] = {
      {"cancelled", "key Esc\n", ""},
      {"no name, only the directory", "key Backspace\nkey Enter\n",
       directory.path().string() + "/"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    run_kelmar(after_about(std::string("key Alt+R\n") + test.keys));
    EXPECT_EQ(store::records.record_count, 0);
    EXPECT_EQ(store::records.current_file_name, test.current_file_name);
    // Without a file chosen, the mask stays in place for the next time the selector opens.
    EXPECT_EQ(app::settings.browse_default, "*.idx");
    EXPECT_EQ(app::settings.browse_path, directory.path().string() + "/*.idx");
  }
}

TEST_F(IndexFiles, ReadRefusals) {
  directory.write("short.idx", "short\r\n");
  struct Case {
    const char* file;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"none.idx", {"File does not exist!"}},
      {"short.idx", {"Incorrect file type!"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file);
    RunResult run = run_kelmar(after_about(std::string("key Alt+R\ntype ") + test.file +
                                           "\nkey Enter\nshot alert\nkey Enter\n"));
    for (const char* text : test.texts) EXPECT_TRUE(screen_shows(run.shots.at("alert"), text));
    // A refusal rings the bell once, and each case here expects a single text, so the two counts
    // agree.
    EXPECT_EQ(run.bells(), static_cast<int>(test.texts.size()));
    EXPECT_EQ(store::records.record_count, 0);
    EXPECT_FALSE(store::records.modified);
  }
}

// Shift+Insert in Read's selector puts the clipboard's path into its name field, in place of
// the default name: a path copied from a file manager is read.
TEST_F(IndexFiles, APathPastedIntoTheSelectorIsRead) {
  // The blank in the directory's name checks that the pasted path is taken whole and not cut at
  // the first blank.
  fs::create_directory(directory.path() / "my books");
  directory.write("my books/soups.idx", index_of(three_records));
  run_kelmar(after_about("clipboard " + path("my books/soups.idx") +
                         "\nkey Alt+R\nkey Shift+Ins\nkey Enter\n"));
  EXPECT_EQ(stored_lines(), three_records);
  EXPECT_EQ(store::records.current_file_name, path("my books/soups.idx"));
}

// A file dropped on the window is read as Read reads the name chosen in its selector.
TEST_F(IndexFiles, ADroppedFileIsReadAsReadReadsIt) {
  fs::create_directory(directory.path() / "books");
  directory.write("books/soups.idx", index_of(three_records));
  directory.write("short.idx", "short\r\n");
  std::string title;
  // The title has to be fetched while the run's machine still exists; the string outside the
  // lambda keeps it for the check.
  auto keep_title = [&](platform::Options& options) {
    options.on_run_end = [&](const platform::Machine& machine) { title = machine.host_title(); };
  };
  const std::string dropped = path("books/soups.idx");
  run_kelmar(after_about("drop " + dropped + "\n"), keep_title);
  EXPECT_EQ(stored_lines(), three_records);
  EXPECT_EQ(store::records.current_file_name, dropped);
  EXPECT_EQ(app::settings.browse_default, "soups.idx");
  EXPECT_EQ(title, "Kelmar v3.3 - soups.idx (3)");

  struct Case {
    const char* name;
    bool records_held;
    std::string file;
    std::vector<const char*> texts;
  };
  // With records in memory the drop is refused before the file matters: dropped is a good index,
  // and the held record must still be there afterwards. Its two texts belong to one alert, hence
  // the single bell below.
  const Case cases[] = {
      {"records in memory", true, dropped, {"Data already in memory!", "CLEAR first!"}},
      {"a file that is not there", false, path("none.idx"), {"File does not exist!"}},
      {"not an index", false, path("short.idx"), {"Incorrect file type!"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // What the start-up load finds decides whether records are in memory, so kelmar.idx is written
    // for the one case and removed for the others, where the earlier round would have left it
    // behind.
    if (test.records_held) {
      directory.write("kelmar.idx", index_of({record("Held")}));
    } else {
      fs::remove(directory.path() / "kelmar.idx");
    }
    RunResult run = run_kelmar(after_about("drop " + test.file + "\nshot alert\nkey Enter\n"));
    for (const char* text : test.texts) EXPECT_TRUE(screen_shows(run.shots.at("alert"), text));
    EXPECT_EQ(run.bells(), 1);
    EXPECT_EQ(stored_lines(), test.records_held ? std::vector<std::string>{record("Held")}
                                                : std::vector<std::string>{});
  }
}

// Each index read or written goes into the desktop's list of recent files, with Kelmar as
// the program that opens it; a list that cannot be read as one is left alone.
TEST_F(IndexFiles, IndexesReadAndWrittenAreAddedToTheRecentFiles) {
  // The XDG base directory variable leads the program to a list inside the scratch directory,
  // which keeps the test away from the user's real one. The data directory does not exist yet, so
  // the program has to make it.
  const fs::path data = directory.path() / "data";
  testing_support::EnvironmentVariable data_home("XDG_DATA_HOME", data.string());
  directory.write("kelmar.idx", index_of(three_records));
  directory.write("short.idx", "short\r\n");
  // The Write adds the extension, so other.idx is the name expected in the list. Alt+C with y
  // clears the store before the drop, since a drop on a filled store would be refused before
  // short.idx was looked at.
  run_kelmar(
      after_about("key Alt+W\ntype other\nkey Enter\nkey Alt+C\nkey y\n"
                  "drop " +
                  path("short.idx") + "\nkey Enter\n"));
  const std::string list = testing_support::read_file(data / "recently-used.xbel");
  // kelmar.idx gets in by the start-up load alone and other.idx by the Write.
  for (const char* name : {"kelmar.idx", "other.idx"}) {
    const std::string entry = "href=\"file://" + path(name) + "\"";
    ASSERT_NE(list.find(entry), std::string::npos) << name << " in\n" << list;
  }
  EXPECT_EQ(list.find("short.idx"), std::string::npos) << "not an index: not a recent file";
  EXPECT_NE(list.find("name=\"Kelmar\""), std::string::npos) << list;
  EXPECT_NE(list.find("kelmar %f"), std::string::npos) << list;
  EXPECT_NE(list.find("application/x-kelmar-index"), std::string::npos) << list;

  // The XML breaks off inside a tag. The next run loads kelmar.idx again and so has an entry to
  // add, yet the file must keep exactly these bytes.
  const std::string damaged = "<xbel version=\"1.0\"><bookmark";
  directory.write("data/recently-used.xbel", damaged);
  run_kelmar(after_about(""));
  EXPECT_EQ(testing_support::read_file(data / "recently-used.xbel"), damaged);
}

TEST_F(IndexFiles, AReadThatFailsShowsTheErrorAndLeavesTheStoreEmpty) {
  // There is no kelmar.idx here, so the start-up load has no index to fail on and the script can
  // go straight to Read.
  directory.write("main.idx", index_of(three_records));
  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  faulty.fail(FileCall::read, EIO);
  RunResult run =
      run_kelmar(after_about("key Alt+R\ntype main.idx\nkey Enter\nshot alert\nkey Enter\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("alert"), "Error #5"));
  EXPECT_EQ(store::records.record_count, 0);
}

// --- Write

// The records of kelmar.idx, loaded at start-up, then a Write.
RunResult write_after_start(const std::string& keys) {
  return run_kelmar(after_about("key Alt+W\n" + keys));
}

TEST_F(IndexFiles, WriteAddsTheExtensionAndWritesTheExactBytes) {
  directory.write("kelmar.idx", index_of(three_records));
  RunResult run = write_after_start("shot selector\ntype test\nkey Enter\n");
  EXPECT_TRUE(screen_shows(run.shots.at("selector"), "Kelmar v3.3 - WRITE"));
  std::string written = directory.read("test.idx");
  // Three records of 75 characters with CR LF make 3 * 77 = 231 bytes, without a Ctrl+Z at the
  // end.
  EXPECT_EQ(written.size(), 231u);
  EXPECT_EQ(written, directory.read("kelmar.idx"));
  EXPECT_FALSE(store::records.modified);
  EXPECT_EQ(store::records.current_file_name, path("test.idx"));
  EXPECT_EQ(app::settings.browse_path, path("test.idx"));
  EXPECT_EQ(app::settings.browse_default, "test.idx");

  // This is a new run that loads kelmar.idx again. The name has an extension of its own, so .idx
  // is not added to it.
  write_after_start("type RECIPES.TXT\nkey Enter\n");
  EXPECT_EQ(directory.read("RECIPES.TXT"), written);
  // Neither target existed before its Write, so no backup may appear.
  EXPECT_EQ(names(), (std::set<std::string>{"kelmar.idx", "test.idx", "RECIPES.TXT"}));
}

TEST_F(IndexFiles, ATypedRecordIsWrittenThenBackedUpThenReadBack) {
  // The first insert into an empty store asks a question, which the first y answers; the last y
  // accepts the record. The second record further down is typed without that first y.
  std::string input =
      "key Alt+I\nkey y\ntype Apple pie\nkey Enter\ntype Dessert\nkey Enter\n"
      "type Kitchen Notes\nkey Enter\ntype 12\nkey Enter\nkey y\n";
  run_kelmar(after_about(input + "key Alt+W\ntype test\nkey Enter\n"));
  EXPECT_EQ(directory.read("test.idx"), record("Apple pie") + "\r\n");

  std::string second_record =
      "key Alt+I\ntype Onion soup\nkey Enter\ntype Soup\nkey Enter\n"
      "type Kitchen Notes\nkey Enter\ntype 12\nkey Enter\nkey y\n";
  // Nothing is loaded at start-up, so both records are typed anew, while test.idx still holds the
  // single record of the first run and brings up the question. After B the store is cleared, so
  // the two records counted at the end can come only from the file.
  RunResult second = run_kelmar(after_about(input + second_record +
                                            "key Alt+W\ntype test\nkey Enter\nshot question\n"
                                            "key B\nkey Alt+C\nkey y\nkey Alt+R\n"
                                            "type test.idx\nkey Enter\nkey Alt+Z\nshot size\n"));
  EXPECT_TRUE(screen_shows(second.shots.at("question"), "File already exists!"));
  EXPECT_EQ(directory.read("test.bak"), record("Apple pie") + "\r\n");
  EXPECT_EQ(directory.read("test.idx"),
            index_of({record("Apple pie"), record("Onion soup", "Soup")}));
  EXPECT_TRUE(screen_shows(second.shots.at("size"), "Files in memory: 2 "));
}

TEST_F(IndexFiles, TheAnswersToAnExistingFile) {
  std::string old_file = index_of({record("Old")});
  std::string old_backup = index_of({record("Older")});
  std::string records = index_of(three_records);
  struct Case {
    const char* answer;
    std::string index;
    std::string backup;
  };
  const Case cases[] = {
      {"key B\n", records, old_file},       // the old file is the backup, the older one gone
      {"key R\n", records, old_backup},     // replaced, the backup untouched
      {"key C\n", old_file, old_backup},    // nothing written
      {"key Esc\n", old_file, old_backup},  // Esc as Cancel
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.answer);
    // All three files are written afresh in each round, because the answers before may have
    // replaced the index or the backup.
    directory.write("kelmar.idx", records);
    directory.write("RECIPES.IDX", old_file);
    directory.write("RECIPES.bak", old_backup);
    write_after_start(std::string("type RECIPES.IDX\nkey Enter\n") + test.answer);
    EXPECT_EQ(directory.read("RECIPES.IDX"), test.index);
    EXPECT_EQ(directory.read("RECIPES.bak"), test.backup);
    // The same three names in all four cases: B and R leave no temporary file, and Cancel makes
    // nothing new.
    EXPECT_EQ(names(), (std::set<std::string>{"kelmar.idx", "RECIPES.IDX", "RECIPES.bak"}));
  }
}

TEST_F(IndexFiles, AFileThatWouldBeItsOwnBackupIsNotWritten) {
  directory.write("kelmar.idx", index_of(three_records));
  directory.write("x.bak", "old\r\n");
  // The backup name of x.bak is x.bak itself, so B would have the old and the new contents share
  // one name. The program refuses, and the old contents stay.
  RunResult run = write_after_start("type x.bak\nkey Enter\nkey B\nshot alert\nkey Enter\n");
  EXPECT_TRUE(screen_shows(run.shots.at("alert"), "No backup can be made"));
  EXPECT_EQ(directory.read("x.bak"), "old\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"kelmar.idx", "x.bak"}));
}

// A save that fails leaves the old file and the old backup as they were, keeps the modified
// flag on, and says why.
TEST_F(IndexFiles, AFailedWriteChangesNothingOnDisk) {
  std::string input =
      "key Alt+I\nkey y\ntype Apple pie\nkey Enter\ntype Dessert\nkey Enter\n"
      "type Kitchen Notes\nkey Enter\ntype 12\nkey Enter\nkey y\n";
  directory.write("RECIPES.IDX", "old\r\n");
  directory.write("RECIPES.bak", "older\r\n");
  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  faulty.fail(FileCall::write, ENOSPC, 0);
  // After the alert, Esc starts to quit. The question "Quit anyways?" appears because the modified
  // flag is still on, so the user is warned that the record has not been saved.
  RunResult run = run_kelmar(after_about(input + "key Alt+W\ntype RECIPES.IDX\nkey Enter\nkey B\n"
                                                 "shot alert\nkey Enter\nkey Esc\nshot quit\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("alert"), "No space left on device"));
  EXPECT_TRUE(screen_shows(run.shots.at("quit"), "Quit anyways?"));
  EXPECT_TRUE(store::records.modified);
  EXPECT_EQ(directory.read("RECIPES.IDX"), "old\r\n");
  EXPECT_EQ(directory.read("RECIPES.bak"), "older\r\n");
  // Shows that a partly written temporary file is gone as well.
  EXPECT_EQ(names(), (std::set<std::string>{"RECIPES.IDX", "RECIPES.bak"}));
}

TEST_F(IndexFiles, AWriteWhereNoFileCanBeShowsTheReason) {
  directory.write("kelmar.idx", index_of(three_records));
  // The extension is added to the typed name first, so "folder" meets the directory folder.idx.
  // The alert gives the system's reason, and the directory is left empty.
  fs::create_directory(directory.path() / "folder.idx");
  RunResult run = write_after_start("type folder\nkey Enter\nshot alert\nkey Enter\n");
  EXPECT_TRUE(screen_shows(run.shots.at("alert"), "Is a directory"));
  EXPECT_TRUE(fs::is_empty(directory.path() / "folder.idx"));
  EXPECT_EQ(names(), (std::set<std::string>{"kelmar.idx", "folder.idx"}));
}

TEST_F(IndexFiles, DosBytesGoThroughReadAndWriteUnchanged) {
  // The name is 11 bytes in CP437 and takes the place of the first 11 characters of a record
  // without a recipe, which keeps the line at 75.
  std::string dos = index_of({"Cr\x82me br\x81l\x82" + record("").substr(11),
                              record("K\x94ttbullar", "Main", "Sm\x94rg\x86sbord", 101)});
  // The Ctrl+Z stands in the file read but not in the copy expected: it ends the file in DOS
  // manner and is not written back.
  directory.write("dos.idx", dos + "\x1a");
  run_kelmar(
      after_about("key Alt+R\ntype dos.idx\nkey Enter\nkey Alt+W\ntype copy.idx\nkey Enter\n"));
  EXPECT_EQ(directory.read("copy.idx"), dos);
}

// --- Files moved from DOS, their names in capitals

TEST_F(IndexFiles, TheFixedNamesAreFoundInAnyCase) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // kelmar.idx holds three records, any other name two
    std::int32_t loaded;
  };
  // The number of records tells which file was loaded: 3 for the exact name, 2 for a variant. An
  // exact name wins over variants; with two variants and no exact name there is no telling which
  // is meant, and neither is loaded.
  const Case cases[] = {
      {"the exact name", {"kelmar.idx"}, 3},
      {"in capitals", {"KELMAR.IDX"}, 2},
      {"mixed", {"Kelmar.Idx"}, 2},
      {"the exact name before another", {"kelmar.idx", "KELMAR.IDX"}, 3},
      {"two others: neither", {"KELMAR.IDX", "Kelmar.idx"}, 0},
  };
  const std::vector<std::string> two_records(three_records.begin(), three_records.begin() + 2);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDirectory scratch;
    for (std::string file : test.files) {
      scratch.write(file, index_of(file == "kelmar.idx" ? three_records : two_records));
    }
    // The settings file is found by the same rule, here in capitals, and its DOS line end must not
    // become part of the directory.
    scratch.write("KELMAR.CFG", "/opt/tools/\r\n");
    run_kelmar(after_about(""));
    EXPECT_EQ(store::records.record_count, test.loaded);
    EXPECT_EQ(app::settings.tools_directory, "/opt/tools/");
  }
}

// On DOS RECIPES.BAK and RECIPES.bak are one name: a backup takes the place of the former one
// in whatever case it was written.
TEST_F(IndexFiles, ABackupReplacesTheFormerOneInAnyCase) {
  directory.write("kelmar.idx", index_of(three_records));
  directory.write("RECIPES.IDX", "old\r\n");
  directory.write("RECIPES.BAK", "older\r\n");
  directory.write("Recipes.Bak", "oldest\r\n");
  write_after_start("type RECIPES.IDX\nkey Enter\nkey B\n");
  EXPECT_EQ(directory.read("RECIPES.IDX"), index_of(three_records));
  EXPECT_EQ(directory.read("RECIPES.bak"), "old\r\n");
  // Both former backups are gone although they differ in case from each other and from the new
  // name, and RECIPES.bak holds the file just replaced.
  EXPECT_EQ(names(), (std::set<std::string>{"kelmar.idx", "RECIPES.IDX", "RECIPES.bak"}));
}

// The name typed may itself be a variant of its backup's name (RECIPES.BAK is backed up as
// RECIPES.bak): the new file stays, and only former backups in other cases go.
TEST_F(IndexFiles, ATargetThatIsAVariantOfItsBackupNameStays) {
  // None of these ends in "bak" or "bAK", so the target, the former backup and the new backup are
  // three separate files in each round.
  for (std::string target : {"RECIPES.BAK", "recipes.BAK", "Recipes.Bak", "RECIPES.bAk", "r.BaK"}) {
    SCOPED_TRACE(target);
    ScratchDirectory scratch;
    // The part up to and including the dot: for "r.BaK" it is "r.", which makes the former backup
    // r.bAK and the new one r.bak.
    std::string stem = target.substr(0, target.find('.') + 1);
    scratch.write("kelmar.idx", index_of(three_records));
    scratch.write(target, "old\r\n");
    scratch.write(stem + "bAK", "older\r\n");
    write_after_start("type " + target + "\nkey Enter\nkey B\n");
    // Removing variants of the backup name must pass over the target itself, or the file just
    // written would be deleted along with r.bAK and its like.
    EXPECT_EQ(scratch.read(target), index_of(three_records));
    EXPECT_EQ(scratch.read(stem + "bak"), "old\r\n");
    EXPECT_EQ(testing_support::names_in(scratch.path()),
              (std::set<std::string>{"kelmar.idx", target, stem + "bak"}));
    EXPECT_FALSE(store::records.modified);
  }
}

// --- The reload of the default index

TEST_F(IndexFiles, ReloadTakesTheDefaultIndexOfTheStartDirectory) {
  fs::path start = directory.path() / "start";
  fs::create_directory(start);
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the reload reads them.
  std::ofstream(start / "kelmar.idx", std::ios::binary) << index_of(three_records);
  platform::Options options;
  options.headless = true;
  // The reload is called directly and not through a script, so the test sets up by hand what it
  // needs: the machine, a screen mode, the settings and a store.
  platform::Machine machine(options, platform::make_headless_backend());
  runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
  app::reset_settings();
  // Set after reset_settings, which would otherwise wipe it, and with a slash at the end, as the
  // file name is joined to it.
  app::settings.start_directory = start.string() + "/";
  store::create_store(1000 * 75);
  // The store starts with another record, the modified flag on and another current file. The
  // reload must replace the first two without asking and leave the file name alone.
  store::set_record_line(0, record("Other"));
  store::records.record_count = 1;
  store::records.modified = true;
  store::records.current_file_name = "/elsewhere/other.idx";

  store::reload_default_index();
  EXPECT_EQ(stored_lines(), three_records);
  EXPECT_FALSE(store::records.modified);
  EXPECT_EQ(store::records.current_file_name, "/elsewhere/other.idx");

  fs::rename(start / "kelmar.idx", start / "KELMAR.IDX");
  store::reload_default_index();
  EXPECT_EQ(stored_lines(), three_records);

  fs::remove(start / "KELMAR.IDX");
  // The reloads before have cleared the flag, so it is set again to show that a missing index
  // clears it too, along with the records.
  store::records.modified = true;
  store::reload_default_index();
  EXPECT_EQ(store::records.record_count, 0);
  EXPECT_FALSE(store::records.modified);
}

}  // namespace

namespace {

// --- Write over a file that changed on disk since it was read

// The script's "shot change" stands for another program (a sync tool) changing kelmar.idx
// while the user works; the run is headless or in a window.
enum class Shown { headless, in_a_window };

RunResult run_with_change(const std::string& script, const std::function<void()>& change,
                          Shown shown) {
  return run_kelmar(script, [&](platform::Options& options) {
    // The harness's own callback is kept and called after the change, so the pictures are still
    // collected. Both functions are captured by value because the new callback outlives this
    // lambda's call.
    auto shot = options.on_shot;
    options.on_shot = [shot, change](const std::string& file, const platform::Framebuffer& screen) {
      if (file == "change") change();
      shot(file, screen);
    };
    options.headless = shown == Shown::headless;
  });
}

TEST_F(IndexFiles, AWriteOverAFileChangedOnDiskAsksFirstAndCancelKeepsIt) {
  const fs::path index = directory.path() / "kelmar.idx";
  const std::string loaded = index_of(three_records);
  // Apple tart takes the place of Apple pie in a line of the same 75 characters, so the file has
  // the same size as the one loaded. The case that also keeps the time depends on this.
  const std::string theirs = index_of({record("Apple tart"), record("Onion soup", "Soup"),
                                       record("Bread", "Baking", "Flour & Water", 7)});
  struct Change {
    const char* name;
    std::function<void()> change;
  };
  const Change changes[] = {
      {"replaced", [&] { std::ofstream(index, std::ios::binary | std::ios::trunc) << theirs; }},
      {"appended to",
       [&] {
         std::ofstream(index, std::ios::app | std::ios::binary) << index_of({record("Fig")});
       }},
      {"touched",
       [&] { fs::last_write_time(index, fs::last_write_time(index) + std::chrono::hours(1)); }},
      {"replaced with its size and its time kept",
       [&] {
         // The time is read before the rewrite and put back after it, once the temporary stream
         // has closed the file. Size and time then give no sign of the change, and the program has
         // to notice it by other means.
         auto time = fs::last_write_time(index);
         std::ofstream(index, std::ios::binary | std::ios::trunc) << theirs;
         fs::last_write_time(index, time);
       }},
  };
  // A window's run ends only when it quits: enough keys for that from wherever it stands.
  const std::string quit = "key Esc\nkey Esc\nkey q\nkey y\nkey q\nkey y\n";
  const std::string write_kelmar_idx =
      "key Space\nshot change\nkey Alt+W\ntype kelmar.idx\nkey Enter\n";
  for (Shown shown : {Shown::headless}) {  // the window: below
    for (const Change& change : changes) {
      // Enter keeps the file because Cancel is the default; Esc and C are the other two ways to
      // cancel.
      for (const char* keeping : {"key Enter\n", "key Esc\n", "key C\n"}) {
        SCOPED_TRACE(std::string(change.name) + ", " + keeping +
                     (shown == Shown::headless ? " headless" : " in a window"));
        // The round before has left the changed file on disk, so the loaded state is put back
        // before the program starts.
        directory.write("kelmar.idx", loaded);
        RunResult run =
            run_with_change(write_kelmar_idx + "shot asked\n" + keeping + "shot after\n" + quit,
                            change.change, shown);
        const std::string changed = directory.read("kelmar.idx");
        const platform::Framebuffer& asked = run.shots.at("asked");
        EXPECT_TRUE(screen_shows(asked, "KELMAR.IDX was changed on disk"));
        EXPECT_TRUE(screen_shows(asked, "since it was read. Write over it?"));
        EXPECT_TRUE(screen_shows(asked, "Write"));
        EXPECT_TRUE(screen_shows(asked, "Cancel"));
        EXPECT_FALSE(screen_shows(run.shots.at("after"), "File already exists!"));
        EXPECT_EQ(directory.read("kelmar.idx"), changed) << "nothing written";
      }
      SCOPED_TRACE(std::string(change.name) + ", written over");
      directory.write("kelmar.idx", loaded);
      // W answers the question about the change, and the usual one about an existing file follows,
      // answered with R. Both have to be passed before the three records in memory replace the
      // changed file.
      RunResult run = run_with_change(write_kelmar_idx + "key W\nshot exists\nkey R\n" + quit,
                                      change.change, shown);
      EXPECT_TRUE(screen_shows(run.shots.at("exists"), "File already exists!"));
      EXPECT_EQ(directory.read("kelmar.idx"), loaded);
    }
  }
  // Unchanged, the Write asks as ever; written, the file counts as read again.
  directory.write("kelmar.idx", loaded);
  // Run without the change callback, so "shot change" is an ordinary picture and the file stays as
  // it was loaded. The second Write checks that the program's own write does not count as a change
  // from outside.
  RunResult run = run_kelmar(write_kelmar_idx + "shot exists\nkey R\n" +
                             "key Alt+W\ntype kelmar.idx\nkey Enter\nshot again\nkey R\n");
  EXPECT_TRUE(screen_shows(run.shots.at("exists"), "File already exists!"));
  EXPECT_FALSE(screen_shows(run.shots.at("exists"), "changed on disk"));
  EXPECT_FALSE(screen_shows(run.shots.at("again"), "changed on disk"));
}

// The same question in a window (the picture is the same; the keys come through the window's
// input): replaced behind the program, Enter keeps the other file, Write writes over it.
TEST_F(IndexFiles, TheChangedFileQuestionInAWindow) {
  const fs::path index = directory.path() / "kelmar.idx";
  const std::string loaded = index_of(three_records);
  const std::string theirs = index_of({record("Fig")});
  directory.write("kelmar.idx", loaded);
  // The first Enter at the question cancels. The second Write meets the change again, as the file
  // is still the other program's, and W followed by R then writes over it. The keys at the end
  // quit the program, which a window's run needs.
  RunResult run = run_with_change(
      "key Space\nshot change\nkey Alt+W\ntype kelmar.idx\nkey Enter\nshot asked\nkey Enter\n"
      "shot kept\nkey Alt+W\ntype kelmar.idx\nkey Enter\nkey W\nkey R\n"
      "key Esc\nkey Esc\nkey q\nkey y\n",
      [&] { std::ofstream(index, std::ios::binary | std::ios::trunc) << theirs; },
      Shown::in_a_window);
  // No picture at all means that the run never got a window. This is checked before the pictures
  // are looked up by name.
  if (run.shots.empty()) GTEST_SKIP() << "no window opens here";
  EXPECT_TRUE(screen_shows(run.shots.at("asked"), "KELMAR.IDX was changed on disk"));
  EXPECT_FALSE(screen_shows(run.shots.at("kept"), "changed on disk"));
  // The one record written from outside has given way to the three loaded at the start.
  EXPECT_EQ(directory.read("kelmar.idx"), loaded);
}

}  // namespace
