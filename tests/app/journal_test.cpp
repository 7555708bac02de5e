// The rescue journal through the whole program: what was typed in a run that never saved comes
// back in the next one with one question, a journal that went bad or is held by another run
// costs nothing that either run holds, and unsaved records that are thrown away are kept as
// rescue copies.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_service.h"
#include "platform/journal/journal_format.h"
#include "platform/machine.h"
#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/child_process.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;
using testing_support::after_about;
using testing_support::index_bytes;
using testing_support::record_line;
using testing_support::records_held;
using testing_support::RunResult;
using testing_support::screen_shows;

// A run that ends where its script does as a crash would, leaving its journal.
RunResult run_then_crash(const std::string& script) {
  return testing_support::run_kelmar(script, testing_support::end_as_a_crash);
}

// Replaces the whole file, byte for byte, with no line-end translation, which the journals spoiled
// below depend on. It makes no folders: the parent must be there already, or nothing is written
// and no error is raised.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Input of one record into a store that holds records.
std::string typed(const std::string& recipe) {
  // Four fields, each ended with Enter, then y to the closing question. The first line, "key
  // Alt+I" with its line end, is 10 characters long; tests that start from an empty store cut it
  // off with substr(10), because Input asks one more question there. Changing that line means
  // changing those cuts.
  return "key Alt+I\ntype " + recipe + "\nkey Enter\ntype Dessert\nkey Enter\n" +
         "type Baking Book\nkey Enter\ntype 12\nkey Enter\nkey y\n";
}

// The record that typed() leaves in the store for the same recipe. The category, source and page
// here must stay equal to those typed there, or each comparison of bytes below fails.
std::string pie(const std::string& recipe) {
  return record_line(recipe, "Dessert", "Baking Book", "12");
}

const std::string stew = record_line("Stew", "Main", "Kitchen Notes", "3");

class Journal : public ::testing::Test {
 protected:
  void SetUp() override { directory.write("kelmar.idx", index_bytes({stew})); }

  fs::path journal_path() const {
    return state.journals() /
           platform::journal::journal_name((directory.path() / "kelmar.idx").string());
  }
  std::vector<fs::path> rescued() const {
    std::vector<fs::path> copies;
    if (!fs::exists(state.rescued())) return copies;
    for (const auto& entry : fs::directory_iterator(state.rescued()))
      copies.push_back(entry.path());
    return copies;
  }
  // A run that types records and ends without a Write, as a crash would end it.
  void leave_unsaved(const std::vector<std::string>& recipes) {
    std::string script;
    for (const std::string& recipe : recipes) script += typed(recipe);
    run_then_crash(after_about(script));
    ASSERT_TRUE(fs::exists(journal_path()));
  }

 public:
  testing_support::ScratchDirectory directory;
  testing_support::StateDirectory state;
};

TEST_F(Journal, WhatWasTypedComesBackWithOneQuestionAndYes) {
  leave_unsaved({"Apple Pie", "Cherry Pie"});
  RunResult run = run_then_crash(
      "shot question\nkey y\nkey Space\nshot after\n"
      "key Alt+W\ntype out\nkey Enter\n");
  const platform::Framebuffer& question = run.shots.at("question");
  EXPECT_TRUE(screen_shows(question, "Unsaved changes from "));
  EXPECT_TRUE(screen_shows(question, "were found: 2 records changed."));
  EXPECT_TRUE(screen_shows(question, "Recover them?"));
  EXPECT_EQ(directory.read("out.idx"), index_bytes({stew, pie("Apple Pie"), pie("Cherry Pie")}));
  // Recovery never writes the index itself.
  EXPECT_EQ(directory.read("kelmar.idx"), index_bytes({stew}));
  EXPECT_FALSE(fs::exists(journal_path())) << "the Write saved what it held";
}

// A script's end ends the run as Quit answered Yes does: a rescue copy, the journal ended, so
// that the next run in the folder asks nothing and its first key is its own.
TEST_F(Journal, AScriptThatEndsWithUnsavedChangesEndsAsQuitDoes) {
  testing_support::run_kelmar(after_about(typed("Apple Pie")));
  EXPECT_FALSE(fs::exists(journal_path()));
  std::vector<fs::path> copies = rescued();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies[0]), index_bytes({stew, pie("Apple Pie")}));
  RunResult run = testing_support::run_kelmar("shot start\nkey Space\n" + typed("Fig Pie") +
                                              "key Alt+W\ntype out\nkey Enter\n");
  EXPECT_FALSE(screen_shows(run.shots.at("start"), "Recover them?"));
  EXPECT_EQ(directory.read("out.idx"), index_bytes({stew, pie("Fig Pie")}));
}

// With no index to load, the question stands on the work area cleared as after a load.
TEST_F(Journal, TheQuestionWithoutAnIndexStandsOnTheClearedWorkArea) {
  fs::remove(directory.path() / "kelmar.idx");
  run_then_crash("key Space\nkey Alt+I\nkey y\n" + typed("Apple Pie").substr(10));
  RunResult run = run_then_crash("shot question\nkey n\nkey Enter\nshot cleared\n");
  const platform::Framebuffer& question = run.shots.at("question");
  const platform::Framebuffer& cleared = run.shots.at("cleared");
  ASSERT_TRUE(screen_shows(question, "Recover them?"));
  // Below the menu bar, left of the alert box.
  for (int y = 40; y < 460; y += 20) {
    for (int x = 8; x < 100; x += 23)
      EXPECT_EQ(question.at(x, y), cleared.at(x, y)) << x << ", " << y;
  }
}

TEST_F(Journal, RecoveredChangesAreJournaledAgainAndModifiedIsOn) {
  leave_unsaved({"Apple Pie"});
  run_then_crash("key y\nkey Space\n" + typed("Cherry Pie"));
  EXPECT_TRUE(store::records.modified);
  // A second crash after the recovery loses neither the recovered record nor the new one.
  RunResult run =
      run_then_crash("shot question\nkey y\nkey Space\nkey Alt+W\ntype out\nkey Enter\n");
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 2 records changed."));
  EXPECT_EQ(directory.read("out.idx"), index_bytes({stew, pie("Apple Pie"), pie("Cherry Pie")}));
}

