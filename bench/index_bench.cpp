// Reading and writing an index of 1,000,000 records (77 MB) and of 10,000,000 (770 MB), each
// timed next to what the system's own tools take on the same file, in paired runs (ours and
// the tool's one right after the other, the order taking turns; the medians are shown, and the
// median of the pairs' ratios with the lowest and the highest):
//   - the first read of a run, a process of its own (kelmar_read_once) next to `cat FILE`, both
//     whole processes, in wall time and in processor time, run back to back and with the
//     machine idle before each run;
//   - a read again in the same process next to `cat` and `wc -l`;
//   - the save (a new file beside the old, synced, renamed into place) next to `cp` and `sync`;
//   - the memory each record held costs.
// The tools run with LC_ALL=C. The files are made in $KELMAR_BENCH_DIR, else in the temporary
// directory, and removed at the end; $KELMAR_BENCH_RUNS sets the number of paired runs (15).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_records.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;

// Longer than the two seconds after which the kernel reports free memory to a host that
// takes it back.
constexpr std::chrono::seconds idle_time{3};

const fs::path& directory() {
  return bench::bench_directory("index");
}

std::string index_path(std::int64_t records) {
  return (directory() / ("big-" + std::to_string(records) + ".idx")).string();
}

std::string count_text(std::int64_t records) {
  return records >= 10'000'000 ? "10M" : "1M";
}

void load(std::int64_t records) {
  store::create_store((records + 1) * store::record_length);
  if (!store::load_index(index_path(records)).ok() || store::records.record_count != records) {
    std::fprintf(stderr, "the read failed\n");
    std::exit(1);
  }
}

// A figure of /proc/self/status, in bytes.
std::int64_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
  }
  return -1;
}

void report_memory(std::int64_t records) {
  std::int64_t before = status_bytes("VmRSS");
  // Writing 5 to clear_refs resets the high-water mark, so the peak is that of the load.
  std::ofstream("/proc/self/clear_refs") << "5";
  load(records);
  std::int64_t held = status_bytes("VmRSS") - before;
  std::int64_t peak = status_bytes("VmHWM") - before;
  std::printf("memory per record (%s): %.1f bytes held, %.1f bytes at the peak of the load\n",
              count_text(records).c_str(), static_cast<double>(held) / static_cast<double>(records),
              static_cast<double>(peak) / static_cast<double>(records));
  std::printf("figure-value | memory per record held (%s) | %.1f bytes\n",
              count_text(records).c_str(),
              static_cast<double>(held) / static_cast<double>(records));
  store::create_store(0);
}

enum class Idle { none, before_each_run };

// The first read of a run: kelmar_read_once, a process that only starts, reads the file and
// ends, next to `cat FILE`, both whole processes, in wall time and in processor time (all
// threads, user and system). Run back to back, each read finds the memory the last one gave
// up still at hand; with the machine idle for a few seconds before each run, a virtual
// machine's host takes back free memory, and every fresh page then costs far more to clear.
void compare_first_reads(std::int64_t records, int runs, Idle idle) {
  const std::string path = index_path(records);
  const std::vector<std::string> read_once = {KELMAR_READ_ONCE, path, std::to_string(records)};
  const std::vector<std::string> cat = {"cat", path};
  std::vector<double> mine_processor_ms;
  std::vector<double> cat_processor_ms;
  auto run = [&](const std::vector<std::string>& command, std::vector<double>& processor_ms) {
    if (idle == Idle::before_each_run) std::this_thread::sleep_for(idle_time);
    bench::ToolTimes times = bench::tool_times(command);
    processor_ms.push_back(times.processor_ms);
    return times.wall_ms;
  };
  const std::string what = "first read of a run, " + count_text(records) + " records" +
                           (idle == Idle::none ? "" : ", the machine idle before each run");
  bench::print_figure(what + " (whole processes)",
                      bench::paired_medians(
                          runs, [&] { return run(read_once, mine_processor_ms); },
                          [&] { return run(cat, cat_processor_ms); }),
                      bench::anchor_command(cat), idle == Idle::none ? "1.0" : "-");
  bench::print_figure(what + ": processor time",
                      bench::paired_of(mine_processor_ms, cat_processor_ms),
                      bench::anchor_command(cat), idle == Idle::none ? "2.0" : "-");
}

void compare_reads(std::int64_t records, int runs) {
  const std::string path = index_path(records);
  bench::make_index_file(path, records);
  const std::vector<std::string> cat = {"cat", path};
  const std::string count = count_text(records);
  compare_first_reads(records, runs, Idle::none);
  compare_first_reads(records, runs, Idle::before_each_run);
  auto read_again = [&] {
    return bench::timed_ms([&] { load(records); }) +
           (static_cast<void>(store::create_store(0)), 0.0);
  };
  load(records);  // the memory of the first read
  store::create_store(0);
  bench::print_figure(
      "read again in the same run, " + count + " records",
      bench::paired_medians(runs, read_again, [&] { return bench::timed_tool(cat); }),
      bench::anchor_command(cat), "-");
  const std::vector<std::string> wc = {"wc", "-l", path};
  bench::print_figure(
      "read again in the same run, " + count + " records",
      bench::paired_medians(runs, read_again, [&] { return bench::timed_tool(wc); }),
      bench::anchor_command(wc), "-");
}

void compare_write(int runs) {
  const std::int64_t records = bench::million_records;
  const std::string path = index_path(records);
  const std::string copy = (directory() / "copy.idx").string();
  const std::string written = (directory() / "written.idx").string();
  load(records);
  auto save = [&] {
    return bench::timed_ms([&] {
      if (!store::save_index(written, "").ok()) std::exit(1);
    });
  };
  auto copy_and_sync = [&] {
    return bench::timed_tool({"cp", path, copy}) + bench::timed_tool({"sync", copy});
  };
  bench::print_figure("write 1M records, synced and renamed into place",
                      bench::paired_medians(runs, save, copy_and_sync),
                      "LC_ALL=C cp FILE COPY && LC_ALL=C sync COPY", "-");
  store::create_store(0);
}

}  // namespace

int main(int argc, char** argv) {
  // The file channels belong to the machine of a run.
  platform::Options options;
  options.headless = true;
  platform::Machine machine(options, platform::make_headless_backend());
  const int runs = bench::paired_run_count();
  bool with_ten_million = !(argc > 1 && std::string(argv[1]) == "--1M");
  bench::make_index_file(index_path(bench::million_records), bench::million_records);
  report_memory(bench::million_records);
  compare_reads(bench::million_records, runs);
  compare_write(runs);
  if (with_ten_million) {
    fs::remove(index_path(bench::million_records));
    compare_reads(10 * bench::million_records, runs);
  }
  fs::remove_all(directory());
  return 0;
}
