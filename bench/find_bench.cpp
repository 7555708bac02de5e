// Searching an index as the user does, headless, on records read from an index file as Read
// reads them, each search timed from its first popup to its last alert next to `rg -ci` and
// `grep -ci` for the same text on the same file, in pairs whose order takes turns (the median
// of each, and the median of the pairs' ratios with their lowest and highest):
//   - Find to the screen on the Recipe for a text no record holds, the status box showing the
//     file number of every record, at 1,000,000 and at 10,000,000 records;
//   - the same after a Sort on the Recipe, which takes the lines out of the file's order;
//   - Modify's walk on the Recipe to its first match, the last record, at both sizes;
//   - Find to the printer, All, on 1,000,000 records of which 75,596 hold "pie", every match
//     printed (to a file);
//   - a whole headless run that reads 1,000,000 records and finds no match (start, read,
//     Find, end), next to `rg -ci`.
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at the
// end; $KELMAR_BENCH_RUNS sets the number of paired runs (15). Without rg on PATH, only grep
// is timed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_records.h"
#include "edit/modify.h"
#include "output/find.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;

// In no record: "Recipe number", the categories and "Cookbook" hold no "pie".
constexpr const char* no_match_text = "pie";
constexpr std::int64_t ten_million_records = 10 * bench::million_records;

using bench::Records;

const fs::path& directory() {
  return bench::bench_directory("find");
}

std::string file_of(Records records, std::int64_t count) {
  std::string path = (directory() / ((records == Records::numbered ? "numbered-" : "pies-") +
                                     std::to_string(count) + ".idx"))
                         .string();
  bench::make_index_file(path, count, records);
  return path;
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

// The records of the file in the store, read as Read reads them.
void read_into_store(const std::string& path, std::int64_t count) {
  auto machine = machine_answering("");
  store::create_store((count + 1) * store::record_length);
  if (!store::load_index(path).ok() || store::records.record_count != count) {
    std::fprintf(stderr, "the read of %s failed\n", path.c_str());
    std::exit(1);
  }
}

std::string count_text(std::int64_t count) {
  return count == ten_million_records ? "10M" : "1M";
}

// The search tools a user would pick, each on the file with the text, writing its count to a
// file (GNU grep stops at the first match on /dev/null).
std::vector<std::vector<std::string>> anchors_for(const std::string& text,
                                                  const std::string& path) {
  std::vector<std::vector<std::string>> anchors;
  if (bench::tool_on_path("rg")) anchors.push_back({"rg", "-ci", text, path});
  anchors.push_back({"grep", "-ci", text, path});
  return anchors;
}

void compare(const std::string& what, const std::function<double()>& mine,
             const std::vector<std::vector<std::string>>& anchors, const std::string& goal,
             int runs) {
  for (const std::vector<std::string>& anchor : anchors) {
    const bool best = anchor.front() == anchors.front().front();
    bench::print_figure(
        what,
        bench::paired_medians(
            runs, mine, [&] { return bench::timed_tool(anchor, bench::ToolOutput::to_file); }),
        bench::anchor_command(anchor), best ? goal : "-");
  }
}

double find_ms(const std::string& script, const std::string& printer = "") {
  auto machine = machine_answering(script, printer);
  return bench::timed_ms([] { output::find_records(); });
}

const std::string find_script =
    std::string("key s\nkey r\ntype ") + no_match_text + "\nkey Enter\nkey Enter\n";

void compare_find_no_match(std::int64_t count, int runs) {
  const std::string path = file_of(Records::numbered, count);
  read_into_store(path, count);
  compare(
      "Find to the screen, no match, " + count_text(count) + " records",
      [] { return find_ms(find_script); }, anchors_for(no_match_text, path), "0.5", runs);
}

void compare_find_after_sort(int runs) {
  const std::string path = file_of(Records::numbered, bench::million_records);
  read_into_store(path, bench::million_records);
  store::sort_store(0, store::SortOrder::ascending);
  compare(
      "Find to the screen, no match, 1M records sorted on the Recipe",
      [] { return find_ms(find_script); }, anchors_for(no_match_text, path), "-", runs);
}

void compare_modify_walk(std::int64_t count, int runs) {
  const std::string path = file_of(Records::numbered, count);
  read_into_store(path, count);
  // Only in the Recipe of the last record, "Recipe number 999999" or "... 9999999".
  const std::string last = std::to_string(count - 1);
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
  compare("Modify's walk to a match in the last record, " + count_text(count) + " records", modify,
          anchors_for(last, path), "0.5", runs);
}

void compare_find_to_printer(int runs) {
  const std::string path = file_of(Records::some_pies, bench::million_records);
  read_into_store(path, bench::million_records);
  const std::string printout = (directory() / "printout.prn").string();
  const std::string script = "key p\nkey a\nkey r\ntype pie\nkey Enter\nkey Enter\n";
  auto find = [&] {
    fs::remove(printout);
    return find_ms(script, printout);
  };
  compare("Find to the printer, All, 75,596 matches in 1M records", find, anchors_for("pie", path),
          "1.0", runs);
  std::ifstream printed(printout, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(printed), {}};
  std::size_t blocks = 0;
  for (std::size_t at = 0; (at = bytes.find("    File #", at)) != std::string::npos; ++at) ++blocks;
  std::printf("record blocks printed: %zu\n", blocks);
}

// The program started on a folder holding the index, headless, its script the Find above:
// what a user's script that searches an index meets.
void compare_headless_run(int runs) {
  const fs::path folder = directory() / "collection";
  fs::create_directories(folder);
  const std::string index = (folder / "kelmar.idx").string();
  if (!fs::exists(index)) fs::copy_file(file_of(Records::numbered, bench::million_records), index);
  const std::string script = (directory() / "find.script").string();
  std::ofstream(script) << "key Space\nkey Alt+F\n" << find_script;
  // Its journal and rescue folder in the bench's directory, not the user's.
  ::setenv("XDG_STATE_HOME", (directory() / "state").c_str(), 1);
  const std::vector<std::string> run = {KELMAR_PROGRAM, "--headless", "--script", script,
                                        folder.string()};
  auto whole_run = [&] { return bench::timed_tool(run); };
  std::vector<std::vector<std::string>> anchors = anchors_for(no_match_text, index);
  for (const std::vector<std::string>& anchor : anchors) {
    bench::print_figure(
        "a headless run: start, read 1M records, Find with no match, end (the whole program)",
        bench::paired_medians(
            runs, whole_run, [&] { return bench::timed_tool(anchor, bench::ToolOutput::to_file); }),
        bench::anchor_command(anchor), "-");
  }
}

}  // namespace

int main() {
  const int runs = bench::paired_run_count();
  compare_find_no_match(bench::million_records, runs);
  compare_modify_walk(bench::million_records, runs);
  compare_find_after_sort(runs);
  compare_headless_run(runs);
  compare_find_to_printer(runs);
  fs::remove(file_of(Records::numbered, bench::million_records));
  fs::remove(file_of(Records::some_pies, bench::million_records));
  compare_find_no_match(ten_million_records, runs);
  compare_modify_walk(ten_million_records, runs);
  store::create_store(0);
  fs::remove_all(directory());
  return 0;
}