TEST_F(Journal, NoKeepsTheChangesAsARescueCopyAndStartsAfresh) {
  leave_unsaved({"Apple Pie"});
  RunResult run = run_then_crash("key n\nshot told\nkey Enter\nkey Space\n");
  // Where the changes went is said, as where those of a changed file went.
  EXPECT_TRUE(screen_shows(run.shots.at("told"), "were kept in"));
  EXPECT_TRUE(screen_shows(run.shots.at("told"), "rescued/"));
  EXPECT_EQ(records_held(), std::vector<std::string>{stew});
  EXPECT_FALSE(store::records.modified);
  std::vector<fs::path> copies = rescued();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].filename().string().ends_with("_kelmar.idx")) << copies[0];
  EXPECT_EQ(read_file(copies[0]), index_bytes({stew, pie("Apple Pie")}));
  // Nothing is asked again.
  run = run_then_crash("shot start\n");
  EXPECT_FALSE(screen_shows(run.shots.at("start"), "Recover them?"));
}

TEST_F(Journal, ClearSortAndModifyAreReplayedAsTheyWereMade) {
  const std::string clear = "key Alt+C\nkey y\n";
  const std::string sort = "key Alt+S\nkey r\nkey d\n";
  // Modify finds the Stew and takes its Recipe away: the record is marked deleted.
  const std::string modify = "key Alt+M\nkey r\ntype stew\nkey Enter\nkey Esc\nkey Enter\nkey n\n";
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> recovered;
  };
  const Case cases[] = {
      {"Clear, then new records",
       clear + "key Alt+I\nkey y\n" + typed("Apple Pie").substr(10),
       {pie("Apple Pie")}},
      {"records sorted descending",
       typed("Apple Pie") + typed("Zucchini Pie") + sort,
       {pie("Zucchini Pie"), stew, pie("Apple Pie")}},
      {"a record deleted by Modify, dropped by Sort",
       typed("Apple Pie") + modify + sort,
       {pie("Apple Pie")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.write("kelmar.idx", index_bytes({stew}));
    run_then_crash(after_about(c.script));
    std::vector<std::string> expected = records_held();
    EXPECT_EQ(expected, c.recovered);
    run_then_crash("key y\nkey Space\n");
    EXPECT_EQ(records_held(), expected);
    run_then_crash("key n\nkey Enter\nkey Space\n");  // leaves the next case a fresh start
  }
}

TEST_F(Journal, AReadOffersTheJournalOfTheFileItLoads) {
  directory.write("other.idx", index_bytes({record_line("Goulash", "Main")}));
  const std::string read_other = "key Alt+C\nkey y\nkey Alt+R\ntype other.idx\nkey Enter\n";
  run_then_crash(after_about(read_other + typed("Apple Pie")));
  RunResult run = run_then_crash(after_about(read_other + "shot question\nkey y\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 1 record changed."));
  EXPECT_EQ(records_held(),
            (std::vector<std::string>{record_line("Goulash", "Main"), pie("Apple Pie")}));
  EXPECT_TRUE(store::records.modified);
}

TEST_F(Journal, AFileChangedSinceTheJournalBeganKeepsTheTypedRecordsAside) {
  leave_unsaved({"Apple Pie"});
  directory.write("kelmar.idx", index_bytes({stew, record_line("Goulash", "Main")}));
  RunResult run = run_then_crash("shot alert\nkey Enter\nkey Space\n");
  const platform::Framebuffer& alert = run.shots.at("alert");
  EXPECT_TRUE(screen_shows(alert, "as it was before it changed."));
  EXPECT_TRUE(screen_shows(alert, "1 record was kept in"));
  EXPECT_TRUE(screen_shows(alert, "rescued/"));
  EXPECT_EQ(records_held(), (std::vector<std::string>{stew, record_line("Goulash", "Main")}));
  std::vector<fs::path> copies = rescued();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies[0]), index_bytes({pie("Apple Pie")}));
  EXPECT_FALSE(fs::exists(journal_path()));
}

// A Sort moves the records, so the slots of a journal whose file changed name other records
// than they did when it began: no later change may be taken for an earlier one.
TEST_F(Journal, RecordsKeptAsideFromAChangedFileAreNeverWrittenOverAcrossASort) {
  const std::vector<std::string> base = {record_line("Zebra cake"), record_line("Yam soup"),
                                         record_line("Xmas pud")};
  directory.write("kelmar.idx", index_bytes(base));
  run_then_crash(
      after_about("key Alt+I\ntype Aaa new\nkey Enter\ntype Main\nkey Enter\ntype Src1\nkey Enter\n"
                  "type 41\nkey Enter\nkey y\n"
                  "key Alt+S\nkey r\nkey a\n"
                  "key Alt+M\nkey r\ntype zebra\nkey Enter\nkey Esc\ntype Zebra tart\nkey Enter\n"
                  "key Enter\nkey Enter\nkey Enter\nkey n\n"));
  ASSERT_EQ(records_held(),
            (std::vector<std::string>{record_line("Aaa new", "Main", "Src1", "41"),
                                      record_line("Xmas pud"), record_line("Yam soup"),
                                      record_line("Zebra tart")}));
  fs::last_write_time(
      directory.path() / "kelmar.idx",
      fs::last_write_time(directory.path() / "kelmar.idx") + std::chrono::seconds(5));
  RunResult run = run_then_crash("shot alert\nkey Enter\nkey Space\n");
  EXPECT_TRUE(screen_shows(run.shots.at("alert"), "2 records were kept in"));
  std::vector<fs::path> copies = rescued();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies[0]),
            index_bytes({record_line("Aaa new", "Main", "Src1", "41"), record_line("Zebra tart")}));
}

