// Printing, in paired runs next to the system's tools (ours and theirs one right after the
// other, again and again; the medians are shown): the index list of 1,000,000 records to a file
// next to `cp` of a file of the same size, and the same list drawn as a PDF (17,242 pages) next
// to the printing system's text-to-PDF filter (`cupsfilter`, packages cups and cups-filters,
// which only this bench needs) on the same lines (about 17,000 pages of its own), a page
// against a page, with the most memory the PDF's printout takes.
//
// The files are made in $KELMAR_BENCH_DIR, else in the temporary directory, and removed at
// the end; $KELMAR_BENCH_RUNS sets the number of paired runs (15).

#include <sys/resource.h>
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

// The index list's lines as plain text, for the text-to-PDF filter of the printing system.
void write_index_list_as_text(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  for (std::int32_t number = 1; number <= record_count; ++number) {
    std::string line = output::index_line(bench::record_line(number), number);
    line.resize(line.size() - 2);
    out << line << "\n";
  }
}

// The kilobytes the process has held at most so far.
long peak_kilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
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

// Milliseconds for the index list printed whole, from the printer's opening to its end.
double timed_index_list_printout() {
  return bench::timed_ms([] {
    output::open_printer();
    output::print_header();
    output::print_index_list();
    output::end_printout();
  });
}

void compare_index_list(int runs) {
  bench::fill_store(1);
  auto machine = machine_printing_to(printout_path());
  auto print = [] {
    fs::remove(printout_path());
    return timed_index_list_printout();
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

// Milliseconds a page: ours printing the index list of 1,000,000 records as a PDF, the filter
// turning the same lines as text into its own pages (as many as it makes of them), as a whole
// process.
void compare_pdf(int runs) {
  bench::fill_store(1);
  std::string pdf = (directory() / "index.pdf").string();
  auto machine = machine_printing_to("pdf:" + pdf);
  long kilobytes_before = peak_kilobytes();
  timed_index_list_printout();
  if (output::printout_failed()) std::exit(1);
  int our_pages = pages_of(pdf);
  long kilobytes_printing = peak_kilobytes() - kilobytes_before;
  if (::access("/usr/sbin/cupsfilter", X_OK) != 0) {
    std::printf("no cupsfilter (package cups): the PDF is not compared\n");
    return;
  }
  std::string text = (directory() / "index.txt").string();
  write_index_list_as_text(text);
  // 12 characters an inch and 6 lines, as the printer prints the list.
  std::vector<std::string> filter = {"/usr/sbin/cupsfilter",
                                     "-m",
                                     "application/pdf",
                                     "-i",
                                     "text/plain",
                                     "-o",
                                     "cpi=12",
                                     "-o",
                                     "lpi=6",
                                     text};
  std::string filtered = (directory() / "filtered.pdf").string();
  int filtered_status =
      std::system(("/usr/sbin/cupsfilter -m application/pdf -i text/plain -o cpi=12 -o lpi=6 '" +
                   text + "' > '" + filtered + "' 2>/dev/null")
                      .c_str());
  int their_pages = filtered_status == 0 ? pages_of(filtered) : 0;
  fs::remove(filtered);
  if (our_pages <= 0 || their_pages <= 0) {
    std::printf("a PDF without pages (ours %d, the filter's %d): the PDF is not compared\n",
                our_pages, their_pages);
    return;
  }
  std::printf("PDF pages: ours %d, the filter's %d of the same lines\n", our_pages, their_pages);
  bench::print_figure(
      "a PDF page of the index list of 1M records (the time a page takes; ours 17,242 pages)",
      bench::paired_medians(
          runs, [&] { return timed_index_list_printout() / our_pages; },
          [&] { return bench::timed_tool(filter, bench::ToolOutput::to_file) / their_pages; }),
      bench::anchor_command({"cupsfilter", "-m", "application/pdf", "-i", "text/plain", "-o",
                             "cpi=12", "-o", "lpi=6", "FILE"}) +
          " (a page)",
      "0.67");
  std::printf(
      "figure-value | the most memory a PDF printout of 17,242 pages adds to the run | "
      "%.1f MiB\n",
      static_cast<double>(kilobytes_printing) / 1024);
}

}  // namespace

int main() {
  const int runs = bench::paired_run_count();
  // The PDF first, so that the most memory its printout takes is not hidden by the list's.
  compare_pdf(runs);
  compare_index_list(runs);
  fs::remove_all(directory());
  return 0;
}
