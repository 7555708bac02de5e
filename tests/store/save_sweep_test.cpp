// A Write with Backup killed at each of its system calls in turn (the kill injected by strace
// at the call's entry): after every kill the target is the old file or the new one, whole;
// the backup is the former backup or the file just replaced; the replaced file is never left
// only under a hidden temporary name; and the next save clears what the killed one left.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/records.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string new_bytes = testing_support::numbered_index(3);
const std::string old_bytes = testing_support::index_bytes({testing_support::record_line("Old")});
const std::string former_backup =
    testing_support::index_bytes({testing_support::record_line("Older")});
const char* const save_script = "key Space\nkey Alt+W\ntype RECIPES.IDX\nkey Enter\nkey B\n";

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    fs::path candidate = fs::path(directory) / "strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Runs a program in `directory`, its output thrown away; the wait status, or -1 when it had
// not ended by the deadline (it is then killed).
int run(const std::vector<std::string>& words, const fs::path& directory) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    // In a sanitizer build: the leak checker cannot run under a tracer.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    std::string options = sanitizer_options != nullptr ? sanitizer_options : "";
    ::setenv("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "detect_leaks=0").c_str(),
             1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> arguments;
    for (const std::string& word : words) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
  }
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status;
}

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

// One system call of the traced run: its name and which call of that name it was.
struct SweepPoint {
  std::string name;
  int nth = 0;
};

// The calls of the main thread from the first that names the target on, in a trace of
// strace -f.
std::vector<SweepPoint> points_of(const fs::path& trace) {
  std::ifstream in(trace);
  std::vector<SweepPoint> points;
  std::map<std::string, int> seen;
  std::string main_thread;
  bool in_save = false;
  for (std::string line; std::getline(in, line);) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string thread = line.substr(0, space);
    if (main_thread.empty()) main_thread = thread;
    std::size_t start = line.find_first_not_of(' ', space);
    std::size_t paren = line.find('(', start);
    if (thread != main_thread || start == std::string::npos || paren == std::string::npos) {
      continue;
    }
    std::string name = line.substr(start, paren - start);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        })) {
      continue;  // "<... resumed>", "--- SIG", "+++ exited"
    }
    int nth = ++seen[name];
    if (line.find("RECIPES.IDX\"") != std::string::npos) in_save = true;
    if (in_save) points.push_back({name, nth});
  }
  return points;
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
  std::string strace = find_strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  const Sweep& sweep = GetParam();
  fs::path root =
      fs::temp_directory_path() / ("kelmar-sweep-" + std::to_string(::getpid()) + "-" + sweep.name);
  fs::create_directories(root);
  if (run({strace, "-f", "-qq", "-o", "/dev/null", "/bin/true"}, root) != 0) {
    fs::remove_all(root);
    GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
  }
  std::vector<std::string> no_links;
  if (sweep.without_hard_links) no_links = {"-e", "inject=link:error=EPERM"};

  fs::path traced = root / "traced";
  lay_out(traced);
  std::vector<std::string> words = {strace, "-f", "-qq", "-o", (root / "trace").string()};
  words.insert(words.end(), no_links.begin(), no_links.end());
  for (const std::string& word : kelmar_words()) words.push_back(word);
  ASSERT_EQ(run(words, traced), 0);
  ASSERT_EQ(read_file(traced / "RECIPES.IDX"), new_bytes) << "the traced save completes";
  ASSERT_EQ(read_file(traced / "RECIPES.bak"), old_bytes);
  std::vector<SweepPoint> points = points_of(root / "trace");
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
      std::string traced_calls = point.name + (sweep.without_hard_links ? ",link" : "");
      std::vector<std::string> killing = {
          strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + traced_calls};
      killing.insert(killing.end(), no_links.begin(), no_links.end());
      killing.push_back("-e");
      killing.push_back("inject=" + point.name +
                        ":signal=SIGKILL:when=" + std::to_string(point.nth));
      for (const std::string& word : kelmar_words()) killing.push_back(word);
      int status = run(killing, directory);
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
      if (run(kelmar_words(), directory) != 0) fault << " the next save did not end well;";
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