// A journal whose checksums hold but whose changes no command could have made: the replay
// ends before the first of them, as at damage, and says how many changes it read.
TEST_F(Journal, AChangeNoCommandCouldHaveMadeEndsTheReplayThere) {
  using platform::journal::encode_change;
  auto put = [](std::int32_t slot, std::int32_t count, std::string line) {
    runtime::JournalChange change;
    change.slot = slot;
    change.record_count = count;
    change.line = std::move(line);
    return change;
  };
  runtime::JournalChange sort_on_page;
  sort_on_page.kind = runtime::JournalChangeKind::sort;
  sort_on_page.key_offset = 72;
  std::string line_ends;
  for (int index = 0; index < 20; ++index) line_ends += "A\r\nB";
  struct Case {
    const char* name;
    runtime::JournalChange change;
  };
  // The store holds the stew and the recovered Apple Pie: two records.
  const Case cases[] = {
      {"line ends inside the line", put(2, 3, line_ends)},
      {"a slot far past the records", put(5000, 5001, pie("Far Pie"))},
      {"the count grown by two", put(2, 4, pie("Two Pie"))},
      {"the count shrunk", put(0, 1, pie("Less Pie"))},
      {"a line longer than a record", put(2, 3, pie("Long Pie") + std::string(50, 'x'))},
      {"a carriage return typed in", put(1, 2, "Apple\rPie")},
      {"a Sort on a column no field starts at", sort_on_page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.journals());
    fs::remove(directory.path() / "out.idx");
    leave_unsaved({"Apple Pie"});
    write_file(journal_path(), read_file(journal_path()) + encode_change(c.change) +
                                   encode_change(put(2, 3, pie("Plum Pie"))));
    RunResult run =
        run_then_crash("shot question\nkey y\nkey Space\nkey Alt+W\ntype out\nkey Enter\n");
    EXPECT_TRUE(screen_shows(run.shots.at("question"), "The journal is damaged: only its first"));
    EXPECT_TRUE(screen_shows(run.shots.at("question"), "1 changes could be recovered."));
    EXPECT_EQ(directory.read("out.idx"), index_bytes({stew, pie("Apple Pie")}));
  }
}

// What Modify makes of a loaded line that no Input would type (longer than a record, with a
// lone CR in it) is a change like any other.
TEST_F(Journal, ALongLoadedLineModifiedIsRecovered) {
  const std::string odd = record_line("Odd Stew") + "\r" + std::string(30, 'z');
  directory.write("kelmar.idx", index_bytes({stew, odd}));
  run_then_crash(
      after_about("key Alt+M\nkey r\ntype odd\nkey Enter\nkey Enter\nkey Esc\n"
                  "type Supper\nkey Enter\nkey Enter\nkey Enter\nkey n\n"));
  const std::vector<std::string> modified = records_held();
  ASSERT_EQ(modified.size(), 2u);
  ASSERT_EQ(modified[1].size(), odd.size());
  ASSERT_NE(modified[1], odd);
  RunResult run = run_then_crash("shot question\nkey y\nkey Space\n");
  EXPECT_FALSE(screen_shows(run.shots.at("question"), "damaged"));
  EXPECT_EQ(records_held(), modified);
}

// Two folders whose paths differ only in a "/" against a "%": each index keeps a journal of
// its own, and a journal that the former naming put under the other's name goes back to its
// own index, which offers it back then.
TEST_F(Journal, PathsThatDifferInAPercentKeepJournalsOfTheirOwn) {
  using platform::journal::former_journal_name;
  using platform::journal::journal_name;
  const fs::path split = directory.path() / "a" / "b";
  const fs::path joined = directory.path() / "a%b";
  for (const fs::path& folder : {split, joined}) {
    fs::create_directories(folder);
    write_file(folder / "kelmar.idx", index_bytes({stew}));
  }
  const std::string split_index = (split / "kelmar.idx").string();
  const std::string joined_index = (joined / "kelmar.idx").string();
  ASSERT_NE(journal_name(joined_index), journal_name(split_index));
  ASSERT_EQ(former_journal_name(joined_index), journal_name(split_index));
  auto run_in = [](const fs::path& folder, const std::string& script) {
    fs::path before = fs::current_path();
    fs::current_path(folder);
    RunResult run = run_then_crash(script);
    fs::current_path(before);
    return run;
  };
  // A run in a%b left its journal under the name the versions before gave it.
  auto leave_under_former_name = [&](const std::string& recipe) {
    run_in(joined, after_about(typed(recipe)));
    fs::rename(state.journals() / journal_name(joined_index),
               state.journals() / former_journal_name(joined_index));
  };

  leave_under_former_name("Apple Pie");
  RunResult run = run_in(split, "shot start\nkey Space\n" + typed("Fig Pie"));
  EXPECT_FALSE(screen_shows(run.shots.at("start"), "Recover them?"));
  EXPECT_FALSE(screen_shows(run.shots.at("start"), "kept in"));
  EXPECT_TRUE(rescued().empty());
  run = run_in(joined, "shot question\nkey y\nkey Space\n");
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 1 record changed."));
  EXPECT_EQ(records_held(), (std::vector<std::string>{stew, pie("Apple Pie")}));
  run = run_in(split, "shot question\nkey y\nkey Space\n");
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 1 record changed."));
  EXPECT_EQ(records_held(), (std::vector<std::string>{stew, pie("Fig Pie")}));

  // Found by its own index under the former name, it is read as ever.
  fs::remove_all(state.journals());
  leave_under_former_name("Cherry Pie");
  run = run_in(joined, "shot question\nkey y\nkey Space\n");
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 1 record changed."));
  EXPECT_EQ(records_held(), (std::vector<std::string>{stew, pie("Cherry Pie")}));
  EXPECT_FALSE(fs::exists(state.journals() / former_journal_name(joined_index)));
}

