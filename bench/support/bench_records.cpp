/*
 * Makes numbered index records in a file or in the store, runs system tools as child processes,
 * and turns timings into medians and ratios. A timed tool goes from timed_tool through timed_ms
 * and run_tool to run_for_usage, which spawns it and waits for its end. paired_medians alternates
 * two such timings, paired_of condenses them and print_figure writes the line. Benchmarks run by
 * the benchmark library go another way: RecordingReporter keeps their times and print_ratio
 * compares two by name. The output file and the shortened command lines rest on the one directory
 * that bench_directory fixes at its first call.
 */
#include "bench/support/bench_records.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "store/record_store.h"

// Declared outside namespace bench, so that it names the C library's variable.
extern char** environ;

namespace bench {

namespace fs = std::filesystem;

// run_for_usage and anchor_command ask with an empty name, so a bench that wants its own name in
// the path must call this before either of them.
const fs::path& bench_directory(const std::string& name) {
  static const fs::path made = [&name] {
    const char* chosen = std::getenv("KELMAR_BENCH_DIR");
    fs::path base = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
    fs::path path = base / ("kelmar-" + name + "-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return made;
}

// The widths and the blanks between them add up to 75 characters, which fit the buffer with the
// closing null. Number 1234 gives "Recipe number 1234", Vegetarian (1234 % 5 = 4), Cookbook 257
// and page 236. The number must not be negative, as it picks the category.
std::string record_line(std::int64_t number) {
  static const char* const categories[] = {"Dessert", "Soup", "Baking", "Fish", "Vegetarian"};
  char line[80];
  std::snprintf(line, sizeof line, "%-28s %-16s %-25s %3d",
                ("Recipe number " + std::to_string(number)).c_str(), categories[number % 5],
                ("Cookbook " + std::to_string(number % 977)).c_str(),
                static_cast<int>(number % 999 + 1));
  return line;
}

std::string pie_record_line(std::int64_t number) {
  std::string line = record_line(number);
  // Nine characters replace nine, so the later columns stay in place. Number 9 gives 71271 and is
  // a pie; number 10 gives 79190 and is not.
  if (number * 7919 % million_records < pie_records) line.replace(0, 9, "Apple pie");
  return line;
}

void make_index_file(const std::string& path, std::int64_t record_count, Records records) {
  // Only the path is looked at: a file already there stays, whatever its count or kind of records,
  // so different contents need different paths.
  if (fs::exists(path)) return;
  std::ofstream out(path, std::ios::binary);
  for (std::int64_t number = 0; number < record_count; ++number) {
    out << (records == Records::numbered ? record_line(number) : pie_record_line(number)) << "\r\n";
  }
}

void fill_store(std::int64_t first_number) {
  // Only the count is compared, so a store already full keeps its old numbering even when
  // first_number differs.
  if (store::records.record_count == million_records) return;
  store::create_store((million_records + 1) * store::record_length);
  for (std::int32_t slot = 0; slot < million_records; ++slot) {
    store::set_record_line(slot, record_line(slot + first_number));
  }
  store::records.record_count = static_cast<std::int32_t>(million_records);
}

namespace {

// The environment of this process, with LC_ALL=C in place of any LC_ALL for c_locale.
std::vector<char*> tool_environment(ToolLocale locale) {
  // Static because the returned vector holds a pointer into it, which must outlive this call. The
  // other entries point into this process's own environment and are not copies.
  static std::string c_locale = "LC_ALL=C";
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    bool replaced = locale == ToolLocale::c_locale && std::strncmp(*variable, "LC_ALL=", 7) == 0;
    if (!replaced) environment.push_back(*variable);
  }
  if (locale == ToolLocale::c_locale) environment.push_back(c_locale.data());
  environment.push_back(nullptr);
  return environment;
}

// Runs the tool to its end; its resource use, by wait4.
struct rusage run_for_usage(std::vector<std::string> arguments, ToolLocale locale,
                            ToolOutput output) {
  // The pointers lead into the by-value arguments, which live until the child is started. There
  // must be at least one argument, the program's name.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> environment = tool_environment(locale);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Set at the first run even when output is discarded, so running a tool makes the bench
  // directory. Runs with to_file share this one file, each emptying it first.
  static const std::string output_file = (bench_directory("") / "tool-output").string();
  if (output == ToolOutput::to_file) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // What a tool says on the way (the printing system's filters say much); a failure is seen
  // in its exit status.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  // Unlike getrusage with RUSAGE_CHILDREN, this reports on this child and not on the tools run
  // before it, whose larger peak memory would otherwise hide its own.
  wait4(child, &status, 0, &usage);
  // 1 is grep's "nothing found"; anything else means the anchor did not do its work.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    std::exit(1);
  }
  return usage;
}

}  // namespace

std::int64_t run_tool(std::vector<std::string> arguments, ToolLocale locale, ToolOutput output) {
  return run_for_usage(std::move(arguments), locale, output).ru_maxrss;
}

ToolTimes tool_times(std::vector<std::string> arguments, ToolOutput output) {
  struct rusage usage {};
  // The lambda moves the arguments away, which works because timed_ms calls its work exactly once.
  const double wall_ms =
      timed_ms([&] { usage = run_for_usage(std::move(arguments), ToolLocale::c_locale, output); });
  auto ms_of = [](const struct timeval& time) {
    return static_cast<double>(time.tv_sec) * 1000 + static_cast<double>(time.tv_usec) / 1000;
  };
  // User and system time are added, so a tool with several busy threads can show more processor
  // time than wall time.
  return {wall_ms, ms_of(usage.ru_utime) + ms_of(usage.ru_stime)};
}

double timed_tool(std::vector<std::string> arguments, ToolOutput output) {
  return timed_ms([&] { run_tool(std::move(arguments), ToolLocale::c_locale, output); });
}

// Sorting a file in the bench directory shows as LC_ALL=C sort -k1.30 FILE, which stays the same
// from run to run although the directory's name holds the process id.
std::string anchor_command(const std::vector<std::string>& arguments) {
  std::string command = "LC_ALL=C";
  for (std::string argument : arguments) {
    // The bench's own files by their part in the command, not by where this run made them.
    if (argument.starts_with(bench_directory("").string())) argument = "FILE";
    bool plain = argument.find_first_of(" |'\"$") == std::string::npos;
    command += ' ';
    command += plain ? argument : "'" + argument + "'";
  }
  return command;
}

// The steady clock is not moved by changes to the system time.
double timed_ms(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

namespace {

// Takes a copy, as sorting would break the pairing of the caller's values. Needs at least one
// value; of an even count it gives the mean of the middle two, so 1, 2, 4, 9 give 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

// The median of the ratios is not the ratio of the medians: 10, 30, 20 against 20, 20, 10 give
// ratios 0.5, 1.5 and 2, so 1.5, while both medians are 20. Neither list may be empty.
Paired paired_of(const std::vector<double>& mine_ms, const std::vector<double>& anchor_ms) {
  std::vector<double> ratios;
  for (std::size_t pair = 0; pair < mine_ms.size() && pair < anchor_ms.size(); ++pair) {
    ratios.push_back(mine_ms[pair] / anchor_ms[pair]);
  }
  Paired paired{median(mine_ms), median(anchor_ms)};
  if (!ratios.empty()) {
    paired.ratio = median(ratios);
    paired.lowest_ratio = *std::min_element(ratios.begin(), ratios.end());
    paired.highest_ratio = *std::max_element(ratios.begin(), ratios.end());
  }
  return paired;
}

Paired paired_medians(int runs, const std::function<double()>& mine_ms,
                      const std::function<double()>& anchor_ms) {
  std::vector<double> mine;
  std::vector<double> anchor;
  for (int run = 0; run < runs; ++run) {
    // Whichever side goes first, each list gains one value per run, so equal indexes still belong
    // to the same pair.
    if (run % 2 == 0) {
      mine.push_back(mine_ms());
      anchor.push_back(anchor_ms());
    } else {
      anchor.push_back(anchor_ms());
      mine.push_back(mine_ms());
    }
  }
  return paired_of(mine, anchor);
}

bool tool_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  // The last folder ends at the string's size, and start then passes it and ends the loop. Using
  // <= also tries an empty last entry, which means the current directory.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = std::min(folders.find(':', start), folders.size());
    fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void print_figure(const std::string& what, const Paired& paired, const std::string& anchor,
                  const std::string& goal) {
  // A ratio of 0 marks figures without pairs; the ratio of the medians is then shown, with "-" for
  // the spread.
  const bool spread_known = paired.ratio > 0;
  const double ratio = spread_known ? paired.ratio : paired.mine_ms / paired.anchor_ms;
  char spread[64] = "-";
  if (spread_known) {
    std::snprintf(spread, sizeof spread, "%.2f to %.2f", paired.lowest_ratio, paired.highest_ratio);
  }
  std::printf("figure | %s | %.2f ms | %s | %.2f ms | %.2f | %s | goal %s\n", what.c_str(),
              paired.mine_ms, anchor.c_str(), paired.anchor_ms, ratio, spread, goal.c_str());
  std::fflush(stdout);
}

int paired_run_count() {
  const char* given = std::getenv("KELMAR_BENCH_RUNS");
  // atoi gives 0 for text that is no number, so such a value falls back to 15 as 0 and negative
  // ones do.
  int runs = given != nullptr ? std::atoi(given) : 0;
  return runs >= 1 ? runs : 15;
}

// The fixed iteration count adds the "/iterations:" part to the name that ReportRuns cuts off, and
// the unit set here makes its adjusted time milliseconds.
void median_of_five(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

void RecordingReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (figure_ == Figure::median_of_repetitions && run.run_type == Run::RT_Aggregate &&
        run.aggregate_name == "median") {
      std::string name = run.run_name.str();
      real_ms[name.substr(0, name.find("/iterations:"))] = run.GetAdjustedRealTime();
    }
    if (figure_ == Figure::mean_of_iterations && run.run_type == Run::RT_Iteration &&
        run.iterations > 0) {
      // The accumulated time is in seconds over all iterations: 0.5 s over 20 gives 25 ms,
      // whatever unit the benchmark shows.
      real_ms[run.benchmark_name()] =
          run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void print_ratio(const RecordingReporter& reporter, const Comparison& comparison) {
  auto mine_ms = reporter.real_ms.find(comparison.mine);
  auto tool_ms = reporter.real_ms.find(comparison.tool);
  // A benchmark left out of the run, by a filter for instance, has no entry, and no line is
  // printed.
  if (mine_ms == reporter.real_ms.end() || tool_ms == reporter.real_ms.end()) return;
  const std::string& label = comparison.label.empty() ? comparison.mine : comparison.label;
  std::printf("%s: %.1f ms, %s: %.1f ms, ratio %.2f (goal: at most %s)\n", label.c_str(),
              mine_ms->second, comparison.tool.c_str(), tool_ms->second,
              mine_ms->second / tool_ms->second, comparison.goal.c_str());
}

}  // namespace bench
