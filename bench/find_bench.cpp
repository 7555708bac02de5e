// Searching an index as the user does, headless, each timed from its first popup to its last
// alert next to `LC_ALL=C grep -ci` for the same text on the same records in a file, in paired
// runs (ours, then grep's, again and again; the medians are shown):
//   - Find to the screen on the Recipe for a text no record holds, the status box showing the
//     file number of every record, at 100,000 and at 1,000,000 records;
//   - Modify's walk on the Recipe to its first match, the last record, at both sizes;
//   - Find to the printer, All, on 1,000,000 records of which 75,596 hold "pie", every match
//     printed (to a file).
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end; $KELMAR_BENCH_RUNS sets the number of paired runs (15).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

namespace fs = std::filesystem;

// In no record: "Recipe number", the categories and "Cookbook" hold no "pie".
constexpr const char* no_match_text = "pie";

using bench::Records;

const fs::path& directory() {
  return bench::bench_directory("find");
}

std::string line_of(Records records, std::int64_t number) {
  return records == Records::numbered ? bench::record_line(number) : bench::pie_record_line(number);
}

std::string file_of(Records records, std::int64_t count) {
  std::string path = (directory() / ((records == Records::numbered ? "numbered-" : "pies-") +
                                     std::to_string(count) + ".idx"))
                         .string();
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t number = 0; number < count; ++number) {
      out << line_of(records, number) << "\r\n";
    }
  }
  return path;
}

void fill(Records records, std::int64_t count) {
  store::create_store((count + 1) * store::record_length);
  for (std::int32_t slot = 0; slot < count; ++slot) {
    store::set_record_line(slot, line_of(records, slot));
  }
  store::records.record_count = static_cast<std::int32_t>(count);
}

// A headless machine whose user answers the command's questions with the script.
std::unique_ptr<platform::Machine> machine_answering(const std::string& script,
                                                     const std::string& printer = "") {
  std::string error;
  std::optional<std::vector<platform::ScriptAction>> actions =
      platform::parse_script(script, error);
  if (!actions) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  platform::Options options;
  options.headless = true;
  options.printer_target = printer;
  return std::make_unique<platform::Machine>(
      options, platform::make_headless_backend(),
      std::make_unique<platform::ScriptPlayer>(std::move(*actions)));
}

std::string count_text(std::int64_t count) {
  return count == bench::million_records ? "1M" : "100k";
}

void compare_find_no_match(std::int64_t count, int runs) {
  fill(Records::numbered, count);
  std::vector<std::string> grep = {"grep", "-ci", no_match_text, file_of(Records::numbered, count)};
  const std::string script =
      std::string("key s\nkey r\ntype ") + no_match_text + "\nkey Enter\nkey Enter\n";
  auto find = [&] {
    auto machine = machine_answering(script);
    return bench::timed_ms([] { output::find_records(); });
  };
  bench::print_figure(
      "Find to the screen, no match, " + count_text(count) + " records",
      bench::paired_medians(runs, find,
                            [&] { return bench::timed_tool(grep, bench::ToolOutput::to_file); }),
      bench::anchor_command(grep), "0.5");
}

void compare_modify_walk(std::int64_t count, int runs) {
  fill(Records::numbered, count);
  // Only in the Recipe of the last record, "Recipe number 99999" or "... 999999".
  const std::string last = std::to_string(count - 1);
  std::vector<std::string> grep = {"grep", "-ci", last, file_of(Records::numbered, count)};
  // Enter on each field of the match, then No to another.
  const std::string script = "key r\ntype " + last + "\nkey Enter\n" +
                             "key Enter\nkey Enter\nkey Enter\nkey Enter\nkey n\n";
  auto modify = [&] {
    auto machine = machine_answering(script);
    store::records.modified = false;
    double ms = bench::timed_ms([] { edit::modify_records(); });
    if (!store::records.modified) {
      std::fprintf(stderr, "Modify did not reach the last record\n");
      std::exit(1);
    }
    return ms;
  };
  bench::print_figure(
      "Modify's walk to a match in the last record, " + count_text(count) + " records",
      bench::paired_medians(runs, modify,
                            [&] { return bench::timed_tool(grep, bench::ToolOutput::to_file); }),
      bench::anchor_command(grep), "0.5");
}

void compare_find_to_printer(int runs) {
  fill(Records::some_pies, bench::million_records);
  std::vector<std::string> grep = {"grep", "-ci", "pie",
                                   file_of(Records::some_pies, bench::million_records)};
  const std::string printout = (directory() / "printout.prn").string();
  const std::string script = "key p\nkey a\nkey r\ntype pie\nkey Enter\nkey Enter\n";
  auto find = [&] {
    fs::remove(printout);
    auto machine = machine_answering(script, printout);
    return bench::timed_ms([] { output::find_records(); });
  };
  bench::print_figure(
      "Find to the printer, All, 75,596 matches in 1M records",
      bench::paired_medians(runs, find,
                            [&] { return bench::timed_tool(grep, bench::ToolOutput::to_file); }),
      bench::anchor_command(grep), "1.5");
  std::ifstream printed(printout, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(printed), {}};
  std::size_t blocks = 0;
  for (std::size_t at = 0; (at = bytes.find("    File #", at)) != std::string::npos; ++at) ++blocks;
  std::printf("record blocks printed: %zu\n", blocks);
}

}  // namespace

int main() {
  const int runs = bench::paired_run_count();
  for (std::int64_t count : {std::int64_t{100'000}, bench::million_records}) {
    compare_find_no_match(count, runs);
    compare_modify_walk(count, runs);
  }
  compare_find_to_printer(runs);
  fs::remove_all(directory());
  return 0;
}
