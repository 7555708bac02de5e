// Nothing that reached the journal is lost: the real program, typing records and editing them
// headless, is killed with SIGKILL at random moments, and the next run recovers the store as
// it was after the last change the journal holds, byte for byte. And with each call of the
// journal on the file service failing in turn, the program goes on, says so once, and keeps
// everything it holds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_service.h"
#include "platform/journal/journal_format.h"
#include "tests/app/store_at_each_change.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/call_ranges.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::read_file;

namespace fs = std::filesystem;
using platform::files::PosixFileService;
using testing_support::index_bytes;
using testing_support::InstalledFileService;
using testing_support::record_line;
using testing_support::records_held;
using testing_support::run_kelmar;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::StateDirectory;
using testing_support::StateFolderCalls;
using testing_support::StoreAtEachChange;
using Clock = std::chrono::steady_clock;

constexpr int kill_count = 50;
const char* const letters = "ABCDEFGHIJ";

const std::string first_index = index_bytes({record_line("Stew", "Main", "Kitchen Notes", "3"),
                                             record_line("Goulash", "Main", "Kitchen Notes", "4")});

// The session, one command a step; `between` follows each command (the fault test closes the
// journal's warning with it, wherever it comes). Ten records typed, three edited in every
// field, one deleted, a Sort: 26 changes.
std::vector<std::string> session_steps() {
  std::vector<std::string> steps;
  for (int index = 0; index < 10; ++index) {
    std::string name = std::string("Pie ") + letters[index];
    steps.push_back("key Alt+I\ntype " + name + "\nkey Enter\ntype Dessert\nkey Enter\n" +
                    "type Book " + std::to_string(index) + "\nkey Enter\ntype " +
                    std::to_string(index + 10) + "\nkey Enter\nkey y\n");
  }
  for (char letter : {'b', 'e', 'h'}) {
    steps.push_back(std::string("key Alt+M\nkey r\ntype pie ") + letter +
                    "\nkey Enter\nkey Esc\ntype Tart " + letter +
                    "\nkey Enter\nkey Esc\ntype Pastry\nkey Enter\nkey Esc\ntype Notes\n"
                    "key Enter\nkey Esc\ntype 7\nkey Enter\nkey y\nkey Enter\n");
  }
  steps.push_back(
      "key Alt+M\nkey r\ntype goulash\nkey Enter\nkey Esc\nkey Enter\nkey y\n"
      "key Enter\n");
  steps.push_back("key Alt+S\nkey c\nkey d\n");
  return steps;
}
constexpr std::size_t session_changes = 10 + 3 * 4 + 1 + 1;

