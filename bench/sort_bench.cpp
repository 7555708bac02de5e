// Sorting an index of 1,000,000 records (the records of the index bench) as Sort does it: the
// deleted records dropped, then the slots ordered on a field. Sort on Category ascending is
// timed next to `LC_ALL=C sort -k1.30` on the same file in the same run; Recipe and Source,
// each way, are printed for the record. Every run starts from the records in file order, and
// each figure is the median of five runs, so that a busy machine spoils fewer of them.
//
// The file is made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/bench_records.h"
#include "store/record_store.h"

namespace {

using bench::million_records;
using bench::record_line;

std::string index_path() {
  return (bench::bench_directory("sort") / "big.idx").string();
}

// The store as a Read of the file leaves it: the lines in file order, their characters one
// after the other in a few blocks.
void load_in_file_order() {
  store::empty_store();
  store::records.slots.reserve(million_records, million_records * store::record_length);
  for (std::int64_t number = 0; number < million_records; ++number) {
    store::set_record_line(static_cast<std::int32_t>(number), record_line(number));
  }
  store::records.record_count = static_cast<std::int32_t>(million_records);
}

void BM_sort(benchmark::State& state, std::size_t key_offset, store::SortOrder order) {
  bench::make_index_file(index_path(), million_records);
  store::create_store((million_records + 1) * store::record_length);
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
  bench::make_index_file(index_path(), million_records);
  for (auto _ : state)
    bench::run_tool({"sort", "-k1.30", index_path()}, bench::ToolLocale::c_locale);
}

using bench::median_of_five;
using store::SortOrder;

BENCHMARK(BM_sort_tool)->Name("LC_ALL=C sort -k1.30")->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, category_ascending, 29, SortOrder::ascending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, recipe_ascending, 0, SortOrder::ascending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, recipe_descending, 0, SortOrder::descending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, source_ascending, 46, SortOrder::ascending)->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_sort, source_descending, 46, SortOrder::descending)->Apply(median_of_five);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter(bench::Figure::median_of_repetitions);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::print_ratio(reporter, {.mine = "BM_sort/category_ascending",
                                .tool = "LC_ALL=C sort -k1.30",
                                .goal = "0.2",
                                .label = "Sort on Category ascending"});
  for (const auto& [name, milliseconds] : reporter.real_ms) {
    if (name.rfind("BM_sort/", 0) == 0) std::printf("%s: %.1f ms\n", name.c_str(), milliseconds);
  }
  std::filesystem::remove_all(bench::bench_directory("sort"));
  benchmark::Shutdown();
  return 0;
}
