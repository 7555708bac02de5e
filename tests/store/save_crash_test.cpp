// The program killed at random moments while it saves 1,000,000 records: afterwards the file
// is the old one or the new one, whole, byte for byte. The only trace a kill may leave is the
// unfinished new file under its temporary name beside the target, which the file selector
// does not list (see the selector's tests).

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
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

constexpr int record_count = 1'000'000;
// Kills that must land inside the save, and at most this many tries for each.
constexpr int kill_count = 40;
// The save's span is cut in eighths, each a test case (below).
constexpr int eighths = 8;
constexpr int share_kill_count = kill_count / eighths;
constexpr int max_runs_per_kill = 5;
const char* const temporary_prefix = ".RECIPES.IDX.kelmar-";

bool is_temporary(const std::string& name) {
  return name.starts_with(temporary_prefix);
}

// The temporary name of a save in a directory, as the system reports it: when it appears and
// when it goes (renamed into place or removed). Nothing is missed however late it is read.
class SaveWatch {
 public:
  explicit SaveWatch(const fs::path& directory) : handle_(::inotify_init1(IN_CLOEXEC)) {
    if (handle_ >= 0)
      ::inotify_add_watch(handle_, directory.c_str(), IN_CREATE | IN_MOVED_FROM | IN_DELETE);
  }
  ~SaveWatch() {
    if (handle_ >= 0) ::close(handle_);
  }
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  bool watching() const { return handle_ >= 0; }
  // Takes what the system reports within `timeout`.
  void wait(Clock::duration timeout) {
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(timeout, Clock::duration::zero()));
    timespec until{static_cast<time_t>(nanoseconds.count() / 1'000'000'000),
                   static_cast<long>(nanoseconds.count() % 1'000'000'000)};
    pollfd readable{handle_, POLLIN, 0};
    if (::ppoll(&readable, 1, &until, nullptr) <= 0) return;
    alignas(inotify_event) char buffer[4096];
    ssize_t got = ::read(handle_, buffer, sizeof buffer);
    const Clock::time_point now = Clock::now();
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->len == 0 || !is_temporary(event->name)) continue;
      if ((event->mask & IN_CREATE) != 0 && !appeared) {
        appeared = true;
        appeared_at = now;
      } else if ((event->mask & (IN_MOVED_FROM | IN_DELETE)) != 0 && appeared && !gone) {
        gone = true;
        gone_at = now;
      }
    }
  }

  bool appeared = false;
  bool gone = false;
  Clock::time_point appeared_at;
  Clock::time_point gone_at;

 private:
  int handle_;
};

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
  bool started = false;         // the new file appeared under its temporary name
  bool in_save = false;         // the kill came while it was still there: it is left behind
  Clock::duration save_time{};  // how long the temporary name lasted, when it was seen to go
  std::string index;
  std::vector<std::string> other_names;  // beside kelmar.idx, RECIPES.IDX and a leftover
};