// Each bad journal and bad state folder: the run goes on with what it loaded, the records
// typed in it are kept (the Write at its end has them all), and what it says is as told.
TEST_F(Journal, BadJournalsAndStateFoldersLoseNothing) {
  using platform::journal::encode_change;
  using platform::journal::encode_header;
  using platform::journal::encode_opening;
  auto flip = [](std::string bytes, std::size_t from_end) {
    bytes[bytes.size() - from_end] = static_cast<char>(bytes[bytes.size() - from_end] ^ 0x55);
    return bytes;
  };
  runtime::JournalChange foreign;
  foreign.slot = 0;
  foreign.record_count = 1;
  foreign.line = pie("Plum Pie");
  struct Case {
    const char* name;
    std::function<void(Journal&, std::string&)> spoil;  // given the journal's bytes
    std::vector<std::string> shown;                     // in the first alert after the load
    std::size_t typed_recovered;                        // records of the journal taken back
    bool journal_left_alone;
  };
  const Case cases[] = {
      {"cut in the middle of its last change",
       [](Journal&, std::string& bytes) { bytes.resize(bytes.size() - 20); },
       {"were found: 2 records changed.", "Recover them?"},
       2,
       false},
      {"a bad checksum in the middle",
       [&](Journal&, std::string& bytes) {
         bytes = flip(bytes, encode_change(foreign).size() + 30);
       },
       {"The journal is damaged: only its first", "1 changes could be recovered.",
        "were found: 1 record changed."},
       1,
       false},
      {"from a newer version",
       [](Journal&, std::string& bytes) {
         bytes = encode_opening(platform::journal::format_version + 1) + bytes.substr(12);
       },
       {"Changes are not being journaled:", "its journal comes from a newer Kelmar"},
       0,
       true},
      {"not a journal at all",
       [](Journal&, std::string& bytes) { bytes = "garbage\r\n"; },
       {"could not be read;", "it was kept as"},
       0,
       false},
      {"the state folder a file",
       [](Journal& test, std::string&) {
         fs::remove_all(test.state.journals());
         write_file(test.state.journals(), "not a folder");
       },
       {"Changes are not being journaled:", "Not a directory"},
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.journals());
    fs::remove(directory.path() / "out.idx");
    directory.write("kelmar.idx", index_bytes({stew}));
    leave_unsaved({"Apple Pie", "Cherry Pie", "Quince Pie"});
    std::string bytes = read_file(journal_path());
    c.spoil(*this, bytes);
    if (fs::is_directory(state.journals())) write_file(journal_path(), bytes);
    // Enter answers the question with Yes or closes the alert; the warning, if any, comes
    // once the About box is closed.
    bool warned = c.shown.front() == std::string("Changes are not being journaled:");
    std::string script =
        warned ? "key Space\nshot alert\nkey Enter\n" : "shot alert\nkey Enter\nkey Space\n";
    RunResult run = run_then_crash(script + typed("Fig Pie") + typed("Date Pie") + "shot end\n" +
                                   "key Alt+W\ntype out\nkey Enter\n");
    for (const std::string& text : c.shown) {
      EXPECT_TRUE(screen_shows(run.shots.at("alert"), text)) << text;
    }
    EXPECT_FALSE(screen_shows(run.shots.at("end"), "Changes are not being journaled")) << "once";
    std::vector<std::string> expected{stew};
    const char* recovered[] = {"Apple Pie", "Cherry Pie", "Quince Pie"};
    for (std::size_t index = 0; index < c.typed_recovered; ++index) {
      expected.push_back(pie(recovered[index]));
    }
    expected.push_back(pie("Fig Pie"));
    expected.push_back(pie("Date Pie"));
    EXPECT_EQ(directory.read("out.idx"), index_bytes(expected));
    if (c.journal_left_alone && fs::is_directory(state.journals())) {
      EXPECT_EQ(read_file(journal_path()), bytes);
    }
    fs::remove_all(state.journals());
    if (fs::exists(state.journals())) fs::remove(state.journals());
  }
}

TEST_F(Journal, AStateFolderThatCannotBeWrittenIsToldOnceAndCostsNothing) {
  fs::permissions(state.path(), fs::perms(0555));
  fs::path place = state.path();
  int status = testing_support::in_child([place] {
    if (!testing_support::as_a_user_who_cannot_write(place)) {
      return testing_support::child_cannot_test;
    }
    // The folder is made at the first change, which is where the warning comes.
    RunResult run = run_then_crash("key Space\n" + typed("Fig Pie") + "shot warning\nkey Enter\n" +
                                   typed("Date Pie") + "shot end\n");
    bool told = screen_shows(run.shots.at("warning"), "Changes are not being journaled:") &&
                screen_shows(run.shots.at("warning"), "Permission denied") &&
                !screen_shows(run.shots.at("end"), "Changes are not being journaled:");
    bool kept = records_held() == std::vector<std::string>{stew, pie("Fig Pie"), pie("Date Pie")};
    return told && kept ? 0 : 1;
  });
  fs::permissions(state.path(), fs::perms(0755));
  if (status == testing_support::child_cannot_test) {
    GTEST_SKIP() << "no user here who cannot write the state folder";
  }
  EXPECT_EQ(status, 0) << "not told once, or a record lost";
}

