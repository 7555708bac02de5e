// What the rescue journal costs. Input's accept of a record, with its journal entry synced and
// without the journal, one of each in turn over a loaded index of 1,000,000 records; Sort of
// 1,000,000 records with its entry and without, paired likewise; the bytes a Sort adds to the
// journal; and the calls of the file service that a load without a journal costs.
//
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory (the journal's
// fdatasync goes to that disk), and removed at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_records.h"
#include "platform/files/file_service.h"
#include "platform/journal/journal_format.h"
#include "platform/machine.h"
#include "store/index_file_parts.h"
#include "store/journal.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::million_records;

// Each accept turn appends two records, one journaled and one not, so the rounds add 15 * 200 * 2
// = 6,000 records to the store.
constexpr int accepts_per_round = 200;
constexpr int rounds = 15;
constexpr int sort_pairs = 15;

// Keeps the fraction of a microsecond; callers that report milliseconds divide the result by 1000.
double microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

// Sorts its own copy, so the caller's samples keep their order, and picks the nearest rank without
// interpolating. With 3,000 samples, 0.99 gives 2969.01 + 0.5, cut to index 2969; 0.5 gives index
// 1500, the upper of the two middle values. The list must hold at least one value, since size() -
// 1 wraps around on an empty one.
double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

// Counts the calls of the file service that go to the state folder.
class CountingService : public platform::files::PosixFileService {
 public:
  // Goes up on each inspect, open and make_directory whatever the path, before the call is passed
  // on, so failed calls count too. To isolate the journal's share, measure resets it or takes a
  // difference around the step of interest.
  int calls = 0;
  int inspect(const std::string& path, platform::files::FollowLinks follow,
              platform::files::FileInfo& info) override {
    ++calls;
    return PosixFileService::inspect(path, follow, info);
  }
  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    ++calls;
    return PosixFileService::open(path, kind, bits, handle);
  }
  int make_directory(const std::string& path, unsigned bits) override {
    ++calls;
    return PosixFileService::make_directory(path, bits);
  }
};

// Gives 0 while no journal exists, so a difference of two sizes also holds when the journal is
// made in between.
std::uintmax_t journal_size(const fs::path& state, const std::string& index) {
  fs::path journal = state / "kelmar" / platform::journal::journal_name(index);
  return fs::exists(journal) ? fs::file_size(journal) : 0;
}

// Puts the records back in number order before each timed sort. Without this, every sort after the
// first would start from records already sorted.
void load_in_file_order() {
  store::empty_store();
  store::records.slots.reserve(million_records, million_records * store::record_length);
  for (std::int64_t number = 0; number < million_records; ++number) {
    store::set_record_line(static_cast<std::int32_t>(number), bench::record_line(number));
  }
  store::records.record_count = static_cast<std::int32_t>(million_records);
}

