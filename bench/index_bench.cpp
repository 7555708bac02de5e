// Reading and writing an index of 1,000,000 records (77 MB), each timed next to what the
// system's own tools take on the same file in the same run: reading against `wc -l`, writing
// against `cp` followed by `sync` of the copy (a save is synced too). Afterwards it prints the
// ratios, the first read of the run among them, and the memory that each record held costs.
//
// The file is made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end. The save is the real one: a new file beside the old, synced, renamed into place.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t record_count = 1'000'000;

fs::path bench_directory() {
  const char* chosen = std::getenv("KELMAR_BENCH_DIR");
  fs::path base = chosen != nullptr ? fs::path(chosen) : fs::temp_directory_path();
  return base / ("kelmar-index-bench-" + std::to_string(::getpid()));
}

const fs::path& directory() {
  static const fs::path made = [] {
    fs::path path = bench_directory();
    fs::create_directories(path);
    return path;
  }();
  return made;
}

std::string index_path() {
  return (directory() / "big.idx").string();
}
std::string copy_path() {
  return (directory() / "copy.idx").string();
}
std::string written_path() {
  return (directory() / "written.idx").string();
}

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

// Runs a program to its end, as a shell would, without the shell's own start.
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

void fill_store() {
  if (store::records.record_count == record_count) return;
  store::create_store((record_count + 1) * store::record_length);
  if (!store::load_index(index_path()).ok()) std::exit(1);
}

void BM_read_index(benchmark::State& state) {
  make_index_file();
  store::create_store((record_count + 1) * store::record_length);
  for (auto _ : state) {
    if (!store::load_index(index_path()).ok()) state.SkipWithError("read failed");
    state.PauseTiming();
    store::empty_store();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(index_path())));
}

void BM_wc_l(benchmark::State& state) {
  make_index_file();
  for (auto _ : state) run_program({"wc", "-l", index_path()});
}

void BM_write_index(benchmark::State& state) {
  make_index_file();
  fill_store();
  for (auto _ : state) {
    if (!store::save_index(written_path(), "").ok()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(index_path())));
}

void BM_cp_sync(benchmark::State& state) {
  make_index_file();
  for (auto _ : state) {
    run_program({"cp", index_path(), copy_path()});
    run_program({"sync", copy_path()});
  }
}

BENCHMARK(BM_wc_l)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_read_index)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp_sync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_write_index)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real times of the runs, by benchmark name, for the ratios at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        real_ms[run.benchmark_name()] =
            run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> real_ms;
};

// A figure of /proc/self/status, in bytes.
std::int64_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
  }
  return -1;
}

// The first load of the run, into memory the process never had: what a Read right after
// start-up costs, page faults included, and the memory that each record held takes.
double first_load_ms = 0;

void report_first_load() {
  make_index_file();
  std::int64_t before = status_bytes("VmRSS");
  // Writing 5 to clear_refs resets the high-water mark, so the peak is that of the load.
  std::ofstream("/proc/self/clear_refs") << "5";
  auto start = std::chrono::steady_clock::now();
  fill_store();
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::int64_t held = status_bytes("VmRSS") - before;
  std::int64_t peak = status_bytes("VmHWM") - before;
  first_load_ms = took.count();
  std::printf("first read into fresh memory: %.1f ms\n", took.count());
  std::printf("memory per record: %.1f bytes held, %.1f bytes at the peak of the load\n",
              static_cast<double>(held) / record_count, static_cast<double>(peak) / record_count);
  store::empty_store();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The file channels belong to the machine of a run.
  platform::Options options;
  options.headless = true;
  platform::Machine machine(options, platform::make_headless_backend());
  report_first_load();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.real_ms["first read"] = first_load_ms;
  auto ratio = [&reporter](const char* ours, const char* theirs) {
    auto mine = reporter.real_ms.find(ours);
    auto tool = reporter.real_ms.find(theirs);
    if (mine == reporter.real_ms.end() || tool == reporter.real_ms.end()) return;
    std::printf("%s: %.1f ms, %s: %.1f ms, ratio %.2f (goal: at most 1.5)\n", ours, mine->second,
                theirs, tool->second, mine->second / tool->second);
  };
  ratio("first read", "BM_wc_l/real_time");
  ratio("BM_read_index/real_time", "BM_wc_l/real_time");
  ratio("BM_write_index/real_time", "BM_cp_sync/real_time");
  fs::remove_all(directory());
  benchmark::Shutdown();
  return 0;
}
