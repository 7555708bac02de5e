// Write run as the user runs it, with the k-th call of the file service failing, for every
// call that a clean save makes: whatever fails, the file on disk is the old one or the new
// one, the backup is whole, no temporary file is left, and a save that did not complete says
// why and leaves the records counted as unsaved.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/call_ranges.h"
#include "tests/support/child_process.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::as_a_user_who_cannot_write;
using testing_support::child_cannot_test;
using testing_support::in_child;
using testing_support::InstalledFileService;
using testing_support::Persistence;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::StepFaultService;

const std::string typed_record =
    "key Alt+I\nkey y\ntype Apple pie\nkey Enter\ntype Dessert\nkey Enter\n"
    "type Kitchen Notes\nkey Enter\ntype 12\nkey Enter\nkey y\n";
const std::string new_bytes =
    testing_support::index_bytes({testing_support::record_line("Apple pie", "Dessert")});
const std::string old_bytes = testing_support::index_bytes({testing_support::record_line("Old")});
const std::string old_backup =
    testing_support::index_bytes({testing_support::record_line("Older")});

struct Save {
  const char* name;
  const char* typed_name;  // what the user types in the selector
  const char* answer;      // to "File already exists!"; "" when there is no question
  bool keeps_backup;
  bool through_link;
  bool target_exists;
  bool without_hard_links = false;  // the backup is then a copy
};

const Save saves[] = {
    {"replace", "RECIPES.IDX", "key R\n", false, false, true},
    {"backup", "RECIPES.IDX", "key B\n", true, false, true},
    {"backup without hard links", "RECIPES.IDX", "key B\n", true, false, true, true},
    {"over a symbolic link", "link.idx", "key R\n", false, true, true},
    {"into a new file", "RECIPES.IDX", "", false, false, false},
};

// The file the bytes land in, under the scratch directory.
const char* target_name(const Save& save) {
  return save.through_link ? "real/RECIPES.IDX" : "RECIPES.IDX";
}

void lay_out(const ScratchDirectory& directory, const Save& save) {
  fs::create_directory(directory.path() / "real");
  if (save.target_exists) directory.write(target_name(save), old_bytes);
  directory.write("RECIPES.bak", old_backup);
  if (save.through_link) fs::create_symlink("real/RECIPES.IDX", directory.path() / "link.idx");
}

