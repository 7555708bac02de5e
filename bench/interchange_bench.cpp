// The subcommands on 1,000,000 records (the records of the index bench), each run as a user
// runs it and timed next to a tool of the system on the same file, in pairs, the order in each
// pair taking turns: export to CSV next to `iconv -f CP437 -t UTF-8`, import of that CSV next
// to the same iconv, and find with no match next to `LC_ALL=C grep -ci`. It prints the median
// of each and the median of the ratios of the pairs.
//
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at
// the end. Run it from a release build.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_records.h"

namespace {

constexpr int pairs = 17;

double milliseconds_of(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  std::chrono::duration<double, std::milli> taken = std::chrono::steady_clock::now() - start;
  return taken.count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void compare(const char* label, const std::function<void()>& mine, const char* tool_label,
             const std::function<void()>& tool, double goal) {
  mine();
  tool();
  std::vector<double> mine_ms;
  std::vector<double> tool_ms;
  std::vector<double> ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    double a = 0;
    double b = 0;
    if (pair % 2 == 0) {
      a = milliseconds_of(mine);
      b = milliseconds_of(tool);
    } else {
      b = milliseconds_of(tool);
      a = milliseconds_of(mine);
    }
    mine_ms.push_back(a);
    tool_ms.push_back(b);
    ratios.push_back(a / b);
  }
  std::printf("%s: %.1f ms, %s: %.1f ms, ratio %.2f (median of %d pairs; goal: at most %.1f)\n",
              label, median(mine_ms), tool_label, median(tool_ms), median(ratios), pairs, goal);
  char goal_text[16];
  std::snprintf(goal_text, sizeof goal_text, "%.1f", goal);
  bench::print_figure(std::string(label) + ", 1M records, the whole program run",
                      {median(mine_ms), median(tool_ms)},
                      (std::string(tool_label).starts_with("LC_ALL=C") ? "" : "LC_ALL=C ") +
                          std::string(tool_label) + " FILE",
                      goal_text);
}

}  // namespace

int main() {
  const std::filesystem::path place = bench::bench_directory("interchange");
  const std::string index = (place / "big.idx").string();
  const std::string csv = (place / "big.csv").string();
  const std::string imported = (place / "imported.idx").string();
  bench::make_index_file(index, bench::million_records);
  bench::run_tool({KELMAR_BINARY, "export", index, csv});

  auto iconv = [&] { bench::run_tool({"iconv", "-f", "CP437", "-t", "UTF-8", index}); };
  compare(
      "kelmar export (CSV)",
      [&] {
        bench::run_tool({KELMAR_BINARY, "export", index});
      },
      "iconv -f CP437 -t UTF-8", iconv, 2);
  compare(
      "kelmar import (CSV)",
      [&] {
        bench::run_tool({KELMAR_BINARY, "import", "--replace", csv, imported});
      },
      "iconv -f CP437 -t UTF-8", iconv, 3);
  compare(
      "kelmar find, no match",
      [&] {
        bench::run_tool({KELMAR_BINARY, "find", "pie", index});
      },
      "LC_ALL=C grep -ci pie",
      [&] {
        bench::run_tool({"grep", "-ci", "pie", index}, bench::ToolLocale::c_locale);
      },
      1.5);
  std::filesystem::remove_all(place);
  return 0;
}
