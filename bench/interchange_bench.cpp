// The subcommands on 1,000,000 records (the records of the index bench), each run as a user
// runs it and timed next to a tool of the system on the same file, in pairs, the order in each
// pair taking turns: export to CSV next to `iconv -f CP437 -t UTF-8`, import of that CSV next
// to `iconv -f UTF-8 -t CP437` on the same CSV and next to the floor of writing the index's
// bytes (`dd ... conv=fsync`), find with no match next to `rg -ci` and `grep -ci`, and find of
// the 75,596 records that hold "pie", written to a file, next to `rg -i` and `grep -i` writing
// theirs. It prints
// the median of each, the median of the ratios of the pairs with their lowest and highest, and
// the most memory an import holds next to the size of the index it writes.
//
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at
// the end. Run it from a release build.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_records.h"

namespace {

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
             const std::function<void()>& tool, const char* goal) {
  mine();
  tool();
  const int pairs = bench::paired_run_count();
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
  auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf(
      "%s: %.1f ms, %s: %.1f ms, ratio %.2f (median of %d pairs, %.2f to %.2f; goal: at "
      "most %s)\n",
      label, median(mine_ms), tool_label, median(tool_ms), median(ratios), pairs, *lowest, *highest,
      goal);
  bench::print_figure(std::string(label) + ", 1M records, the whole program run",
                      bench::paired_of(mine_ms, tool_ms),
                      (std::string(tool_label).starts_with("LC_ALL=C") ? "" : "LC_ALL=C ") +
                          std::string(tool_label),
                      goal);
}

bool on_path(const std::string& program) {
  std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');) {
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

int main() {
  const std::filesystem::path place = bench::bench_directory("interchange");
  const std::string index = (place / "big.idx").string();
  const std::string csv = (place / "big.csv").string();
  const std::string imported = (place / "imported.idx").string();
  const std::string copy = (place / "copy.idx").string();
  const std::string pies = (place / "pies.idx").string();
  bench::make_index_file(index, bench::million_records);
  bench::make_index_file(pies, bench::million_records, bench::Records::some_pies);
  bench::run_tool({KELMAR_BINARY, "export", index, csv});

  compare(
      "kelmar export (CSV)",
      [&] {
        bench::run_tool({KELMAR_BINARY, "export", index});
      },
      "iconv -f CP437 -t UTF-8 FILE",
      [&] {
        bench::run_tool({"iconv", "-f", "CP437", "-t", "UTF-8", index});
      },
      "2.0");
  auto import = [&] { bench::run_tool({KELMAR_BINARY, "import", "--replace", csv, imported}); };
  compare(
      "kelmar import (CSV)", import, "iconv -f UTF-8 -t CP437 CSV",
      [&] {
        bench::run_tool({"iconv", "-f", "UTF-8", "-t", "CP437", csv});
      },
      "1.0");
  compare(
      "kelmar import (CSV)", import, "dd if=INDEX of=COPY bs=1M conv=fsync",
      [&] {
        bench::run_tool({"dd", "if=" + index, "of=" + copy, "bs=1M", "conv=fsync"});
      },
      "-");
  std::vector<double> peaks_kib;
  for (int run = 0; run < 5; ++run) {
    peaks_kib.push_back(static_cast<double>(
        bench::run_tool({KELMAR_BINARY, "import", "--replace", csv, imported})));
  }
  const double index_mib = static_cast<double>(std::filesystem::file_size(imported)) / (1 << 20);
  const double peak_mib = median(peaks_kib) / 1024;
  std::printf(
      "figure-value | kelmar import (CSV), 1M records: the most memory held (median of 5) "
      "| %.1f MiB, %.2f times the index written (%.1f MiB; goal: at most 2) \n",
      peak_mib, peak_mib / index_mib, index_mib);
  // rg is the fastest search a user would pick; grep stands beside it.
  struct Searcher {
    const char* no_match;
    const char* written;
    std::string program;
    const char* goal_no_match;
    const char* goal_written;
  };
  std::vector<Searcher> searchers = {
      {"rg -ci pie FILE", "rg -i pie FILE >OUT", "rg", "1.0", "1.0"},
      {"grep -ci pie FILE", "grep -i pie FILE >OUT", "grep", "1.5", "-"}};
  if (!on_path("rg")) {
    std::printf("rg (ripgrep) is not installed: install-packages.sh test installs it\n");
    searchers.erase(searchers.begin());
  }
  for (const Searcher& searcher : searchers) {
    compare(
        "kelmar find, no match",
        [&] {
          bench::run_tool({KELMAR_BINARY, "find", "pie", index});
        },
        searcher.no_match,
        [&] {
          bench::run_tool({searcher.program, "-ci", "pie", index}, bench::ToolLocale::c_locale);
        },
        searcher.goal_no_match);
  }
  for (const Searcher& searcher : searchers) {
    compare(
        "kelmar find, 75,596 records written to a file",
        [&] {
          bench::run_tool({KELMAR_BINARY, "find", "pie", pies}, bench::ToolLocale::c_locale,
                          bench::ToolOutput::to_file);
        },
        searcher.written,
        [&] {
          bench::run_tool({searcher.program, "-i", "pie", pies}, bench::ToolLocale::c_locale,
                          bench::ToolOutput::to_file);
        },
        searcher.goal_written);
  }
  std::filesystem::remove_all(place);
  return 0;
}
