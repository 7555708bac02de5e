// Searching an index of 1,000,000 records (the records of the index bench) as the user does:
// Find to the screen on the Recipe for a text no record holds, the status box showing the file
// number of every record, and Modify's walk on the Recipe to its first match, the last record.
// Each is timed from its first popup to its last alert, headless, next to `grep -ci` for the
// same text on the same file in the same run; each figure is the median of five runs.
//
// The file is made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/modify.h"
#include "output/find.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "store/record_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t record_count = 1'000'000;

// In no record: "Recipe number", the categories and "Cookbook" hold no "pie".
constexpr const char* no_match_text = "pie";
// Only in the Recipe of the last record, "Recipe number 999999".
constexpr const char* last_record_text = "999999";

const fs::path& directory() {
  static const fs::path made = [] {
    const char* chosen = std::getenv("KELMAR_BENCH_DIR");
    fs::path base = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
    fs::path path = base / ("kelmar-find-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return made;
}

std::string index_path() {
  return (directory() / "big.idx").string();
}

// The same records as the index bench's.
std::string record_line(std::int64_t number) {
  static const char* const categories[] = {"Dessert", "Soup", "Baking", "Fish", "Vegetarian"};
  char line[80];
  std::snprintf(line, sizeof line, "%-28s %-16s %-25s %3d",
                ("Recipe number " + std::to_string(number)).c_str(), categories[number % 5],
                ("Cookbook " + std::to_string(number % 977)).c_str(),
                static_cast<int>(number % 999 + 1));
  return line;
}

void make_index_file() {
  if (fs::exists(index_path())) return;
  std::ofstream out(index_path(), std::ios::binary);
  for (std::int64_t number = 0; number < record_count; ++number) {
    out << record_line(number) << "\r\n";
  }
}

void fill_store() {
  if (store::records.record_count == record_count) return;
  store::create_store(static_cast<std::int64_t>(record_count + 1) * store::record_length);
  for (std::int32_t slot = 0; slot < record_count; ++slot) {
    store::set_record_line(slot, record_line(slot));
  }
  store::records.record_count = record_count;
}

// Runs a program to its end, its output thrown away.
void run_program(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
}

// A headless machine whose user answers the command's questions with the script.
std::unique_ptr<platform::Machine> machine_answering(const std::string& script) {
  std::string error;
  std::optional<std::vector<platform::ScriptAction>> actions =
      platform::parse_script(script, error);
  if (!actions) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  platform::Options options;
  options.headless = true;
  return std::make_unique<platform::Machine>(
      options, platform::make_headless_backend(),
      std::make_unique<platform::ScriptPlayer>(std::move(*actions)));
}

void BM_find_no_match(benchmark::State& state) {
  fill_store();
  const std::string script =
      std::string("key s\nkey r\ntype ") + no_match_text + "\nkey Enter\nkey Enter\n";
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = machine_answering(script);
    state.ResumeTiming();
    output::find_records();
  }
}

// Enter on each field of the match, then No to another.
void BM_modify_to_last_record(benchmark::State& state) {
  fill_store();
  const std::string script = std::string("key r\ntype ") + last_record_text + "\nkey Enter\n" +
                             "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey n\n";
  for (auto _ : state) {
    state.PauseTiming();
    auto machine = machine_answering(script);
    store::records.modified = false;
    state.ResumeTiming();
    edit::modify_records();
    if (!store::records.modified) state.SkipWithError("the last record was not reached");
  }
}

void BM_grep(benchmark::State& state, const char* text) {
  make_index_file();
  for (auto _ : state) run_program({"grep", "-ci", text, index_path()});
}

void median_of_five(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_find_no_match)->Name("Find, no match")->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_grep, no_match, no_match_text)->Name("grep -ci pie")->Apply(median_of_five);
BENCHMARK(BM_modify_to_last_record)
    ->Name("Modify, match at the last record")
    ->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_grep, last_record, last_record_text)
    ->Name("grep -ci 999999")
    ->Apply(median_of_five);

// The median real times, by benchmark name, for the ratios at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        std::string name = run.run_name.str();
        real_ms[name.substr(0, name.find("/iterations:"))] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> real_ms;
};

void print_ratio(const RecordingReporter& reporter, const std::string& mine,
                 const std::string& tool) {
  auto mine_ms = reporter.real_ms.find(mine);
  auto tool_ms = reporter.real_ms.find(tool);
  if (mine_ms == reporter.real_ms.end() || tool_ms == reporter.real_ms.end()) return;
  std::printf("%s: %.1f ms, %s: %.1f ms, ratio %.2f (goal: at most 1)\n", mine.c_str(),
              mine_ms->second, tool.c_str(), tool_ms->second, mine_ms->second / tool_ms->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratio(reporter, "Find, no match", "grep -ci pie");
  print_ratio(reporter, "Modify, match at the last record", "grep -ci 999999");
  fs::remove_all(directory());
  benchmark::Shutdown();
  return 0;
}
