// Printing, in paired runs next to the system's tools (ours, then theirs, again and again;
// the medians are shown): the index list of 1,000,000 records to a file next to `cp` of a file
// of the same size, and 100 pages of the printer's stream drawn as a PDF next to the printing
// system's text-to-PDF filter (`cupsfilter`, package cups-filters, which only this bench
// needs) on the same lines, a page against a page.
//
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at
// the end; $KELMAR_BENCH_RUNS sets the number of paired runs (15).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "bench/support/bench_records.h"
#include "output/print.h"
#include "output/printer_stream.h"
#include "output/printout.h"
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

// The same lines as plain text, for the text-to-PDF filter of the printing system.
std::string hundred_pages_as_text() {
  std::string text;
  for (std::int32_t number = 1; number < pdf_pages * lines_on_a_page; ++number) {
    std::string line = output::index_line(bench::record_line(number), number);
    line.resize(line.size() - 2);
    text += line + "\n";
  }
  return text;
}

// The pages of a PDF, as pdfinfo counts them; 0 when it cannot.
int pages_of(const std::string& pdf) {
  std::string command = "pdfinfo '" + pdf + "' 2>/dev/null";
  FILE* info = ::popen(command.c_str(), "r");
  if (info == nullptr) return 0;
  char line[256];
  int pages = 0;
  while (std::fgets(line, sizeof line, info) != nullptr) {
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  }
  ::pclose(info);
  return pages;
}

void compare_index_list(int runs) {
  bench::fill_store(1);
  auto machine = machine_printing_to(printout_path());
  auto print = [] {
    fs::remove(printout_path());
    return bench::timed_ms([] {
      output::open_printer();
      output::print_header();
      output::print_index_list();
      output::end_printout();
    });
  };
  print();
  if (output::printout_failed()) std::exit(1);
  std::string same_size = (directory() / "same-size.prn").string();
  std::string copy = (directory() / "copy.prn").string();
  fs::copy_file(printout_path(), same_size, fs::copy_options::overwrite_existing);
  std::vector<std::string> cp = {"cp", same_size, copy};
  bench::print_figure("print the index list of 1M records (85 MB) to a file",
                      bench::paired_medians(runs, print,
                                            [&] {
                                              fs::remove(copy);
                                              return bench::timed_tool(cp);
                                            }),
                      bench::anchor_command(cp), "1.3");
}

// Milliseconds a page: ours drawing the printer's stream of 100 pages, the filter turning the
// same lines as text into its own pages (as many as it makes of them), as a whole process.
void compare_pdf(int runs) {
  std::string stream = hundred_pages();
  std::string pdf = (directory() / "pages.pdf").string();
  platform::printer::PrinterTarget target =
      platform::printer::parse_target("pdf:" + pdf, directory().string());
  platform::processes::ProcessTable children;
  platform::printer::NoPatience patience;
  auto ours = [&] {
    return bench::timed_ms([&] {
             runtime::PrintOutcome outcome;
             auto sink =
                 platform::printer::open_target(target, children, patience, nullptr, outcome);
             if (sink == nullptr || !sink->write(stream).ok() || !sink->finish().ok()) {
               std::fprintf(stderr, "the PDF failed\n");
               std::exit(1);
             }
           }) /
           pdf_pages;
  };
  std::string text = (directory() / "pages.txt").string();
  {
    std::ofstream out(text, std::ios::binary);
    out << hundred_pages_as_text();
  }
  // 12 characters an inch and 6 lines, as the printer prints the list: the same lines a page.
  std::vector<std::string> filter = {"cupsfilter", "-m", "application/pdf", "-i",
                                     "text/plain", "-o", "cpi=12",          "-o",
                                     "lpi=6",      text};
  if (::access("/usr/sbin/cupsfilter", X_OK) != 0) {
    std::printf("no cupsfilter (package cups-filters): the PDF is not compared\n");
    return;
  }
  // The filter's PDF, to count its pages.
  std::string filtered = (directory() / "filtered.pdf").string();
  std::system(("/usr/sbin/cupsfilter -m application/pdf -i text/plain -o cpi=12 -o lpi=6 '" + text +
               "' > '" + filtered + "' 2>/dev/null")
                  .c_str());
  int their_pages = pages_of(filtered);
  if (their_pages <= 0) {
    std::printf("cupsfilter made no PDF: the PDF is not compared\n");
    return;
  }
  filter[0] = "/usr/sbin/cupsfilter";
  auto theirs = [&] { return bench::timed_tool(filter, bench::ToolOutput::to_file) / their_pages; };
  std::printf("PDF pages: ours %d, the filter's %d of the same lines\n", pdf_pages, their_pages);
  bench::print_figure("a PDF page of the index list (the time a page takes)",
                      bench::paired_medians(runs, ours, theirs),
                      bench::anchor_command({"cupsfilter", "-m", "application/pdf", "-i",
                                             "text/plain", "-o", "cpi=12", "-o", "lpi=6", "FILE"}) +
                          " (a page)",
                      "1.0");
}

}  // namespace

int main() {
  const int runs = bench::paired_run_count();
  compare_index_list(runs);
  compare_pdf(runs);
  fs::remove_all(directory());
  return 0;
}
