// Write run as the user runs it, with the k-th call of the file service failing, for every
// call that a clean save makes: whatever fails, the file on disk is the old one or the new
// one, the backup is whole, no temporary file is left, and a save that did not complete says
// why and leaves the records counted as unsaved.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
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
};

const Save saves[] = {
    {"replace", "RECIPES.IDX", "key R\n", false, false, true},
    {"backup", "RECIPES.IDX", "key B\n", true, false, true},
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
  InstalledFileService installed(counting);
  run_save(save);
  EXPECT_EQ(directory.read(target_name(save)), new_bytes) << save.name;
  EXPECT_FALSE(store::records.modified) << save.name;
  return counting.calls_counted();
}

TEST(SaveFaults, EveryCallOfASaveFailingLeavesTheOldFileOrTheNewOneAndSaysSo) {
  for (const Save& save : saves) {
    int call_count = calls_of_a_clean_save(save);
    ASSERT_GT(call_count, 5) << save.name;
    for (Persistence persistence : {Persistence::transient, Persistence::persistent}) {
      for (int k = 1; k <= call_count; ++k) {
        ScratchDirectory directory;
        lay_out(directory, save);
        std::set<std::string> names_before = names_under(directory.path());
        StepFaultService faulty;
        faulty.fail_at(k, EIO, persistence);
        RunResult run;
        {
          InstalledFileService installed(faulty);
          run = run_save(save);
        }
        SCOPED_TRACE(std::string(save.name) + ", call " + std::to_string(k) + " (" +
                     faulty.call_name(k) + ") failing" +
                     (persistence == Persistence::persistent ? " for good" : " once"));

        std::string target = directory.read(target_name(save));
        bool completed = target == new_bytes;
        if (!completed) {
          EXPECT_EQ(target, save.target_exists ? old_bytes : "");
        }
        std::string backup = directory.read("RECIPES.bak");
        EXPECT_EQ(backup, save.keeps_backup && completed ? old_bytes : old_backup);
        // Names before and after: no temporary file, the link still a link.
        std::set<std::string> names_expected = names_before;
        if (completed) names_expected.insert(target_name(save));
        EXPECT_EQ(names_under(directory.path()), names_expected);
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

}  // namespace
