// Reading and writing an index of 1,000,000 records (77 MB), each timed next to what the
// system's own tools take on the same file in the same run: reading against `wc -l`, writing
// against `cp` followed by `sync` of the copy (a save is synced too). Afterwards it prints the
// ratios, the first read of the run among them, and the memory that each record held costs.
//
// The file is made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end. The save is the real one: a new file beside the old, synced, renamed into place.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/bench_records.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t record_count = bench::million_records;

const fs::path& directory() {
  return bench::bench_directory("index");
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

void fill_store() {
  if (store::records.record_count == record_count) return;
  store::create_store((record_count + 1) * store::record_length);
  if (!store::load_index(index_path()).ok()) std::exit(1);
}

void BM_read_index(benchmark::State& state) {
  bench::make_index_file(index_path(), record_count);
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
  bench::make_index_file(index_path(), record_count);
  for (auto _ : state) bench::run_tool({"wc", "-l", index_path()});
}

void BM_write_index(benchmark::State& state) {
  bench::make_index_file(index_path(), record_count);
  fill_store();
  for (auto _ : state) {
    if (!store::save_index(written_path(), "").ok()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(index_path())));
}

void BM_cp_sync(benchmark::State& state) {
  bench::make_index_file(index_path(), record_count);
  for (auto _ : state) {
    bench::run_tool({"cp", index_path(), copy_path()});
    bench::run_tool({"sync", copy_path()});
  }
}

BENCHMARK(BM_wc_l)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_read_index)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp_sync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_write_index)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  bench::make_index_file(index_path(), record_count);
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
  bench::RecordingReporter reporter(bench::Figure::mean_of_iterations);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.real_ms["first read"] = first_load_ms;
  for (const auto& [ours, theirs] :
       {std::pair{"first read", "BM_wc_l/real_time"},
        std::pair{"BM_read_index/real_time", "BM_wc_l/real_time"},
        std::pair{"BM_write_index/real_time", "BM_cp_sync/real_time"}}) {
    bench::print_ratio(reporter, {.mine = ours, .tool = theirs, .goal = "1.5"});
  }
  fs::remove_all(directory());
  benchmark::Shutdown();
  return 0;
}