pid_t start_program(const fs::path& directory, const fs::path& script) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(KELMAR_PROGRAM, "kelmar", "--headless", "--script", script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

// The changes that reached the journal of kelmar.idx in the state folder.
std::size_t changes_journaled(const StateDirectory& state, const fs::path& index) {
  fs::path journal = state.journals() / platform::journal::journal_name(index.string());
  if (!fs::exists(journal)) return 0;
  return platform::journal::parse_journal(read_file(journal)).changes.size();
}

const std::string recover_and_write = "key y\nkey Space\nkey Alt+W\ntype out\nkey Enter\n";

TEST(JournalCrash, AKilledRunIsRecoveredUpToItsLastJournaledChange) {
  ScratchDirectory directory;
  std::string script = "key Space\n";
  for (const std::string& step : session_steps()) script += step;
  directory.write("session.txt", script);
  directory.write("kelmar.idx", first_index);

  StoreAtEachChange clean(first_index);
  {
    StateDirectory state;
    InstalledFileService installed(clean);
    run_kelmar(script);
  }
  ASSERT_EQ(clean.stores.size(), session_changes + 1);

  // The session in the real program, for the time between two changes: the journal's size
  // tells when each change lands; of three runs the middle one is taken.
  struct Span {
    Clock::duration first_change{};
    Clock::duration last_change{};
  };
  auto time_session = [&] {
    StateDirectory state;
    fs::path journal = state.journals() /
                       platform::journal::journal_name((directory.path() / "kelmar.idx").string());
    Span span;
    std::uintmax_t journal_size = 0;
    Clock::time_point start = Clock::now();
    pid_t child = start_program(directory.path(), directory.path() / "session.txt");
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
      std::error_code error;
      std::uintmax_t size = fs::file_size(journal, error);
      if (!error && size != journal_size) {
        Clock::duration now = Clock::now() - start;
        if (journal_size == 0) span.first_change = now;
        span.last_change = now;
        journal_size = size;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The script's end ends the run as Quit does: the whole session in a rescue copy.
    EXPECT_EQ(changes_journaled(state, directory.path() / "kelmar.idx"), 0u);
    std::set<std::string> copies = testing_support::names_in(state.rescued());
    EXPECT_EQ(copies.size(), 1u);
    if (!copies.empty()) {
      EXPECT_EQ(read_file(state.rescued() / *copies.begin()), clean.stores.back());
    }
    return span;
  };
  std::vector<Span> spans;
  for (int run = 0; run < 3; ++run) spans.push_back(time_session());
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.last_change < b.last_change; });
  const Clock::duration gap =
      (spans[1].last_change - spans[1].first_change) / static_cast<int>(session_changes - 1);

  // Each kill comes at a random moment after a chosen change has landed, within about the time
  // to the next one: wherever a busy machine puts the session in time, the kills fall all over
  // it, from before its first change to past its last.
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 random(seed);
  auto in_us = [](Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  };
  std::uniform_int_distribution<std::size_t> after_change(0, session_changes);
  std::uniform_int_distribution<std::int64_t> moment(0, std::max<std::int64_t>(in_us(gap), 1));
  std::map<std::size_t, int> kills_after;
  for (int kill = 0; kill < kill_count; ++kill) {
    StateDirectory state;
    fs::remove(directory.path() / "out.idx");
    const std::size_t landed = after_change(random);
    const std::int64_t delay_us = moment(random);
    pid_t child = start_program(directory.path(), directory.path() / "session.txt");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (!ended && changes_journaled(state, directory.path() / "kelmar.idx") < landed &&
           Clock::now() < deadline) {
      ended = ::waitpid(child, nullptr, WNOHANG) != 0;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    std::size_t journaled = changes_journaled(state, directory.path() / "kelmar.idx");
    ++kills_after[journaled];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(kill) + " " +
                 std::to_string(delay_us) + " us after change " + std::to_string(landed) + ", " +
                 std::to_string(journaled) + " changes journaled");
    ASSERT_LE(journaled, session_changes);
    EXPECT_EQ(directory.read("kelmar.idx"), first_index);
    run_kelmar(recover_and_write);
    EXPECT_EQ(directory.read("out.idx"), clean.stores[journaled]);
  }
  std::string spread;
  for (const auto& [changes, kills] : kills_after) {
    spread += " " + std::to_string(changes) + ":" + std::to_string(kills);
  }
  std::printf("kills by changes journaled (changes:kills):%s\n", spread.c_str());
  // The kills land all over the session, not all before its first change or after its end.
  EXPECT_GE(kills_after.size(), 8u) << spread;
}

// Fails the k-th call of the journal on the file service (that call alone, or from there on).
class JournalStepFaults : public PosixFileService {
 public:
  void fail_at(int k, testing_support::Persistence persistence) {
    fail_at_ = k;
    persistence_ = persistence;
  }
  int calls() const { return count_; }
  // What the k-th call was (from 1).
  const std::string& call_name(int k) const { return names_[static_cast<std::size_t>(k - 1)]; }
  std::string failed_call() const { return failed_; }

