// Sorting an index of 1,000,000 records (the records of the index bench) as Sort does it: the
// deleted records dropped, then the slots ordered on a field. Sort on Category ascending is
// timed next to `LC_ALL=C sort -k1.30` on the same file in the same run; Recipe and Source,
// each way, are printed for the record. Every run starts from the records in file order, and
// each figure is the median of five runs, so that a busy machine spoils fewer of them.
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
#include <string>
#include <vector>

#include "store/record_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t record_count = 1'000'000;

const fs::path& directory() {
  static const fs::path made = [] {
    const char* chosen = std::getenv("KELMAR_BENCH_DIR");
    fs::path base = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
    fs::path path = base / ("kelmar-sort-bench-" + std::to_string(::getpid()));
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

// Runs a program to its end with LC_ALL=C, its output thrown away.
void run_program(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::string c_locale = "LC_ALL=C";
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "LC_ALL=", 7) != 0) environment.push_back(*variable);
  }
  environment.push_back(c_locale.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(child, &status, 0);
}

// The store as a Read of the file leaves it: the lines in file order, their characters one
// after the other in a few blocks.
void load_in_file_order() {
  store::empty_store();
  store::records.slots.reserve(record_count, record_count * store::record_length);
  for (std::int64_t number = 0; number < record_count; ++number) {
    store::set_record_line(static_cast<std::int32_t>(number), record_line(number));
  }
  store::records.record_count = static_cast<std::int32_t>(record_count);
}

void BM_sort(benchmark::State& state, std::size_t key_offset, store::SortOrder order) {
  make_index_file();
  store::create_store((record_count + 1) * store::record_length);
  for (auto _ : state) {
    state.PauseTiming();
    load_in_file_order();
    state.ResumeTiming();
    store::drop_deleted_records();
    store::order_records(key_offset, order);
  }
  store::empty_store();
}

void BM_sort_tool(benchmark::State& state) {
  make_index_file();
  for (auto _ : state) run_program({"sort", "-k1.30", index_path()});
}

using store::SortOrder;
void median_of_five(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_sort_tool)->Name("LC_ALL=C sort -k1.30")->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, category_ascending, 29, SortOrder::ascending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, recipe_ascending, 0, SortOrder::ascending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, recipe_descending, 0, SortOrder::descending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, source_ascending, 46, SortOrder::ascending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, source_descending, 46, SortOrder::descending)->Apply(median_of_five);

// The median real times, by benchmark name, for the ratio at the end.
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto mine = reporter.real_ms.find("BM_sort/category_ascending");
  auto tool = reporter.real_ms.find("LC_ALL=C sort -k1.30");
  if (mine != reporter.real_ms.end() && tool != reporter.real_ms.end()) {
    std::printf(
        "Sort on Category ascending: %.1f ms, LC_ALL=C sort -k1.30: %.1f ms, ratio %.2f "
        "(goal: at most 0.2)\n",
        mine->second, tool->second, mine->second / tool->second);
  }
  for (const auto& [name, milliseconds] : reporter.real_ms) {
    if (name.rfind("BM_sort/", 0) == 0) std::printf("%s: %.1f ms\n", name.c_str(), milliseconds);
  }
  fs::remove_all(directory());
  benchmark::Shutdown();
  return 0;
}