std::set<std::string> names_under(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

RunResult run_save(const Save& save) {
  return testing_support::run_kelmar(
      testing_support::after_about(typed_record + "key Alt+W\ntype " + save.typed_name +
                                   "\nkey Enter\n" + save.answer + "shot after\nkey Enter\n"));
}

// The calls of a clean save, counted.
int calls_of_a_clean_save(const Save& save) {
  ScratchDirectory directory;
  lay_out(directory, save);
  StepFaultService counting;
  if (save.without_hard_links) counting.refuse_links(EPERM);
  InstalledFileService installed(counting);
  run_save(save);
  EXPECT_EQ(directory.read(target_name(save)), new_bytes) << save.name;
  EXPECT_FALSE(store::records.modified) << save.name;
  return counting.calls_counted();
}

class SaveFaults : public testing::TestWithParam<testing_support::CallRange> {};

TEST_P(SaveFaults, EveryCallOfASaveFailingLeavesTheOldFileOrTheNewOneAndSaysSo) {
  const testing_support::CallRange range = GetParam();
  for (const Save& save : saves) {
    int call_count = calls_of_a_clean_save(save);
    ASSERT_GT(call_count, 5) << save.name;
    for (Persistence persistence : {Persistence::transient, Persistence::persistent}) {
      for (int k = range.first; k <= std::min(range.last, call_count); ++k) {
        ScratchDirectory directory;
        lay_out(directory, save);
        std::set<std::string> names_before = names_under(directory.path());
        StepFaultService faulty;
        faulty.fail_at(k, EIO, persistence);
        if (save.without_hard_links) faulty.refuse_links(EPERM);
        RunResult run;
        {
          InstalledFileService installed(faulty);
          run = run_save(save);
        }
        SCOPED_TRACE(std::string(save.name) + ", " + faulty.failure());

        std::string target = directory.read(target_name(save));
        bool completed = target == new_bytes;
        if (!completed) {
          EXPECT_EQ(target, save.target_exists ? old_bytes : "");
        }
        std::string backup = directory.read("RECIPES.bak");
        EXPECT_EQ(backup, save.keeps_backup && completed ? old_bytes : old_backup);
        // Names before and after: no temporary file, the link still a link. The one trace a
        // completed save may leave is the former backup under its second name, when the
        // file system refuses to remove it; the next save clears it once this process ends.
        std::set<std::string> names_expected = names_before;
        if (completed) names_expected.insert(target_name(save));
        std::set<std::string> names_after = names_under(directory.path());
        if (completed && faulty.call_name(k) == "remove") {
          std::erase_if(names_after, [&](const std::string& name) {
            return name.starts_with(".RECIPES.bak.kelmar-") && directory.read(name) == old_backup;
          });
        }
        EXPECT_EQ(names_after, names_expected);
        if (save.through_link) {
          EXPECT_TRUE(fs::is_symlink(directory.path() / "link.idx"));
        }

        const platform::Framebuffer& after = run.shots.at("after");
        EXPECT_EQ(testing_support::screen_shows(after, "failed:"), !completed);
        if (!completed) {
          EXPECT_TRUE(testing_support::screen_shows(after, "Input/output error"));
          EXPECT_TRUE(testing_support::screen_shows(after, "Nothing on disk was changed."));
        }
        EXPECT_EQ(store::records.modified, !completed);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, SaveFaults, testing::ValuesIn(testing_support::call_ranges(4, 11)),
                         testing_support::call_range_name);

// --- Real failures: the system refuses, not a test's service.

std::string numbered_records = testing_support::numbered_index(100);

RunResult run_write(const std::string& name, const std::string& answer) {
  return testing_support::run_kelmar(testing_support::after_about(
      "key Alt+W\ntype " + name + "\nkey Enter\n" + answer + "shot after\nkey Enter\n"));
}

class RealFailures : public testing::Test {
 protected:
  void SetUp() override {
    directory.write("kelmar.idx", numbered_records);
    directory.write("RECIPES.IDX", old_bytes);
    directory.write("RECIPES.bak", old_backup);
    names_before = names_under(directory.path());
  }
  void expect_nothing_changed() {
    EXPECT_EQ(directory.read("RECIPES.IDX"), old_bytes);
    EXPECT_EQ(directory.read("RECIPES.bak"), old_backup);
    EXPECT_EQ(names_under(directory.path()), names_before);
  }

  ScratchDirectory directory;
  std::set<std::string> names_before;
};

// Write puts a regular file in place and nothing else: a device, or a FIFO whose open would
// wait for a reader for ever, is refused as Read refuses it and stays as it was.
TEST_F(RealFailures, ADeviceOrAFifoIsRefused) {
  fs::create_symlink("/dev/full", directory.path() / "full.idx");
  ASSERT_EQ(::mkfifo((directory.path() / "fifo.idx").c_str(), 0600), 0);
  names_before = names_under(directory.path());
  for (const char* name : {"full.idx", "fifo.idx"}) {
    SCOPED_TRACE(name);
    // In a child with an alarm: an open that waits ends the child, not the suite.
    int status = in_child([name] {
      ::alarm(20);
      RunResult run = run_write(name, "key R\n");
      return testing_support::screen_shows(run.shots.at("after"), "Not a regular file") ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "no alert with the reason, or the Write waited";
  }
  EXPECT_TRUE(fs::is_symlink(directory.path() / "full.idx"));
  EXPECT_TRUE(fs::is_fifo(directory.path() / "fifo.idx"));
  expect_nothing_changed();
}

// Past the file size limit the system sends SIGXFSZ, whose default ends the process: the
// run must not end by it, but fail the write and say so.
TEST_F(RealFailures, AFileSizeLimitFailsTheWriteAndTheRunGoesOn) {
  auto print = [] {
    return testing_support::run_kelmar(
        testing_support::after_about("key Alt+P\nkey i\nshot after\nkey Enter\n"),
        [](platform::Options& options) { options.printer_target = "out.prn"; });
  };
  struct Case {
    const char* name;
    std::function<RunResult()> run;
  };
  const Case cases[] = {
      {"Write, replacing", [] { return run_write("RECIPES.IDX", "key R\n"); }},
      {"Write, with a backup", [] { return run_write("RECIPES.IDX", "key B\n"); }},
      {"Print to a file", print},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    int status = in_child([&test] {
      std::signal(SIGXFSZ, SIG_DFL);
      rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return child_cannot_test;
      RunResult run = test.run();
      return testing_support::screen_shows(run.shots.at("after"), "File too large") ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << (status == -1 ? "the signal ended the run"
                                          : "no alert with the reason");
    EXPECT_EQ(directory.read("RECIPES.IDX"), old_bytes);
    EXPECT_EQ(directory.read("RECIPES.bak"), old_backup);
  }
}

// The temporaries' names cannot be foreseen: names taken beforehand, as another user could
// take them in a shared directory, do not stop a save.
TEST_F(RealFailures, TemporaryNamesTakenBeforehandDoNotStopASave) {
  int status = in_child([] {
    std::string process = std::to_string(::getpid());
    for (int serial = 1; serial <= 1000; ++serial) {
      for (const char* prefix : {".RECIPES.IDX.kelmar-", ".RECIPES.bak.kelmar-"}) {
        std::ofstream(prefix + process + "-" + std::to_string(serial)) << "taken";
      }
    }
    RunResult run = run_write("RECIPES.IDX", "key B\n");
    return testing_support::screen_shows(run.shots.at("after"), "failed:") ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "the save failed";
  EXPECT_EQ(directory.read("RECIPES.IDX"), numbered_records);
  EXPECT_EQ(directory.read("RECIPES.bak"), old_bytes);
}

// A save killed before its end leaves its temporary behind. The next save into that
// directory removes those of processes that have ended, and nothing else.
TEST_F(RealFailures, TheNextSaveRemovesTheTemporariesOfEndedProcesses) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child);
  const std::vector<std::string> removed = {
      ".RECIPES.IDX.kelmar-" + ended + "-1",
      ".RECIPES.bak.kelmar-" + ended + "-k3j9x0a1b2c4",
      ".other.idx.kelmar-" + ended + "-7Qz",
  };
  const std::vector<std::string> kept = {
      ".RECIPES.IDX.kelmar-1-1",  // process 1 runs
      ".RECIPES.IDX.kelmar-" + ended + "-1.txt",
      ".RECIPES.IDX.kelmar-" + ended + "-",
      ".RECIPES.IDX.kelmar-" + ended + "x-1",
      ".RECIPES.IDX.kelmar--1",
      "RECIPES.IDX.kelmar-" + ended + "-1",
      "..kelmar-" + ended + "-1",
      "sub/.RECIPES.IDX.kelmar-" + ended + "-1",
  };
  fs::create_directory(directory.path() / "sub");
  fs::create_directory(directory.path() / (".folder.kelmar-" + ended + "-1"));
  for (const std::string& name : removed) directory.write(name, "left");
  for (const std::string& name : kept) directory.write(name, "other");
  run_write("RECIPES.IDX", "key R\n");
  EXPECT_EQ(directory.read("RECIPES.IDX"), numbered_records);
  for (const std::string& name : removed) {
    EXPECT_FALSE(fs::exists(directory.path() / name)) << name;
  }
  for (const std::string& name : kept) EXPECT_EQ(directory.read(name), "other") << name;
  EXPECT_TRUE(fs::is_directory(directory.path() / (".folder.kelmar-" + ended + "-1")));
}

TEST_F(RealFailures, ADirectoryTheUserCannotWrite) {
  fs::permissions(directory.path(), fs::perms(0755));
  fs::permissions(directory.path() / "kelmar.idx", fs::perms(0644));
  // The file itself may be written, so that only the directory stands in the way.
  fs::permissions(directory.path() / "RECIPES.IDX", fs::perms(0666));
  struct Case {
    const char* name;
    const char* answer;
  };
  const Case cases[] = {{"RECIPES.IDX", "key R\n"}, {"RECIPES.IDX", "key B\n"}, {"NEW.IDX", ""}};
  fs::permissions(directory.path(), fs::perms(0555));
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.name) + " " + test.answer);
    fs::path place = directory.path();
    int status = in_child([&test, place] {
      if (!as_a_user_who_cannot_write(place)) return child_cannot_test;
      RunResult run = run_write(test.name, test.answer);
      return testing_support::screen_shows(run.shots.at("after"), "Permission denied") ? 0 : 1;
    });
    if (status == child_cannot_test) {
      fs::permissions(directory.path(), fs::perms(0755));
      GTEST_SKIP() << "no user here who cannot write the directory";
    }
    EXPECT_EQ(status, 0) << "no alert with the reason";
    expect_nothing_changed();
  }
  fs::permissions(directory.path(), fs::perms(0755));
}

// Changes the file system once, at the moment the save starts to open its file: after the
// user chose the file and answered the question about it.
class ChangesUnderfoot : public platform::files::PosixFileService {
 public:
  explicit ChangesUnderfoot(std::function<void()> change) : change_(std::move(change)) {}
  int inspect(const std::string& path, platform::files::FollowLinks follow,
              platform::files::FileInfo& info) override {
    if (follow == platform::files::FollowLinks::no && change_ &&
        !testing_support::StateFolderCalls::in_state_folder(path)) {
      std::exchange(change_, {})();
    }
    return PosixFileService::inspect(path, follow, info);
  }

 private:
  std::function<void()> change_;
};

TEST_F(RealFailures, AFileThatVanishesOrBecomesADirectoryAfterTheQuestion) {
  fs::path file = directory.path() / "RECIPES.IDX";
  auto vanishes = [file] { fs::remove(file); };
  auto becomes_a_directory = [file] {
    fs::remove(file);
    fs::create_directory(file);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* answer;
    const char* reason;
  };
  const Case cases[] = {
      {"vanishes before its backup", vanishes, "key B\n", "No such file or directory"},
      {"becomes a directory, replaced", becomes_a_directory, "key R\n", "Is a directory"},
      {"becomes a directory, backed up", becomes_a_directory, "key B\n", "Is a directory"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    directory.write("RECIPES.IDX", old_bytes);
    std::set<std::string> before = names_under(directory.path());
    before.erase("RECIPES.IDX");  // gone, or a directory, by the change
    ChangesUnderfoot service(test.change);
    RunResult run;
    {
      InstalledFileService installed(service);
      run = run_write("RECIPES.IDX", test.answer);
    }
    EXPECT_TRUE(testing_support::screen_shows(run.shots.at("after"), test.reason));
    EXPECT_EQ(directory.read("RECIPES.bak"), old_backup);
    std::set<std::string> after = names_under(directory.path());
    after.erase("RECIPES.IDX");
    EXPECT_EQ(after, before);
    if (fs::is_directory(file)) {
      EXPECT_TRUE(fs::is_empty(file));
      fs::remove(file);
    }
  }
}

}  // namespace