  int inspect(const std::string& path, platform::files::FollowLinks follow,
              platform::files::FileInfo& info) override {
    if (int error = path_step(path, "inspect")) return error;
    return PosixFileService::inspect(path, follow, info);
  }
  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    if (int error = path_step(path, "open")) return error;
    int result = PosixFileService::open(path, kind, bits, handle);
    if (result == 0) state_.opened(path, handle);
    return result;
  }
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override {
    if (int error = handle_step(handle, "read")) return error;
    return PosixFileService::read(handle, buffer, size, got);
  }
  int write(int handle, const char* data, std::size_t size) override {
    if (int error = handle_step(handle, "write")) {
      PosixFileService::write(handle, data, size / 2);
      return error;
    }
    return PosixFileService::write(handle, data, size);
  }
  int sync_data(int handle) override {
    if (int error = handle_step(handle, "sync_data")) return error;
    return PosixFileService::sync_data(handle);
  }
  int lock_exclusive(int handle) override {
    if (int error = handle_step(handle, "lock_exclusive")) return error;
    return PosixFileService::lock_exclusive(handle);
  }
  int close(int handle) override {
    int error = handle_step(handle, "close");
    state_.closed(handle);
    int result = PosixFileService::close(handle);
    return error != 0 ? error : result;
  }
  int rename(const std::string& from, const std::string& to) override {
    if (int error = path_step(from, "rename")) return error;
    return PosixFileService::rename(from, to);
  }
  int link(const std::string& existing, const std::string& new_name) override {
    if (int error = path_step(existing, "link")) return error;
    return PosixFileService::link(existing, new_name);
  }
  int remove(const std::string& path) override {
    if (int error = path_step(path, "remove")) return error;
    return PosixFileService::remove(path);
  }
  int make_directory(const std::string& path, unsigned bits) override {
    if (int error = path_step(path, "make_directory")) return error;
    return PosixFileService::make_directory(path, bits);
  }
  int sync_directory(const std::string& directory) override {
    if (int error = path_step(directory, "sync_directory")) return error;
    return PosixFileService::sync_directory(directory);
  }

 private:
  int path_step(const std::string& path, const char* name) {
    return StateFolderCalls::in_state_folder(path) ? step(name) : 0;
  }
  int handle_step(int handle, const char* name) {
    return state_.is_state_handle(handle) ? step(name) : 0;
  }
  int step(const char* name) {
    ++count_;
    names_.push_back(name);
    if (fail_at_ == 0) return 0;
    bool failing = count_ == fail_at_ ||
                   (persistence_ == testing_support::Persistence::persistent && count_ > fail_at_);
    if (count_ == fail_at_) failed_ = name;
    return failing ? EIO : 0;
  }

  StateFolderCalls state_;
  int count_ = 0;
  int fail_at_ = 0;
  testing_support::Persistence persistence_ = testing_support::Persistence::transient;
  std::string failed_;
  std::vector<std::string> names_;
};

class JournalFaults : public testing::TestWithParam<testing_support::CallRange> {};

TEST_P(JournalFaults, EveryCallOfTheJournalFailingLosesNothingAndIsToldOnce) {
  ScratchDirectory directory;
  // A shot where the warning would stand, and Enter, which closes it and rings the bell on
  // the menu bar otherwise, after the start and after every command.
  std::vector<std::string> steps = session_steps();
  std::string script = "key Space\nshot w0\nkey Enter\n";
  for (std::size_t index = 0; index < steps.size(); ++index) {
    script += steps[index] + "shot w" + std::to_string(index + 1) + "\nkey Enter\n";
  }
  script += "key Alt+W\ntype out\nkey Enter\nshot written\n";
  auto run_session = [&](JournalStepFaults& service) {
    directory.write("kelmar.idx", first_index);
    fs::remove(directory.path() / "out.idx");
    StateDirectory state;
    InstalledFileService installed(service);
    return run_kelmar(script);
  };
  JournalStepFaults counting;
  run_session(counting);
  const std::string all_records = directory.read("out.idx");
  const int call_count = counting.calls();
  ASSERT_GT(call_count, static_cast<int>(session_changes) * 2);
  const testing_support::CallRange range = GetParam();
  // Failures that cost the journal a change are told; a lock, a close, a leftover's removal
  // or a read of the index for its hash that fails costs nothing that must be told.
  const std::set<std::string> told = {"inspect",        "open", "write",          "sync_data",
                                      "make_directory", "link", "sync_directory", "rename"};
  for (auto persistence :
       {testing_support::Persistence::transient, testing_support::Persistence::persistent}) {
    for (int k = range.first; k <= std::min(range.last, call_count); ++k) {
      JournalStepFaults faulty;
      faulty.fail_at(k, persistence);
      RunResult run = run_session(faulty);
      SCOPED_TRACE(
          "call " + std::to_string(k) + " (" + faulty.failed_call() + ") failing" +
          (persistence == testing_support::Persistence::persistent ? " for good" : " once"));
      EXPECT_EQ(directory.read("out.idx"), all_records);
      int warnings = 0;
      for (const auto& [name, shot] : run.shots) {
        if (testing_support::screen_shows(shot, "Changes are not being journaled:")) ++warnings;
      }
      // Failing for good, the calls after a failure that costs nothing fail as well.
      bool any_told = told.count(faulty.failed_call()) != 0;
      for (int later = k + 1;
           persistence == testing_support::Persistence::persistent && later <= call_count;
           ++later) {
        any_told = any_told || told.count(counting.call_name(later)) != 0;
      }
      EXPECT_EQ(warnings, any_told ? 1 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, JournalFaults,
                         testing::ValuesIn(testing_support::call_ranges(8, 8)),
                         testing_support::call_range_name);

}  // namespace
