// Printing the index list of 1,000,000 records to a file, next to `cp` of a file of the same
// size in the same run; and 100 pages of the printer's stream drawn as a PDF. Afterwards it
// prints the ratio of the first pair and the time a PDF page takes.
//
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at
// the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/settings.h"
#include "bench/support/bench_records.h"
#include "output/print.h"
#include "output/printer_stream.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/printer/target.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t record_count = 1'000'000;
constexpr int pdf_pages = 100;
constexpr int lines_on_a_page = 58;  // 66 less the 8 skipped over the perforation

const fs::path& directory() {
  return bench::bench_directory("print");
}

// A machine of the run, headless, printing to the file.
std::unique_ptr<platform::Machine> machine_printing_to(const std::string& target) {
  platform::Options options;
  options.headless = true;
  options.printer_target = target;
  return std::make_unique<platform::Machine>(options, platform::make_headless_backend());
}

std::string printout_path() {
  return (directory() / "index.prn").string();
}

void BM_print_index_list(benchmark::State& state) {
  bench::fill_store(1);
  auto machine = machine_printing_to(printout_path());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(printout_path());
    state.ResumeTiming();
    output::open_printer();
    output::print_header();
    output::print_index_list();
    output::end_printout();
    if (output::printout_failed()) state.SkipWithError("the printout failed");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(printout_path())));
}

void BM_cp_of_the_same_size(benchmark::State& state) {
  std::string same_size = (directory() / "same-size.prn").string();
  std::string copy = (directory() / "copy.prn").string();
  if (!fs::exists(printout_path())) {
    state.SkipWithError("the printout is made first");
    return;
  }
  fs::copy_file(printout_path(), same_size, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
    bench::run_tool({"cp", same_size, copy});
  }
}

// The stream of 100 full pages of the index list, as the printer is sent it.
std::string hundred_pages() {
  std::string stream(output::setup_string);
  stream += output::index_heading();
  for (std::int32_t number = 1; number < pdf_pages * lines_on_a_page; ++number) {
    stream += output::index_line(bench::record_line(number), number);
  }
  stream += output::ending();
  return stream;
}

void BM_pdf_of_100_pages(benchmark::State& state) {
  std::string stream = hundred_pages();
  std::string pdf = (directory() / "pages.pdf").string();
  platform::printer::PrinterTarget target =
      platform::printer::parse_target("pdf:" + pdf, directory().string());
  platform::processes::ProcessTable children;
  platform::printer::NoPatience patience;
  for (auto _ : state) {
    runtime::PrintOutcome outcome;
    auto sink = platform::printer::open_target(target, children, patience, nullptr, outcome);
    if (sink == nullptr || !sink->write(stream).ok() || !sink->finish().ok()) {
      state.SkipWithError("the PDF failed");
      return;
    }
  }
  state.counters["pages"] = pdf_pages;
  state.counters["PDF bytes"] = static_cast<double>(fs::file_size(pdf));
}

BENCHMARK(BM_print_index_list)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp_of_the_same_size)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_pdf_of_100_pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter(bench::Figure::mean_of_iterations);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto found = [&reporter](const char* name) {
    auto run = reporter.real_ms.find(name);
    return run == reporter.real_ms.end() ? -1.0 : run->second;
  };
  double printed = found("BM_print_index_list/real_time");
  double copied = found("BM_cp_of_the_same_size/real_time");
  double pdf = found("BM_pdf_of_100_pages/real_time");
  if (printed > 0 && copied > 0) {
    std::printf("index list of %d records: %.1f ms, cp: %.1f ms, ratio %.2f (goal: at most 3)\n",
                record_count, printed, copied, printed / copied);
  }
  if (pdf > 0)
    std::printf("PDF: %.1f ms for %d pages, %.2f ms a page\n", pdf, pdf_pages, pdf / pdf_pages);
  fs::remove_all(directory());
  benchmark::Shutdown();
  return 0;
}