TEST_F(Journal, ASecondRunOnTheSameIndexLeavesTheFirstRunsJournalAlone) {
  leave_unsaved({"Apple Pie"});
  std::string before = read_file(journal_path());
  // The first run, still running, holds its journal's lock.
  int held = ::open(journal_path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  RunResult run = run_then_crash("key Space\nshot warning\nkey Enter\n" + typed("Fig Pie") +
                                 "key Alt+W\ntype kelmar.idx\nkey Enter\nkey r\n");
  ::close(held);
  EXPECT_FALSE(screen_shows(run.shots.at("warning"), "Recover them?"));
  EXPECT_TRUE(screen_shows(run.shots.at("warning"), "another Kelmar has this index open"));
  EXPECT_EQ(directory.read("kelmar.idx"), index_bytes({stew, pie("Fig Pie")}));
  // Neither the second run's changes nor its Write touched the first run's journal.
  EXPECT_EQ(read_file(journal_path()), before);
}

// Both runs loaded the index before either changed it: the other run makes its journal just
// before this one would.
class OtherRunFirst : public platform::files::PosixFileService {
 public:
  explicit OtherRunFirst(fs::path journal) : journal_(std::move(journal)) {}
  ~OtherRunFirst() override {
    // Closing the descriptor lets the lock go as well, so the lock lasts as long as this object.
    if (held_ >= 0) ::close(held_);
  }
  // The program gives a new journal its final name through link, which fails if the name exists.
  // Putting the other run's file there just before the real call makes the program lose that race
  // each time, without any timing.
  int link(const std::string& existing, const std::string& new_name) override {
    // Acts on the first link to the journal's name only; once the lock is held, later attempts
    // meet the same file.
    if (new_name == journal_.string() && held_ < 0) {
      // The text is no valid journal and need not be: the lock tells the program that another run
      // has it, and the test only compares the bytes afterwards.
      write_file(journal_, "the other run's journal");
      held_ = ::open(journal_.c_str(), O_RDONLY | O_CLOEXEC);
      ::flock(held_, LOCK_EX | LOCK_NB);
    }
    return PosixFileService::link(existing, new_name);
  }

 private:
  fs::path journal_;
  int held_ = -1;
};

TEST_F(Journal, TwoRunsThatChangeTheSameIndexAtOnceKeepOneJournal) {
  OtherRunFirst other(journal_path());
  RunResult run;
  {
    testing_support::InstalledFileService installed(other);
    run = run_then_crash(
        after_about(typed("Fig Pie") + "shot warning\nkey Enter\n" + typed("Date Pie")));
  }
  EXPECT_TRUE(screen_shows(run.shots.at("warning"), "another Kelmar has this index open"));
  EXPECT_EQ(records_held(), (std::vector<std::string>{stew, pie("Fig Pie"), pie("Date Pie")}));
  EXPECT_EQ(read_file(journal_path()), "the other run's journal");
  EXPECT_EQ(testing_support::names_in(state.journals()),
            std::set<std::string>{journal_path().filename().string()})
      << "no temporary left";
}

TEST_F(Journal, QuitAndClearOverUnsavedRecordsKeepARescueCopy) {
  struct Case {
    const char* name;
    std::string ending;
  };
  const Case cases[] = {
      {"Quit, Yes", "key q\nkey y\n"},
      {"Quit, Esc (which means Yes there)", "key q\nkey Esc\n"},
      {"the window closed", "key Alt+F4\nkey Enter\n"},
      {"Clear", "key Alt+C\nkey y\n"},
      {"Help, after Yes to losing the changes", "key Alt+H\nkey y\nkey Esc\n"},
  };
  directory.write("kelmar.doc", "Help text\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.path() / "kelmar");
    run_then_crash(after_about(typed("Apple Pie") + c.ending));
    std::vector<fs::path> copies = rescued();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), index_bytes({stew, pie("Apple Pie")}));
  }
  // Quit without changes keeps nothing and leaves no journal.
  fs::remove_all(state.path() / "kelmar");
  run_then_crash(after_about("key q\n"));
  EXPECT_TRUE(rescued().empty());
  EXPECT_FALSE(fs::exists(journal_path()));
}

// A full disk: the state folder takes the journal's first write, then every write there stops
// part way.
class FullStateFolder : public platform::files::PosixFileService {
 public:
  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    int result = PosixFileService::open(path, kind, bits, handle);
    if (result == 0) state_.opened(path, handle);
    return result;
  }
  int close(int handle) override {
    state_.closed(handle);
    return PosixFileService::close(handle);
  }
  int write(int handle, const char* data, std::size_t size) override {
    if (state_.is_state_handle(handle) && ++writes_ > 1) {
      PosixFileService::write(handle, data, size / 2);
      return ENOSPC;
    }
    return PosixFileService::write(handle, data, size);
  }

 private:
  testing_support::StateFolderCalls state_;
  int writes_ = 0;
};

// Unsaved records that are to be thrown away while no rescue copy can be written: the user is
// told why and may go back (Enter and Esc do), and the records are still there to be written.
TEST_F(Journal, NoRescueCopyIsToldAndTheUserMayGoBack) {
  directory.write("kelmar.doc", "Help text\r\n");
  directory.write("kelmar.cfg", "tools/\r\n");
  fs::create_directory(directory.path() / "tools");
  directory.write("tools/listing.exe", "#!/bin/sh\n");
  fs::permissions(directory.path() / "tools/listing.exe", fs::perms(0755));
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"Quit", "key Esc\nkey y\n"},
      {"Clear", "key Alt+C\nkey y\n"},
      {"Help", "key Alt+H\nkey y\n"},
      {"a utility", "key Alt+D\nkey y\n"},
  };
  const std::string write_out = "key Alt+W\ntype out\nkey Enter\n";
  for (const Case& c : cases) {
    for (const char* going_back : {"key Enter\n", "key Esc\n"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + going_back);
      fs::remove_all(state.journals());
      fs::remove(directory.path() / "out.idx");
      write_file(state.journals(), "not a folder");
      RunResult run = run_then_crash("key Space\nkey Enter\n" + typed("Apple Pie") + c.command +
                                     "shot told\n" + going_back + write_out);
      EXPECT_TRUE(screen_shows(run.shots.at("told"), "No rescue copy could be written:"));
      EXPECT_TRUE(screen_shows(run.shots.at("told"), "Not a directory"));
      EXPECT_EQ(directory.read("out.idx"), index_bytes({stew, pie("Apple Pie")}));
      fs::remove(state.journals());
    }
  }
  // Quit, and the records go as the user chose.
  fs::remove(directory.path() / "out.idx");
  write_file(state.journals(), "not a folder");
  run_then_crash("key Space\nkey Enter\n" + typed("Apple Pie") + "key Esc\nkey y\nkey q\n" +
                 write_out);
  EXPECT_FALSE(fs::exists(directory.path() / "out.idx"));
  fs::remove(state.journals());

  // The disk fills up: the journal holds the first record alone, and the copy of both cannot
  // be written.
  FullStateFolder full;
  RunResult run;
  {
    testing_support::InstalledFileService installed(full);
    run = run_then_crash(after_about(typed("Apple Pie") + typed("Cherry Pie") +
                                     "shot warning\nkey Enter\n" +
                                     "key Esc\nkey y\nshot told\nkey Enter\n" + write_out));
  }
  EXPECT_TRUE(screen_shows(run.shots.at("warning"), "Changes are not being journaled:"));
  EXPECT_TRUE(screen_shows(run.shots.at("told"), "No rescue copy could be written:"));
  EXPECT_TRUE(screen_shows(run.shots.at("told"), "No space left on device"));
  EXPECT_EQ(directory.read("out.idx"), index_bytes({stew, pie("Apple Pie"), pie("Cherry Pie")}));
}

