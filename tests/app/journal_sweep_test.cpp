// A journaled run (records typed, a Sort, a Modify, a Clear, a record typed again, and the end
// of its script, which keeps a rescue copy) killed at each of its system calls in turn, from
// its first look at the state folder on (the kill injected by strace at the call's entry).
// After every kill, both ways of starting again lose nothing that reached the disk:
// - the start in the same file recovers the store exactly as it was after the last change the
//   journal holds (or, once the run has ended its journal, the rescue copy holds all of it);
// - the start in a file changed since (the same bytes, a later time) keeps aside every record
//   the journal typed, whatever the Sort did to their slots.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/journal/journal_format.h"
#include "tests/app/store_at_each_change.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/system_call_sweep.h"

namespace {

namespace fs = std::filesystem;
using testing_support::index_bytes;
using testing_support::read_file;
using testing_support::record_line;
using testing_support::run_quietly;
using testing_support::SweepPoint;

const std::vector<std::string> base = {record_line("Zebra cake"), record_line("Yam soup")};

std::string typed(const std::string& recipe) {
  return "key Alt+I\ntype " + recipe + "\nkey Enter\ntype Main\nkey Enter\ntype Src1\nkey Enter\n" +
         "type 41\nkey Enter\nkey y\n";
}

// The Sort puts the typed records before the file's, so that the Modify after it writes the
// slot that "Bbb new" had.
const std::string session =
    "key Space\n" + typed("Aaa new") + typed("Bbb new") + "key Alt+S\nkey r\nkey a\n" +
    "key Alt+M\nkey r\ntype zebra\nkey Enter\nkey Esc\ntype Zebra tart\nkey Enter\nkey Enter\n" +
    "key Enter\nkey Enter\nkey n\n" + "key Alt+C\nkey y\nkey Alt+I\nkey y\n" +
    typed("Ccc new").substr(10);
constexpr std::size_t session_changes = 2 + 1 + 4 + 1 + 1;

// Under the sanitizers the program runs many times slower: there one call in four is swept,
// and the plain build sweeps every one.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t sweep_step = 4;
#else
constexpr std::size_t sweep_step = 1;
#endif

const char* const recover_and_write = "key y\nkey Space\nkey Alt+W\ntype out\nkey Enter\n";
const char* const start_and_close = "key Enter\nkey Space\n";

std::vector<std::string> program(const char* script_name) {
  return {KELMAR_PROGRAM, "--headless", "--script", script_name};
}

// The lines of an index file's bytes.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of `all` left once each of `taken` is taken out of it once.
std::vector<std::string> without(std::vector<std::string> all, std::vector<std::string> taken) {
  std::sort(all.begin(), all.end());
  std::sort(taken.begin(), taken.end());
  std::vector<std::string> left;
  std::set_difference(all.begin(), all.end(), taken.begin(), taken.end(), std::back_inserter(left));
  return left;
}

// One place a run is killed in: its folder and its state folder.
struct Place {
  fs::path directory;
  fs::path state;

  fs::path index() const { return directory / "kelmar.idx"; }
  fs::path journal() const {
    return state / "kelmar" / platform::journal::journal_name(index().string());
  }
  testing_support::Environment environment() const { return {{"XDG_STATE_HOME", state}}; }

  void lay_out() const {
    fs::remove_all(directory);
    fs::remove_all(state);
    fs::create_directories(directory);
    fs::create_directories(state);
    write("kelmar.idx", index_bytes(base));
    write("session.txt", session);
    write("recover.txt", recover_and_write);
    write("start.txt", start_and_close);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(directory / name, std::ios::binary) << bytes;
  }
  std::size_t changes_journaled() const {
    return platform::journal::parse_journal(read_file(journal())).changes.size();
  }
  std::vector<std::string> rescued() const {
    std::vector<std::string> names;
    if (!fs::is_directory(state / "kelmar" / "rescued")) return names;
    for (const std::string& name : testing_support::names_in(state / "kelmar" / "rescued")) {
      if (!name.starts_with(".")) names.push_back(name);
    }
    return names;
  }
  std::string rescued_bytes(const std::string& name) const {
    return read_file(state / "kelmar" / "rescued" / name);
  }
};

// Whether a trace of links and renames shows the journal taking its name.
bool journal_was_made(const fs::path& trace) {
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find(".journal.new-") != std::string::npos &&
        line.find("\", \"") != std::string::npos && line.ends_with(" = 0")) {
      return true;
    }
  }
  return false;
}

struct Slice {
  int number;
  int of;
};

void PrintTo(const Slice& slice, std::ostream* out) {
  *out << slice.number << " of " << slice.of;
}

class JournalSweep : public testing::TestWithParam<Slice> {};

