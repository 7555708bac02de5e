// The program killed at random moments while it saves 1,000,000 records: afterwards the file
// is the old one or the new one, whole, byte for byte. The only trace a kill may leave is the
// unfinished new file under its temporary name beside the target, which the file selector
// does not list (see the selector's tests).

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/records.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int record_count = 1'000'000;
constexpr int kill_count = 50;
const char* const temporary_prefix = ".RECIPES.IDX.kelmar-";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool is_temporary(const std::string& name) {
  return name.starts_with(temporary_prefix);
}

bool temporary_exists(const fs::path& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (is_temporary(entry.path().filename().string())) return true;
  }
  return false;
}

// The program, started in `directory` on the script; it loads kelmar.idx at start-up.
pid_t start_program(const fs::path& directory, const fs::path& script) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(KELMAR_PROGRAM, "kelmar", "--headless", "--memory", "100000000", "--script",
            script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

struct Outcome {
  bool started = false;  // the new file was seen being written
  bool killed = false;   // the kill came before the program ended
  std::string index;
  std::vector<std::string> other_names;  // beside kelmar.idx, RECIPES.IDX and a leftover
};

// One save, killed `delay` after its new file appears; no kill when the delay is negative.
Outcome save_and_kill(const fs::path& directory, const fs::path& script, Clock::duration delay,
                      Clock::duration* save_time = nullptr) {
  Outcome outcome;
  pid_t child = start_program(directory, script);
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (!outcome.started && Clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    outcome.started = temporary_exists(directory);
    if (!outcome.started) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  Clock::time_point seen = Clock::now();
  if (!ended) {
    if (delay >= Clock::duration::zero()) {
      std::this_thread::sleep_for(delay);
      outcome.killed = ::waitpid(child, &status, WNOHANG) == 0;
      ::kill(child, SIGKILL);
    }
    ::waitpid(child, &status, 0);
  }
  if (save_time != nullptr) *save_time = Clock::now() - seen;
  outcome.index = read_file(directory / "RECIPES.IDX");
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (is_temporary(name)) {
      fs::remove(entry.path());
    } else if (name != "kelmar.idx" && name != "RECIPES.IDX") {
      outcome.other_names.push_back(name);
    }
  }
  return outcome;
}

unsigned cores_to_run_on() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return static_cast<unsigned>(CPU_COUNT(&cores));
}

TEST(SaveCrashes, ASaveKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
  testing_support::ScratchDirectory scratch;
  const std::string new_bytes = testing_support::numbered_index(record_count);
  const std::string old_bytes = testing_support::numbered_index(3);
  scratch.write("records.idx", new_bytes);
  scratch.write("save.script", "key Space\nkey Alt+W\ntype RECIPES.IDX\nkey Enter\nkey R\n");
  fs::path script = scratch.path() / "save.script";

  // Kills in parallel: most of each run is the load before the save.
  unsigned workers = std::clamp(cores_to_run_on() / 2, 2u, 8u);
  std::vector<fs::path> directories;
  for (unsigned worker = 0; worker < workers; ++worker) {
    fs::path directory = scratch.path() / ("run" + std::to_string(worker));
    fs::create_directory(directory);
    fs::create_symlink("../records.idx", directory / "kelmar.idx");
    std::ofstream(directory / "RECIPES.IDX", std::ios::binary) << old_bytes;
    directories.push_back(directory);
  }

  Clock::duration save_time{};
  Outcome clean = save_and_kill(directories[0], script, Clock::duration(-1), &save_time);
  ASSERT_TRUE(clean.started);
  ASSERT_TRUE(clean.index == new_bytes) << "a clean save writes every record";
  std::ofstream(directories[0] / "RECIPES.IDX", std::ios::binary) << old_bytes;

  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // A little past the save's own time, so that some kills come after the file is in place.
  std::uniform_int_distribution<Clock::rep> moment(0, save_time.count() * 3 / 2);
  std::vector<Clock::duration> delays;
  for (int kill = 0; kill < kill_count; ++kill) delays.emplace_back(moment(random));

  std::vector<Outcome> outcomes(delays.size());
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < workers; ++worker) {
    threads.emplace_back([&, worker] {
      for (std::size_t run = worker; run < delays.size(); run += workers) {
        outcomes[run] = save_and_kill(directories[worker], script, delays[run]);
        if (outcomes[run].index != old_bytes) {
          std::ofstream(directories[worker] / "RECIPES.IDX", std::ios::binary) << old_bytes;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  int old_files = 0;
  int new_files = 0;
  int kills_during_the_save = 0;
  for (std::size_t run = 0; run < outcomes.size(); ++run) {
    const Outcome& outcome = outcomes[run];
    SCOPED_TRACE("kill " + std::to_string(run) + " after " +
                 std::to_string(std::chrono::duration<double>(delays[run]).count()) + " s");
    EXPECT_TRUE(outcome.started);
    bool is_old = outcome.index == old_bytes;
    bool is_new = outcome.index == new_bytes;
    EXPECT_TRUE(is_old || is_new) << "RECIPES.IDX holds " << outcome.index.size() << " bytes";
    EXPECT_TRUE(outcome.other_names.empty());
    old_files += is_old;
    new_files += is_new;
    kills_during_the_save += outcome.killed;
  }
  // The kills fell inside the save, not only before or after it.
  EXPECT_GT(kills_during_the_save, kill_count / 2);
  EXPECT_GT(old_files, 0);
  std::cout << "kills " << kills_during_the_save << " during the save of " << kill_count
            << "; old file " << old_files << ", new file " << new_files << "\n";
}

}  // namespace