TEST_F(Journal, TheTwentyNewestRescueCopiesAreKept) {
  fs::create_directories(state.rescued());
  auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (int index = 0; index < 20; ++index) {
    fs::path old = state.rescued() / ("old-" + std::to_string(index) + ".idx");
    write_file(old, "old\r\n");
    fs::last_write_time(old, long_ago + std::chrono::minutes(index));
  }
  run_then_crash(after_about(typed("Apple Pie") + "key q\nkey y\n"));
  std::vector<fs::path> copies = rescued();
  EXPECT_EQ(copies.size(), 20u);
  EXPECT_FALSE(fs::exists(state.rescued() / "old-0.idx"));
  EXPECT_TRUE(fs::exists(state.rescued() / "old-1.idx"));
}

// A file system with so much room left.
class FreeSpace : public platform::files::PosixFileService {
 public:
  explicit FreeSpace(std::int64_t bytes) : bytes_(bytes) {}
  int free_space(const std::string&, std::int64_t& bytes) override {
    bytes = bytes_;
    return 0;
  }

 private:
  std::int64_t bytes_;
};

// Large copies: the oldest go first once the newest hold a gibibyte, or a tenth of the room
// left on the disk; the copy just written always stays.
TEST_F(Journal, TheRescueFolderKeepsFewerCopiesPastItsShareOfTheDisk) {
  constexpr std::int64_t mebibyte = std::int64_t{1} << 20;
  struct Case {
    const char* name;
    std::int64_t free_bytes;
    std::int64_t old_size;
    int old_copies;
    int old_kept;
  };
  const Case cases[] = {
      {"a gibibyte in all", mebibyte << 20, 400 * mebibyte, 4, 2},
      {"a tenth of the room left", 10'000'000, 300'000, 5, 3},
      {"no room left: the newest alone", 0, 10, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.journals());
    fs::create_directories(state.rescued());
    auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (int index = 0; index < c.old_copies; ++index) {
      fs::path old = state.rescued() / ("old-" + std::to_string(index) + ".idx");
      write_file(old, "");
      fs::resize_file(old, static_cast<std::uintmax_t>(c.old_size));  // sparse
      fs::last_write_time(old, long_ago + std::chrono::minutes(index));
    }
    FreeSpace service(c.free_bytes);
    {
      testing_support::InstalledFileService installed(service);
      run_then_crash(after_about(typed("Apple Pie") + "key q\nkey y\n"));
    }
    std::set<std::string> expected;
    for (int index = c.old_copies - c.old_kept; index < c.old_copies; ++index) {
      expected.insert("old-" + std::to_string(index) + ".idx");
    }
    std::set<std::string> kept = testing_support::names_in(state.rescued());
    std::string newest;
    for (const std::string& name : kept) {
      if (!name.starts_with("old-")) newest = name;
    }
    ASSERT_FALSE(newest.empty()) << "the copy just written is gone";
    EXPECT_EQ(read_file(state.rescued() / newest), index_bytes({stew, pie("Apple Pie")}));
    kept.erase(newest);
    EXPECT_EQ(kept, expected);
  }
}

// The system asks the program to end (the signal arrives while the program waits for input,
// as it does at logout): the unsaved records are kept as a copy, the run ends with status 0,
// and the journal stays for the next run to offer back.
class SignalAtSync : public platform::files::PosixFileService {
 public:
  explicit SignalAtSync(int signal_number) : signal_number_(signal_number) {}
  int sync_data(int handle) override {
    int result = PosixFileService::sync_data(handle);
    // Each change is made durable with one sync, so the second sync is that of the second record.
    // The signal is raised after the real sync has returned: that entry is already on disk when
    // the program learns it must end.
    if (++syncs_ == 2) std::raise(signal_number_);
    return result;
  }

 private:
  int signal_number_;
  int syncs_ = 0;
};

TEST_F(Journal, SigtermAndSighupEndTheRunAfterTheRescueCopy) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(state.path() / "kelmar");
    SignalAtSync service(signal_number);
    RunResult run;
    {
      testing_support::InstalledFileService installed(service);
      // The signal comes with the second record's journal entry; the third is never typed.
      run =
          run_then_crash(after_about(typed("Apple Pie") + typed("Cherry Pie") + typed("Fig Pie")));
    }
    EXPECT_EQ(run.exit_status, 0);
    std::vector<fs::path> copies = rescued();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), index_bytes({stew, pie("Apple Pie"), pie("Cherry Pie")}));
    run = run_then_crash("shot question\nkey y\n");
    EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 2 records changed."));
  }
}

}  // namespace