int measure(const fs::path& directory) {
  // The state folder lies inside the bench's directory, so the journal is removed with everything
  // else when main cleans up.
  const fs::path state = directory / "state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string index = (directory / "big.idx").string();
  bench::make_index_file(index, million_records);
  // The extra 100,000 records of room cover the 6,001 that the first change and the accept rounds
  // append.
  store::create_store((million_records + 100'000) * store::record_length);

  CountingService counting;
  platform::files::install_file_service(&counting);
  // As start-up does when its look for the index finds none.
  store::note_loaded_file((directory / "nothing-here.idx").string(), -1, 0);
  store::begin_journal((directory / "nothing-here.idx").string(), store::Recovery::ask);
  int calls_missing = counting.calls;
  counting.calls = 0;
  store::load_index(index);
  // The load's own calls are left out by taking the count after load_index and subtracting it
  // below.
  int calls_before = counting.calls;
  store::begin_journal(index, store::Recovery::ask);
  int calls_loaded = counting.calls - calls_before;
  // The counter is a local of this function, so it is uninstalled before it goes out of scope, and
  // ahead of the timed parts so that they run without it.
  platform::files::install_file_service(nullptr);
  std::printf(
      "file service calls of the journal at a load without a journal: %d (no index "
      "file), %d (the index loaded)\n",
      calls_missing, calls_loaded);
  std::printf("figure-value | the journal's file service calls at a load without a journal | %d\n",
              calls_loaded);

  // The first change makes the journal: its header names the file by its hash.
  std::string line = bench::record_line(million_records);
  Clock::time_point first = Clock::now();
  store::set_record_line(store::records.record_count, line);
  ++store::records.record_count;
  // The count has already been raised, so the new record's slot is the count less one.
  store::journal_record(store::records.record_count - 1);
  double first_ms = microseconds(Clock::now() - first) / 1000;
  std::printf("the first change after the load (the journal made, 77 MB hashed): %.1f ms\n",
              first_ms);
  std::printf(
      "figure-value | the first change after a load of 1M records (the journal made, the "
      "index hashed) | %.1f ms, once\n",
      first_ms);

  // The journal was made by the change above, so its one-time hashing of the index stays out of
  // these samples.
  std::vector<double> with_journal;
  std::vector<double> without;
  for (int round = 0; round < rounds; ++round) {
    for (int accept = 0; accept < accepts_per_round; ++accept) {
      // Taking turns record by record lets both kinds meet the same store size and the same drift
      // of the machine.
      for (bool journaled : {true, false}) {
        Clock::time_point start = Clock::now();
        std::int32_t slot = store::records.record_count;
        store::set_record_line(slot, line);
        store::records.record_count = slot + 1;
        // Set in both kinds, so the journal call is the only work that differs between them.
        store::records.modified = true;
        if (journaled) store::journal_record(slot);
        (journaled ? with_journal : without).push_back(microseconds(Clock::now() - start));
      }
    }
  }
  std::printf(
      "Input accept, %zu of each in turn: with the journal median %.1f us, 99th "
      "percentile %.1f us; without it median %.2f us, 99th percentile %.2f us\n",
      with_journal.size(), percentile(with_journal, 0.5), percentile(with_journal, 0.99),
      percentile(without, 0.5), percentile(without, 0.99));
  std::printf(
      "figure-value | Input's accept with its journal entry synced (%zu, each paired with "
      "one without) | median %.1f us, 99th percentile %.1f us; without %.2f us\n",
      with_journal.size(), percentile(with_journal, 0.5), percentile(with_journal, 0.99),
      percentile(without, 0.5));

  std::vector<double> sort_with;
  std::vector<double> sort_without;
  std::uintmax_t sort_bytes = 0;
  for (int pair = 0; pair < sort_pairs; ++pair) {
    // The order swaps from pair to pair: pair 0 runs the journaled sort first, pair 1 the plain
    // one. Of 15 pairs, the journaled sort leads in 8.
    for (bool journaled : {pair % 2 == 0, pair % 2 != 0}) {
      load_in_file_order();
      std::uintmax_t before = journal_size(state, index);
      Clock::time_point start = Clock::now();
      store::sort_store(29, store::SortOrder::ascending);
      // The entry is written inside the timed span and takes the same arguments as the sort it
      // records.
      if (journaled) store::journal_sort(29, store::SortOrder::ascending);
      double taken = microseconds(Clock::now() - start) / 1000;
      (journaled ? sort_with : sort_without).push_back(taken);
      // Holds the growth from the latest journaled sort, not a sum over the pairs.
      if (journaled) sort_bytes = journal_size(state, index) - before;
    }
  }
  double median_with = percentile(sort_with, 0.5);
  double median_without = percentile(sort_without, 0.5);
  std::printf(
      "Sort on Category of 1,000,000 records, %d pairs: with the journal %.1f ms, "
      "without %.1f ms, ratio %.3f; the journal grows by %ju bytes a Sort (goal: at "
      "most 8 MB)\n",
      sort_pairs, median_with, median_without, median_with / median_without, sort_bytes);
  bench::print_figure("Sort on Category of 1M records with its journal entry (" +
                          std::to_string(sort_bytes) + " bytes)",
                      {median_with, median_without}, "the same Sort without the journal", "-");
  store::end_journal();
  store::empty_store();
  return 0;
}

}  // namespace

int main() {
  const fs::path directory = bench::bench_directory("journal");
  platform::Options options;
  options.headless = true;
  int status = platform::run_program(options, [&] { return measure(directory); });
  // With an error code, a failed removal neither throws nor changes the status returned.
  std::error_code ignored;
  fs::remove_all(directory, ignored);
  return status;
}
