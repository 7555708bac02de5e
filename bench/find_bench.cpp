// Searching an index of 1,000,000 records (the records of the index bench) as the user does:
// Find to the screen on the Recipe for a text no record holds, the status box showing the file
// number of every record, and Modify's walk on the Recipe to its first match, the last record.
// Each is timed from its first popup to its last alert, headless, next to `grep -ci` for the
// same text on the same file in the same run; each figure is the median of five runs.
//
// The file is made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_records.h"
#include "edit/modify.h"
#include "output/find.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "store/record_store.h"

namespace {

// In no record: "Recipe number", the categories and "Cookbook" hold no "pie".
constexpr const char* no_match_text = "pie";
// Only in the Recipe of the last record, "Recipe number 999999".
constexpr const char* last_record_text = "999999";

std::string index_path() {
  return (bench::bench_directory("find") / "big.idx").string();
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
  bench::fill_store(0);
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
  bench::fill_store(0);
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
  bench::make_index_file(index_path(), bench::million_records);
  for (auto _ : state) bench::run_tool({"grep", "-ci", text, index_path()});
}

using bench::median_of_five;

BENCHMARK(BM_find_no_match)->Name("Find, no match")->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_grep, no_match, no_match_text)->Name("grep -ci pie")->Apply(median_of_five);
BENCHMARK(BM_modify_to_last_record)
    ->Name("Modify, match at the last record")
    ->Apply(median_of_five);
BENCHMARK_CAPTURE(BM_grep, last_record, last_record_text)
    ->Name("grep -ci 999999")
    ->Apply(median_of_five);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter(bench::Figure::median_of_repetitions);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::print_ratio(reporter, {.mine = "Find, no match", .tool = "grep -ci pie", .goal = "1"});
  bench::print_ratio(
      reporter,
      {.mine = "Modify, match at the last record", .tool = "grep -ci 999999", .goal = "1"});
  std::filesystem::remove_all(bench::bench_directory("find"));
  benchmark::Shutdown();
  return 0;
}