TEST_P(JournalSweep, AKillAtEverySystemCallLosesNothingInTheSameFileOrAChangedOne) {
  std::string strace = testing_support::find_strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  const Slice slice = GetParam();
  fs::path root =
      fs::temp_directory_path() /
      ("kelmar-journal-sweep-" + std::to_string(::getpid()) + "-" + std::to_string(slice.number));
  fs::create_directories(root);
  if (std::string why = testing_support::why_strace_cannot_trace(strace, root); !why.empty()) {
    fs::remove_all(root);
    GTEST_SKIP() << why;
  }

  // The store after each change, from the same session run here.
  testing_support::StoreAtEachChange clean(index_bytes(base));
  {
    testing_support::ScratchDirectory scratch;
    scratch.write("kelmar.idx", index_bytes(base));
    testing_support::StateDirectory state;
    testing_support::InstalledFileService installed(clean);
    testing_support::run_kelmar(session);
  }
  ASSERT_EQ(clean.stores.size(), session_changes + 1);
  const std::string& whole_session = clean.stores.back();

  Place traced{root / "traced", root / "traced-state"};
  traced.lay_out();
  ASSERT_EQ(run_quietly(testing_support::traced(strace, root / "trace", program("session.txt")),
                        traced.directory, traced.environment()),
            0);
  ASSERT_EQ(traced.rescued().size(), 2u) << "the Clear's copy and the end's";
  std::vector<SweepPoint> points =
      testing_support::sweep_points(root / "trace", (traced.state / "kelmar").string());
  ASSERT_GT(points.size(), 50u);
  const std::size_t first =
      points.size() * static_cast<std::size_t>(slice.number) / static_cast<std::size_t>(slice.of);
  const std::size_t last = points.size() * static_cast<std::size_t>(slice.number + 1) /
                           static_cast<std::size_t>(slice.of);

  std::vector<std::string> failures(points.size());
  std::atomic<int> kills{0};
  std::atomic<std::size_t> next{0};
  auto work = [&](int worker) {
    Place place{root / ("run" + std::to_string(worker)),
                root / ("run" + std::to_string(worker) + "-state")};
    fs::path kept = root / ("run" + std::to_string(worker) + "-kept");
    for (std::size_t index; (index = first + sweep_step * next++) < last;) {
      const SweepPoint& point = points[index];
      place.lay_out();
      // The killed run's links and renames tell whether its journal was made before the kill
      // (a count of memory calls, say, may differ a little from the traced run's).
      const fs::path killed_trace = root / ("run" + std::to_string(worker) + "-trace");
      int status = run_quietly(testing_support::killed_at(strace, point, program("session.txt"), {},
                                                          {"link", "rename"}, killed_trace),
                               place.directory, place.environment());
      const bool journal_made = journal_was_made(killed_trace);
      if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9)) ++kills;
      const bool journal_there = fs::exists(place.journal());
      const std::size_t journaled = place.changes_journaled();
      const std::vector<std::string> copies_left = place.rescued();
      fs::remove_all(kept);
      fs::copy(place.state, kept, fs::copy_options::recursive);
      std::ostringstream fault;

      // The same file: the journal's changes come back exactly.
      run_quietly(program("recover.txt"), place.directory, place.environment());
      const std::string& expected = clean.stores[std::min(journaled, session_changes)];
      std::string recovered = read_file(place.directory / "out.idx");
      if (recovered != expected) {
        fault << " recovered " << lines_of(recovered).size() << " records, not the "
              << lines_of(expected).size() << " of change " << journaled << ";";
      }
      if (!journal_there && journal_made &&
          std::none_of(copies_left.begin(), copies_left.end(), [&](const std::string& name) {
            return place.rescued_bytes(name) == whole_session;
          })) {
        fault << " the journal ended without a rescue copy of the whole session;";
      }

      // A changed file: the journal's typed records are kept aside, every one.
      fs::remove_all(place.state);
      fs::copy(kept, place.state, fs::copy_options::recursive);
      place.write("kelmar.idx", index_bytes(base));
      fs::last_write_time(place.index(),
                          fs::last_write_time(place.index()) + std::chrono::hours(1));
      run_quietly(program("start.txt"), place.directory, place.environment());
      std::vector<std::string> kept_aside;
      for (const std::string& name : without(place.rescued(), copies_left)) {
        for (std::string& line : lines_of(place.rescued_bytes(name))) kept_aside.push_back(line);
      }
      std::vector<std::string> typed_records =
          without(lines_of(expected), lines_of(index_bytes(base)));
      std::erase_if(typed_records,
                    [](const std::string& line) { return line.empty() || line.front() == '\xFB'; });
      for (const std::string& line : without(typed_records, kept_aside)) {
        fault << " \"" << line.substr(0, line.find("  ")) << "\" kept nowhere;";
      }
      if (fs::exists(place.journal())) fault << " the changed file's journal is left;";
      if (!fault.str().empty()) {
        failures[index] = point.name + " #" + std::to_string(point.nth) + ":" + fault.str();
      }
    }
  };
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 3; ++worker) workers.emplace_back(work, worker);
  for (std::thread& worker : workers) worker.join();

  for (const std::string& failure : failures) EXPECT_TRUE(failure.empty()) << failure;
  // The kills land: each sweep point is a call the run makes.
  EXPECT_GT(kills, static_cast<int>((last - first) / sweep_step * 9 / 10));
  std::cout << "calls " << first << " to " << last << " of " << points.size() << " swept, " << kills
            << " kills landed\n";
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Slices, JournalSweep,
                         testing::Values(Slice{0, 4}, Slice{1, 4}, Slice{2, 4}, Slice{3, 4}),
                         [](const testing::TestParamInfo<Slice>& slice_info) {
                           return "Calls" + std::to_string(slice_info.param.number + 1) + "Of" +
                                  std::to_string(slice_info.param.of);
                         });

}  // namespace