namespace {

// Gives the number of a process that has ended. The wait is needed, because until its parent has
// collected it an ended child still counts as existing. The child leaves through _exit so that it
// does not run the test program's exit handlers or flush its buffers a second time.
pid_t ended_process() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(Journal, TemporariesOfKilledRunsAreRemovedWhenAJournalStarts) {
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(::getppid());
  const std::string other = platform::journal::journal_name("/elsewhere/kelmar.idx");
  fs::create_directories(state.journals());
  const std::string mine = journal_path().filename().string();
  for (const std::string& name : {mine + ".new-" + dead, other + ".new-" + dead,
                                  mine + ".new-" + alive, mine + ".new-12ab", std::string("notes")})
    write_file(state.journals() / name, "left\r\n");
  fs::create_directory(state.journals() / (other + ".new-" + dead + "0"));
  run_then_crash(after_about(typed("Apple Pie")));
  EXPECT_EQ(testing_support::names_in(state.journals()),
            (std::set<std::string>{mine, mine + ".new-" + alive, mine + ".new-12ab", "notes",
                                   other + ".new-" + dead + "0"}));
}

}  // namespace

namespace {

// Help and a utility replace the store after the user agreed to lose the unsaved records: a
// crash while they are open offers nothing again (the rescue copy has it all), and what is
// typed once the store is back is journaled as before.
TEST_F(Journal, ChangesGivenUpForHelpOrAUtilityAreNotOfferedAgain) {
  directory.write("kelmar.doc", "Help text\r\n");
  directory.write("kelmar.cfg", "tools/\r\n");
  fs::create_directory(directory.path() / "tools");
  directory.write("tools/listing.exe", "#!/bin/sh\nls \"$XDG_STATE_HOME/kelmar\" > seen.txt\n");
  fs::permissions(directory.path() / "tools/listing.exe", fs::perms(0755));
  struct Case {
    const char* name;
    std::string opened;  // over unsaved changes; the run ends with it open
    std::string used;    // with nothing unsaved, and closed
  };
  const Case cases[] = {
      {"Help", "key Alt+H\nkey y\n", "key Alt+H\nkey Esc\n"},
      {"a utility", "key Alt+D\nkey y\nwait 20\n", "key Alt+D\nwait 20\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.path() / "kelmar");
    run_then_crash(after_about(typed("Apple Pie") + c.opened));
    EXPECT_EQ(rescued().size(), 1u);
    EXPECT_FALSE(fs::exists(journal_path()));
    if (fs::exists(directory.path() / "seen.txt")) {
      EXPECT_EQ(directory.read("seen.txt"), "rescued\n") << "the journal ended before it ran";
    }
    RunResult run = run_then_crash("shot start\nkey Space\n" + c.used + typed("Fig Pie"));
    EXPECT_FALSE(screen_shows(run.shots.at("start"), "Recover them?"));
    run = run_then_crash("shot question\nkey y\n");
    EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 1 record changed."));
    EXPECT_EQ(records_held(), (std::vector<std::string>{stew, pie("Fig Pie")}));
  }
}

}  // namespace

namespace {

// The recovered changes cannot be journaled again: the earlier run's journal stays.
class JournalNotRenamed : public platform::files::PosixFileService {
 public:
  int rename(const std::string& from, const std::string& to) override {
    // Only renames onto a journal's name fail. Others, such as a Write may need for the index, go
    // through, so the index can be saved while the old journal stays where it was.
    if (to.ends_with(".journal")) return EIO;
    return PosixFileService::rename(from, to);
  }
};

// A Write over the file of a journal left behind: saved quietly when the file written holds
// its records, kept aside as before when it does not.
TEST_F(Journal, AWriteEndsALeftoverJournalWhoseRecordsItSaved) {
  struct Case {
    const char* name;
    std::string before_write;
    std::vector<std::string> written;
    bool kept_aside;
  };
  const Case cases[] = {{"recovered, then written", "", {stew, pie("Apple Pie")}, false},
                        {"recovered, deleted, then written",
                         "key Alt+M\nkey r\ntype apple\nkey Enter\nkey Esc\nkey Enter\nkey n\n"
                         "key Alt+S\nkey r\nkey d\n",
                         {stew},
                         true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.path() / "kelmar");
    directory.write("kelmar.idx", index_bytes({stew}));
    leave_unsaved({"Apple Pie"});
    JournalNotRenamed service;
    RunResult run;
    {
      testing_support::InstalledFileService installed(service);
      run = run_then_crash("key y\nkey Space\nkey Enter\n" + c.before_write +
                           "key Alt+W\ntype kelmar.idx\nkey Enter\nkey r\nshot written\n" +
                           (c.kept_aside ? "key Enter\n" : ""));
    }
    EXPECT_EQ(directory.read("kelmar.idx"), index_bytes(c.written));
    EXPECT_EQ(screen_shows(run.shots.at("written"), "as it was before it changed."), c.kept_aside);
    EXPECT_EQ(rescued().size(), c.kept_aside ? 1u : 0u);
    EXPECT_FALSE(fs::exists(journal_path()));
  }
}

}  // namespace

namespace {

// A Write killed with its file in place, before its journal ended.
class KilledBeforeTheJournalEnds : public platform::files::PosixFileService {
 public:
  int remove(const std::string& path) override {
    if (path.ends_with(".journal")) throw platform::RunEnded{137};
    return PosixFileService::remove(path);
  }
};

// The next start applies the test a Write applies: the file holds every record of the
// journal, so the journal ends without a word and nothing is kept aside.
TEST_F(Journal, AWriteKilledBeforeItsJournalEndedIsTakenAsSaved) {
  KilledBeforeTheJournalEnds service;
  {
    testing_support::InstalledFileService installed(service);
    run_then_crash(after_about(typed("Apple Pie") + typed("Cherry Pie") +
                               "key Alt+W\ntype kelmar.idx\nkey Enter\nkey r\n"));
  }
  ASSERT_EQ(directory.read("kelmar.idx"), index_bytes({stew, pie("Apple Pie"), pie("Cherry Pie")}));
  ASSERT_TRUE(fs::exists(journal_path()));
  RunResult run = run_then_crash("shot start\nkey Space\n");
  EXPECT_FALSE(screen_shows(run.shots.at("start"), "as it was before it changed."));
  EXPECT_FALSE(screen_shows(run.shots.at("start"), "Recover them?"));
  EXPECT_TRUE(rescued().empty());
  EXPECT_FALSE(fs::exists(journal_path()));
}

// Another program rewrites the index just after the start-up load, before any change; the
// looks at the index between its load and the journal's look are counted.
class RewrittenAfterTheLoad : public platform::files::PosixFileService {
 public:
  explicit RewrittenAfterTheLoad(fs::path index) : index_(std::move(index)) {}
  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    // Each opening of the index for reading starts the count afresh, so what remains are the looks
    // made after the last such opening.
    if (path.ends_with("kelmar.idx") && kind == platform::files::OpenKind::read && !looked_) {
      index_looks = 0;
    }
    return PosixFileService::open(path, kind, bits, handle);
  }
  int inspect(const std::string& path, platform::files::FollowLinks follow,
              platform::files::FileInfo& info) override {
    // The first look at a journal marks the moment when the load is over and the journal's work
    // begins. The index is rewritten right there, before the program gets its answer.
    if (path.ends_with(".journal") && !looked_) {
      looked_ = true;
      // Written past the file service, so this does not count as a look by the program.
      write_file(index_, index_bytes({stew, record_line("Goulash", "Main")}));
    }
    // Counting stops once the journal has been looked at.
    if (path.ends_with("kelmar.idx") && !looked_) ++index_looks;
    return PosixFileService::inspect(path, follow, info);
  }
  int index_looks = 0;

