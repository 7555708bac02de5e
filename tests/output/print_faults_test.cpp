// Print to a file run with the k-th call of the file service failing, for every call that a
// clean printout makes: a file or device target keeps the bytes that reached it, as paper
// would, so it holds its old bytes and then a whole or a cut printout; a PDF target is the
// old file or the whole new PDF. Either way no temporary file is left, the records in memory
// are as they were, and a printout that failed says why.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "store/record_store.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::InstalledFileService;
using testing_support::names_in;
using testing_support::Persistence;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::StepFaultService;

// The steps of the test's file service, and every byte the program asked it to write to a
// file opened for writing: the printout as it was sent, before any fault cut it.
class RecordingFaults : public StepFaultService {
 public:
  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    int error = StepFaultService::open(path, kind, bits, handle);
    if (error == 0 && kind != platform::files::OpenKind::read) written_handle_ = handle;
    return error;
  }
  int write(int handle, const char* data, std::size_t size) override {
    if (handle == written_handle_) sent.append(data, size);
    return StepFaultService::write(handle, data, size);
  }

  std::string sent;

 private:
  int written_handle_ = -1;
};

struct Target {
  const char* name;
  const char* setting;  // the printer target
  const char* file;     // where the bytes land
  bool pdf;
  std::int32_t records;  // enough for a few writes of the file channel
};

const Target targets[] = {
    {"a file, appended to", "out.prn", "out.prn", false, 10000},
    {"a PDF, replaced", "pdf:out.pdf", "out.pdf", true, 600},
};

const std::string old_bytes = "an earlier printout\r\n";

// The header's date and time, which the run's clock decides, as fixed texts.
std::string without_clock(const std::string& bytes) {
  static const std::regex clock(R"(\d\d/\d\d/\d{4}    \d\d:\d\d:\d\d)");
  return std::regex_replace(bytes, clock, "DATE    TIME", std::regex_constants::format_first_only);
}

RunResult print_to(const Target& target) {
  return testing_support::run_kelmar(
      testing_support::after_about("key Alt+P\nkey i\nshot after\nkey Enter\n"),
      [&target](platform::Options& options) { options.printer_target = target.setting; });
}

// What a clean printout sends, and the calls it makes.
struct CleanPrintout {
  std::string bytes;
  int calls = 0;
};

CleanPrintout print_cleanly(const Target& target) {
  ScratchDirectory directory;
  directory.write("kelmar.idx", testing_support::numbered_index(target.records));
  directory.write(target.file, old_bytes);
  RecordingFaults counting;
  {
    InstalledFileService installed(counting);
    print_to(target);
  }
  std::string printed = directory.read(target.file);
  EXPECT_EQ(printed, (target.pdf ? "" : old_bytes) + counting.sent) << target.name;
  return {counting.sent, counting.calls_counted()};
}

bool whole_pdf(const std::string& bytes) {
  return bytes.starts_with("%PDF-") && bytes.ends_with("%%EOF\n");
}

TEST(PrintFaults, EveryCallOfAPrintoutFailingLeavesWhatPaperWouldOrTheOldPdf) {
  for (const Target& target : targets) {
    CleanPrintout clean = print_cleanly(target);
    ASSERT_GE(clean.calls, target.pdf ? 8 : 5) << target.name;
    if (target.pdf) {
      ASSERT_TRUE(whole_pdf(clean.bytes));
    }
    for (Persistence persistence : {Persistence::transient, Persistence::persistent}) {
      for (int k = 1; k <= clean.calls; ++k) {
        ScratchDirectory directory;
        directory.write("kelmar.idx", testing_support::numbered_index(target.records));
        directory.write(target.file, old_bytes);
        std::set<std::string> names_before = names_in(directory.path());
        RecordingFaults faulty;
        faulty.fail_at(k, EIO, persistence);
        RunResult run;
        {
          InstalledFileService installed(faulty);
          run = print_to(target);
        }
        SCOPED_TRACE(std::string(target.name) + ", " + faulty.failure());

        const platform::Framebuffer& after = run.shots.at("after");
        bool failed = testing_support::screen_shows(after, "The printout failed:");
        if (failed) {
          EXPECT_TRUE(testing_support::screen_shows(after, "Input/output error"));
        }
        std::string printed = directory.read(target.file);
        if (target.pdf) {
          // The whole new PDF only when nothing failed; else the old file.
          if (failed) {
            EXPECT_EQ(printed, old_bytes);
          } else {
            EXPECT_EQ(printed, faulty.sent);
            EXPECT_TRUE(whole_pdf(printed));
          }
        } else {
          // The old bytes, then what reached the file of what was sent, which is where the
          // printout stopped: all of it when nothing failed.
          ASSERT_TRUE(printed.starts_with(old_bytes));
          std::string arrived = printed.substr(old_bytes.size());
          EXPECT_TRUE(faulty.sent.starts_with(arrived));
          EXPECT_TRUE(without_clock(clean.bytes).starts_with(without_clock(faulty.sent)));
          if (!failed) {
            EXPECT_EQ(without_clock(arrived), without_clock(clean.bytes));
          }
        }
        EXPECT_EQ(names_in(directory.path()), names_before) << "no temporary file";
        EXPECT_EQ(store::records.record_count, target.records);
        EXPECT_EQ(store::record_line(target.records - 1),
                  testing_support::record_line("Recipe " + std::to_string(target.records)));
        EXPECT_FALSE(store::records.modified);
      }
    }
  }
}

}  // namespace
