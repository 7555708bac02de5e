#pragma once

// What the benches over 1,000,000 records share: the records themselves, the place their files
// are made in, and the tools of the system they are timed against.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

constexpr std::int64_t million_records = 1'000'000;

// The directory of this run, $KELMAR_BENCH_DIR (else the temporary directory) /
// kelmar-<name>-bench-<pid>, made at the first call; later calls return it whatever the name.
const std::filesystem::path& bench_directory(const std::string& name);

// The record of the given number: "Recipe number <number>", one of five categories, one of 977
// cookbooks and a page.
std::string record_line(std::int64_t number);

// Records whose number n gives (n * 7919) mod 1,000,000 below this hold "pie": as 7919 and
// 1,000,000 share no factor, exactly this many of 1,000,000.
constexpr std::int64_t pie_records = 75'596;

// The record of the given number, its recipe beginning "Apple pie" for pie_records of each
// million.
std::string pie_record_line(std::int64_t number);

enum class Records { numbered, some_pies };

// Writes record_count records from number 0, CR LF after each, unless the file is there.
void make_index_file(const std::string& path, std::int64_t record_count,
                     Records records = Records::numbered);

// Fills the store with million_records records, numbered from first_number, unless it holds
// that many already.
void fill_store(std::int64_t first_number);

enum class ToolLocale { inherited, c_locale };

// Where a tool's output goes: /dev/null, or a file of the bench directory, for the tools that
// do less when they see /dev/null (GNU grep then stops at the first match, as with -q).
enum class ToolOutput { discarded, to_file };

// Runs a program of the system to its end, as a shell would without the shell's own start;
// with c_locale (the anchors' locale) it runs with LC_ALL=C. Gives back the most memory the
// program held at once (its peak resident set), in KiB.
std::int64_t run_tool(std::vector<std::string> arguments, ToolLocale locale = ToolLocale::c_locale,
                      ToolOutput output = ToolOutput::discarded);

// The same, timed: the wall time from its start to its end, in milliseconds.
double timed_tool(std::vector<std::string> arguments, ToolOutput output = ToolOutput::discarded);

// The wall time and the processor time (user and system, of all its threads) of a tool's run.
struct ToolTimes {
  double wall_ms = 0;
  double processor_ms = 0;
};
ToolTimes tool_times(std::vector<std::string> arguments, ToolOutput output = ToolOutput::discarded);

// The command line of a tool run as an anchor, as a shell would take it.
std::string anchor_command(const std::vector<std::string>& arguments);

// The medians of paired runs: each pair times ours and the anchor one right after the other,
// so that both see the same load of the machine, the order taking turns from pair to pair.
// The ratio is the median of the pairs' ratios (ours over the anchor's), shown with the lowest
// and the highest of them; 0 where only the medians are known.
struct Paired {
  double mine_ms = 0;
  double anchor_ms = 0;
  double ratio = 0;
  double lowest_ratio = 0;
  double highest_ratio = 0;
};
Paired paired_medians(int runs, const std::function<double()>& mine_ms,
                      const std::function<double()>& anchor_ms);

// The medians and the ratios of pairs timed elsewhere.
Paired paired_of(const std::vector<double>& mine_ms, const std::vector<double>& anchor_ms);

// Whether a program of that name is found on PATH.
bool tool_on_path(const std::string& name);

// The milliseconds that `work` takes.
double timed_ms(const std::function<void()>& work);

// One line of the figures that scripts/bench_figures.py gathers into the README:
//   figure | WHAT | MINE ms | ANCHOR COMMAND | ANCHOR ms | RATIO | LOWEST to HIGHEST | goal GOAL
// where the ratio is the median of the pairs' with their lowest and highest ("-" where only
// the medians are known), and GOAL is the highest ratio aimed at, or "-" for a figure shown
// for comparison only.
void print_figure(const std::string& what, const Paired& paired, const std::string& anchor,
                  const std::string& goal);

// How many paired runs the benches make: $KELMAR_BENCH_RUNS, else 15.
int paired_run_count();

// Each timed once, five times over, with only the median and the other aggregates shown.
void median_of_five(benchmark::internal::Benchmark* benchmark);

enum class Figure { median_of_repetitions, mean_of_iterations };

// Records the real time of each run in milliseconds, by benchmark name, while showing them as
// the console reporter does. Medians are named without their "/iterations:" suffix.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  explicit RecordingReporter(Figure figure) : figure_(figure) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  std::map<std::string, double> real_ms;

 private:
  Figure figure_;
};

// "<label>: <ms> ms, <tool>: <ms> ms, ratio <ratio> (goal: at most <goal>)", where both were
// run; the label is the benchmark's name unless one is given.
struct Comparison {
  std::string mine;
  std::string tool;
  std::string goal;
  std::string label = "";
};
void print_ratio(const RecordingReporter& reporter, const Comparison& comparison);

}  // namespace bench