 private:
  fs::path index_;
  bool looked_ = false;
};

TEST_F(Journal, TheJournalTakesTheIndexAsItsLoadFoundIt) {
  struct Case {
    const char* name;
    bool index_there;
    std::string typed;
  };
  const Case cases[] = {
      {"the index loaded", true, typed("Apple Pie")},
      {"no index at start-up", false, "key Alt+I\nkey y\n" + typed("Apple Pie").substr(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.path() / "kelmar");
    fs::remove(directory.path() / "kelmar.idx");
    if (c.index_there) directory.write("kelmar.idx", index_bytes({stew}));
    RewrittenAfterTheLoad service(directory.path() / "kelmar.idx");
    {
      testing_support::InstalledFileService installed(service);
      run_then_crash(after_about(c.typed));
    }
    if (c.index_there) {
      EXPECT_EQ(service.index_looks, 0) << "the journal looked at the index again after its load";
    }
    RunResult run = run_then_crash("shot alert\nkey Enter\nkey Space\n");
    EXPECT_FALSE(screen_shows(run.shots.at("alert"), "Recover them?"));
    EXPECT_TRUE(screen_shows(run.shots.at("alert"), "as it was before it changed."));
    EXPECT_EQ(records_held(), (std::vector<std::string>{stew, record_line("Goulash", "Main")}));
  }
}

}  // namespace

namespace {

// `kelmar import --replace` puts a new index in place while a run holds the old one, between
// the run's first and second change; then the run is killed.
class ImportMidRun : public platform::files::PosixFileService {
 public:
  ImportMidRun(fs::path csv, fs::path index) : csv_(std::move(csv)), index_(std::move(index)) {}
  int sync_data(int handle) override {
    int result = PosixFileService::sync_data(handle);
    // The second record's entry is on disk by now. The import runs to its end before the program
    // gets control back, so the run goes on over an index that is no longer the one it loaded.
    if (++syncs_ == 2) {
      imported = testing_support::in_child([this] {
        ::execl(KELMAR_PROGRAM, "kelmar", "import", "--replace", csv_.c_str(), index_.c_str(),
                static_cast<char*>(nullptr));
        // Reached only if the program could not be started, so the status then differs from the 0
        // the test asks for.
        return 127;
      });
    }
    return result;
  }
  // Stays at -1 if the second sync never came, so a run that typed too little cannot pass for a
  // successful import.
  int imported = -1;

 private:
  fs::path csv_;
  fs::path index_;
  int syncs_ = 0;
};

TEST_F(Journal, AnIndexThatImportReplacedUnderARunIsNotRecoveredOnto) {
  directory.write("in.csv",
                  "recipe,category,source,page,deleted\r\nGoulash,Main,Kitchen Notes,12,false\r\n");
  ImportMidRun service(directory.path() / "in.csv", directory.path() / "kelmar.idx");
  {
    testing_support::InstalledFileService installed(service);
    run_then_crash(after_about(typed("Apple Pie") + typed("Cherry Pie")));
  }
  ASSERT_EQ(service.imported, 0);
  const std::string imported = index_bytes({record_line("Goulash", "Main")});
  ASSERT_EQ(directory.read("kelmar.idx"), imported);
  RunResult run = run_then_crash("shot alert\nkey Enter\nkey Space\n");
  EXPECT_FALSE(screen_shows(run.shots.at("alert"), "Recover them?"));
  EXPECT_TRUE(screen_shows(run.shots.at("alert"), "2 records were kept in"));
  EXPECT_EQ(records_held(), std::vector<std::string>{record_line("Goulash", "Main")});
  std::vector<fs::path> copies = rescued();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file(copies[0]), index_bytes({pie("Apple Pie"), pie("Cherry Pie")}));
  EXPECT_EQ(directory.read("kelmar.idx"), imported);
}

}  // namespace

namespace {

TEST_F(Journal, ChangesGivenUpForHelpWithoutARescueCopyAreOfferedBackAfterIt) {
  directory.write("kelmar.doc", "Help text\r\n");
  fs::create_directories(state.journals());
  write_file(state.rescued(), "not a folder");
  RunResult run = run_then_crash(
      // Continue, past the alert that no copy could be written.
      after_about(typed("Apple Pie") + "key Alt+H\nkey y\nkey c\nkey Esc\n" +
                  "shot question\nkey y\n"));
  EXPECT_TRUE(screen_shows(run.shots.at("question"), "were found: 1 record changed."));
  EXPECT_EQ(records_held(), (std::vector<std::string>{stew, pie("Apple Pie")}));
  EXPECT_TRUE(store::records.modified);
}

}  // namespace
