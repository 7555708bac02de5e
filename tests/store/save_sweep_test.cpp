// A Write with Backup killed at each of its system calls in turn (the kill injected by strace
// at the call's entry): after every kill the target is the old file or the new one, whole;
// the backup is the former backup or the file just replaced; the replaced file is never left
// only under a hidden temporary name; and the next save clears what the killed one left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/system_call_sweep.h"

namespace {

using testing_support::read_file;
using testing_support::run_quietly;
using testing_support::SweepPoint;

namespace fs = std::filesystem;

const std::string new_bytes = testing_support::numbered_index(3);
const std::string old_bytes = testing_support::index_bytes({testing_support::record_line("Old")});
const std::string former_backup =
    testing_support::index_bytes({testing_support::record_line("Older")});
const char* const save_script = "key Space\nkey Alt+W\ntype RECIPES.IDX\nkey Enter\nkey B\n";

void lay_out(const fs::path& directory) {
  fs::remove_all(directory);
  fs::create_directories(directory);
  std::ofstream(directory / "kelmar.idx", std::ios::binary) << new_bytes;
  std::ofstream(directory / "RECIPES.IDX", std::ios::binary) << old_bytes;
  std::ofstream(directory / "RECIPES.bak", std::ios::binary) << former_backup;
  std::ofstream(directory / "save.script", std::ios::binary) << save_script;
}

std::vector<std::string> kelmar_words() {
  return {KELMAR_PROGRAM, "--headless", "--script", "save.script"};
}

bool is_temporary(const std::string& name) {
  return name.starts_with(".RECIPES.IDX.kelmar-") || name.starts_with(".RECIPES.bak.kelmar-");
}

struct Sweep {
  const char* name;
  bool without_hard_links;
};

void PrintTo(const Sweep& sweep, std::ostream* out) {
  *out << sweep.name;
}

class SaveSweep : public testing::TestWithParam<Sweep> {};

TEST_P(SaveSweep, AKillAtEverySystemCallLeavesTheFilesWholeAndTheNextSaveClearsUp) {
  std::string strace = testing_support::find_strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  const Sweep& sweep = GetParam();
  fs::path root =
      fs::temp_directory_path() / ("kelmar-sweep-" + std::to_string(::getpid()) + "-" + sweep.name);
  fs::create_directories(root);
  if (std::string why = testing_support::why_strace_cannot_trace(strace, root); !why.empty()) {
    fs::remove_all(root);
    GTEST_SKIP() << why;
  }
  std::vector<testing_support::InjectedFault> no_links;
  if (sweep.without_hard_links) no_links = {{"link", "EPERM"}};

  fs::path traced = root / "traced";
  lay_out(traced);
  ASSERT_EQ(run_quietly(testing_support::traced(strace, root / "trace", kelmar_words(), no_links),
                        traced),
            0);
  ASSERT_EQ(read_file(traced / "RECIPES.IDX"), new_bytes) << "the traced save completes";
  ASSERT_EQ(read_file(traced / "RECIPES.bak"), old_bytes);
  std::vector<SweepPoint> points = testing_support::sweep_points(root / "trace", "RECIPES.IDX\"");
  // Where links fail, a kill at a link leaves what a kill at the call after it leaves.
  if (sweep.without_hard_links) {
    std::erase_if(points, [](const SweepPoint& point) { return point.name == "link"; });
  }
  ASSERT_GT(points.size(), 20u);

  std::vector<std::string> failures(points.size());
  std::atomic<int> kills{0};
  std::atomic<std::size_t> next{0};
  auto work = [&](int worker) {
    fs::path directory = root / ("run" + std::to_string(worker));
    for (std::size_t index; (index = next++) < points.size();) {
      const SweepPoint& point = points[index];
      lay_out(directory);
      int status = run_quietly(testing_support::killed_at(strace, point, kelmar_words(), no_links),
                               directory);
      if (status != 0) ++kills;

      std::ostringstream fault;
      std::string target = read_file(directory / "RECIPES.IDX");
      std::string backup = read_file(directory / "RECIPES.bak");
      if (target != old_bytes && target != new_bytes) {
        fault << " the target holds " << target.size() << " bytes;";
      }
      if (backup != former_backup && backup != old_bytes) {
        fault << " the backup holds " << backup.size() << " bytes;";
      }
      if (target != old_bytes && backup != old_bytes) {
        fault << " the replaced file is under no name but a temporary one;";
      }
      for (const std::string& name : testing_support::names_in(directory)) {
        if (!is_temporary(name) && name != "kelmar.idx" && name != "save.script" &&
            name != "RECIPES.IDX" && name != "RECIPES.bak") {
          fault << " " << name << " is left;";
        }
      }
      // The next save, not killed: complete, and no temporary of the killed one left.
      if (run_quietly(kelmar_words(), directory) != 0) fault << " the next save did not end well;";
      if (read_file(directory / "RECIPES.IDX") != new_bytes) fault << " the next save failed;";
      if (read_file(directory / "RECIPES.bak") != target) {
        fault << " the next save did not back up the target;";
      }
      for (const std::string& name : testing_support::names_in(directory)) {
        if (is_temporary(name)) fault << " the next save left " << name << ";";
      }
      if (!fault.str().empty()) {
        failures[index] = point.name + " #" + std::to_string(point.nth) + ":" + fault.str();
      }
    }
  };
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 4; ++worker) workers.emplace_back(work, worker);
  for (std::thread& worker : workers) worker.join();

  for (const std::string& failure : failures) EXPECT_TRUE(failure.empty()) << failure;
  // The kills land: each sweep point is a call the save makes.
  EXPECT_GT(kills, static_cast<int>(points.size() * 9 / 10));
  std::cout << points.size() << " system calls swept, " << kills << " kills landed\n";
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveSweep,
                         testing::Values(Sweep{"HardLinks", false}, Sweep{"Copies", true}),
                         [](const testing::TestParamInfo<Sweep>& sweep_info) {
                           return std::string(sweep_info.param.name);
                         });

}  // namespace
