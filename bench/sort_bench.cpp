// Sorting an index of 1,000,000 records (the records of the index bench) as Sort does it: the
// deleted records dropped, then the slots ordered on a field. Sort on Category ascending is
// timed next to `LC_ALL=C sort -k1.30` on the same file in paired runs (ours, then sort's,
// again and again; the medians are shown); Recipe and Source, each way, are printed for the
// record (medians). Every run starts from the records in file order. $KELMAR_BENCH_RUNS sets
// the number of runs (15).
//
// The file is made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

double sort_ms(std::size_t key_offset, store::SortOrder order) {
  load_in_file_order();
  return bench::timed_ms([&] {
    store::drop_deleted_records();
    store::order_records(key_offset, order);
  });
}

}  // namespace

int main() {
  const int runs = bench::paired_run_count();
  bench::make_index_file(index_path(), million_records);
  store::create_store((million_records + 1) * store::record_length);
  const std::vector<std::string> sort = {"sort", "-k1.30", index_path()};
  bench::print_figure("Sort on Category ascending, 1M records (the marked ones dropped first)",
                      bench::paired_medians(
                          runs, [] { return sort_ms(29, store::SortOrder::ascending); },
                          [&] { return bench::timed_tool(sort); }),
                      bench::anchor_command(sort), "0.2");
  struct Order {
    const char* name;
    std::size_t key_offset;
    store::SortOrder order;
  };
  for (const Order& order : {Order{"Recipe ascending", 0, store::SortOrder::ascending},
                             Order{"Recipe descending", 0, store::SortOrder::descending},
                             Order{"Source ascending", 46, store::SortOrder::ascending},
                             Order{"Source descending", 46, store::SortOrder::descending}}) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) times.push_back(sort_ms(order.key_offset, order.order));
    std::sort(times.begin(), times.end());
    std::printf("figure-value | Sort on %s, 1M records | %.1f ms\n", order.name,
                times[times.size() / 2]);
  }
  store::empty_store();
  std::filesystem::remove_all(bench::bench_directory("sort"));
  return 0;
}