// One save, killed `delay` after its new file appears; no kill when the delay is negative.
Outcome save_and_kill(const fs::path& directory, const fs::path& script, Clock::duration delay) {
  Outcome outcome;
  SaveWatch watch(directory);
  if (!watch.watching()) return outcome;
  pid_t child = start_program(directory, script);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  const bool kill = delay >= Clock::duration::zero();
  constexpr Clock::duration look_for_the_end = std::chrono::milliseconds(5);
  int status = 0;
  bool ended = false;
  while (!ended && Clock::now() < deadline) {
    Clock::duration wait = look_for_the_end;
    if (kill && watch.appeared) {
      const Clock::duration left = watch.appeared_at + delay - Clock::now();
      if (left <= Clock::duration::zero()) break;
      wait = std::min(wait, left);
    }
    watch.wait(wait);
    ended = ::waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  watch.wait(Clock::duration::zero());
  outcome.started = watch.appeared;
  if (watch.gone) outcome.save_time = watch.gone_at - watch.appeared_at;
  outcome.index = read_file(directory / "RECIPES.IDX");
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (is_temporary(name)) {
      outcome.in_save = true;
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

// The kills are spread over the save as this machine runs it now: each worker times a clean
// save first, and again whenever a save ends before its kill, so that a machine slower or
// faster than expected (or busier now than a moment ago) moves the kills with the save.
// A share of the save's span: the kills of that eighth of the save, and its share of those past
// its end. The shares are test cases of their own, so that CTest runs them side by side.
struct Eighth {
  int number;  // 0 to 7
};

void PrintTo(const Eighth& eighth, std::ostream* out) {
  *out << "eighth " << eighth.number + 1;
}

class SaveCrashes : public testing::TestWithParam<Eighth> {};

TEST_P(SaveCrashes, ASaveKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
  const Eighth eighth = GetParam();
  testing_support::ScratchDirectory scratch;
  const std::string new_bytes = testing_support::numbered_index(record_count);
  const std::string old_bytes = testing_support::numbered_index(3);
  scratch.write("records.idx", new_bytes);
  scratch.write("save.script", "key Space\nkey Alt+W\ntype RECIPES.IDX\nkey Enter\nkey R\n");
  fs::path script = scratch.path() / "save.script";

  // Kills in parallel: most of each run is the load before the save.
  // The eighths run side by side, each on a few of the cores.
  unsigned workers = std::clamp(cores_to_run_on() / 4, 2u, 4u);
  std::vector<fs::path> directories;
  for (unsigned worker = 0; worker < workers; ++worker) {
    fs::path directory = scratch.path() / ("run" + std::to_string(worker));
    fs::create_directory(directory);
    fs::create_symlink("../records.idx", directory / "kelmar.idx");
    std::ofstream(directory / "RECIPES.IDX", std::ios::binary) << old_bytes;
    directories.push_back(directory);
  }

  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  // Moments as fractions of the save: a few past its end, so that some kills come after the
  // file is in place.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> fraction(0.0, 1.25);
  std::vector<double> fractions;
  for (int kill = 0; kill < share_kill_count * max_runs_per_kill; ++kill) {
    double moment = fraction(random);
    fractions.push_back(moment < 1.0 ? (eighth.number + moment) / eighths : moment);
  }

  struct Run {
    double fraction = 0;
    Clock::duration delay{};
    Outcome outcome;
  };
  std::vector<Run> runs;
  std::vector<Outcome> clean_saves(workers);
  std::atomic<int> next_run{0};
  std::atomic<int> kills_in_save{0};
  std::mutex runs_lock;
  std::vector<std::thread> threads;
  for (unsigned worker = 0; worker < workers; ++worker) {
    threads.emplace_back([&, worker] {
      const fs::path& directory = directories[worker];
      Outcome& clean = clean_saves[worker];
      clean = save_and_kill(directory, script, Clock::duration(-1));
      Clock::duration save_time = clean.save_time;
      if (!clean.started || clean.index != new_bytes || save_time <= Clock::duration::zero())
        return;
      std::ofstream(directory / "RECIPES.IDX", std::ios::binary) << old_bytes;
      for (int run = next_run++;
           run < static_cast<int>(fractions.size()) && kills_in_save.load() < share_kill_count;
           run = next_run++) {
        Run done;
        done.fraction = fractions[static_cast<std::size_t>(run)];
        done.delay = std::chrono::duration_cast<Clock::duration>(save_time * done.fraction);
        done.outcome = save_and_kill(directory, script, done.delay);
        if (done.outcome.save_time > Clock::duration::zero()) {
          save_time = done.outcome.save_time;
        } else if (done.outcome.in_save) {
          save_time = std::max(save_time, done.delay);
        }
        kills_in_save += done.outcome.in_save;
        if (done.outcome.index != old_bytes) {
          std::ofstream(directory / "RECIPES.IDX", std::ios::binary) << old_bytes;
        }
        std::lock_guard<std::mutex> hold(runs_lock);
        runs.push_back(std::move(done));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (const Outcome& clean : clean_saves) {
    ASSERT_TRUE(clean.started);
    ASSERT_TRUE(clean.index == new_bytes) << "a clean save writes every record";
    ASSERT_GT(clean.save_time.count(), 0) << "the new file went in place";
  }
  int old_files = 0;
  int new_files = 0;
  for (const Run& run : runs) {
    const Outcome& outcome = run.outcome;
    SCOPED_TRACE("a kill at " + std::to_string(run.fraction) + " of the save, after " +
                 std::to_string(std::chrono::duration<double>(run.delay).count()) + " s");
    EXPECT_TRUE(outcome.started);
    bool is_old = outcome.index == old_bytes;
    bool is_new = outcome.index == new_bytes;
    EXPECT_TRUE(is_old || is_new) << "RECIPES.IDX holds " << outcome.index.size() << " bytes";
    EXPECT_TRUE(outcome.other_names.empty());
    EXPECT_FALSE(outcome.in_save && is_new) << "the new file in place and its temporary left";
    old_files += is_old;
    new_files += is_new;
  }
  // The kills fell inside the save, not only before or after it.
  EXPECT_GE(kills_in_save.load(), share_kill_count) << "in " << runs.size() << " kills";
  std::cout << runs.size() << " kills, " << kills_in_save.load() << " during the save; old file "
            << old_files << ", new file " << new_files << "\n";
}

INSTANTIATE_TEST_SUITE_P(Eighths, SaveCrashes,
                         testing::Values(Eighth{0}, Eighth{1}, Eighth{2}, Eighth{3}, Eighth{4},
                                         Eighth{5}, Eighth{6}, Eighth{7}),
                         [](const testing::TestParamInfo<Eighth>& eighth_info) {
                           return "Eighth" + std::to_string(eighth_info.param.number + 1);
                         });

}  // namespace
