// Printers that do not take the printout as it comes: named pipes with no reader or one that
// stops, commands that stop reading or never end, a file size limit. None of them may hold the
// program; each printout ends with the reason, and Esc lets the user give up on it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "output/printer_stream.h"
#include "store/record_store.h"
#include "tests/support/child_process.h"
#include "tests/support/current_machine.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::after_about;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

class SlowPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { use_records(3); }
  void use_records(int count) {
    records = count;
    directory.write("kelmar.idx", testing_support::numbered_index(count));
  }
  // The printout's script, with the pointer shape the program showed at each shot.
  RunResult print(const std::string& script) {
    return testing_support::run_kelmar(after_about(script), [this](platform::Options& options) {
      options.printer_target = printer_target;
      options.printer_limit = limit;
      auto take_shot = options.on_shot;
      options.on_shot = [this, take_shot](const std::string& file,
                                          const platform::Framebuffer& screen) {
        pointers[file] = platform::machine().state().pointer.shape;
        take_shot(file, screen);
      };
    });
  }
  std::string fifo() {
    std::string path = (directory.path() / "printer.fifo").string();
    if (!fs::exists(path)) {
      EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    return path;
  }

  ScratchDirectory directory;
  int records = 0;
  std::string printer_target;
  std::chrono::milliseconds limit{1000};
  std::map<std::string, runtime::PointerShape> pointers;
};

// Whether a process with exactly these words still runs.
// The parent of process `pid`, or 0 when it is gone.
pid_t parent_of(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "rb");
  if (file == nullptr) return 0;
  char buffer[512];
  std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  buffer[got] = '\0';
  const char* after_name = std::strrchr(buffer, ')');
  int parent = 0;
  if (after_name == nullptr || std::sscanf(after_name + 1, " %*c %d", &parent) != 1) return 0;
  return parent;
}

// Whether a process below this one runs with exactly these words. Only our own descendants
// count (the program makes itself their subreaper, so orphans stay below us): another test
// run on the machine may run the same command.
bool process_runs(const std::vector<std::string>& words) {
  std::string wanted;
  for (const std::string& word : words) wanted += word + '\0';
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::FILE* file = std::fopen((entry.path() / "cmdline").c_str(), "rb");
    if (file == nullptr) continue;
    char buffer[256];
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    if (std::string(buffer, got) != wanted) continue;
    pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    for (pid_t up = parent_of(pid); up > 1; up = parent_of(up)) {
      if (up == ::getpid()) return true;
    }
  }
  return false;
}

// A reader of a named pipe on a thread of its own, present before the program opens the pipe:
// it takes up to `keep` bytes, then closes its end.
class PipeReader {
 public:
  PipeReader(const std::string& path, std::size_t keep) {
    thread_ = std::thread([this, path, keep] {
      int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[65536];
      for (ssize_t got;
           bytes_.size() < keep &&
           (got = ::read(descriptor, buffer, std::min(sizeof buffer, keep - bytes_.size()))) > 0;) {
        bytes_.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(descriptor);
    });
    // The reader is there once a writer can open the pipe; this writer lets it see the end of
    // the bytes only when the printout is over too.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while ((holder_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~PipeReader() { bytes(); }
  std::string bytes() {
    if (holder_ >= 0) ::close(holder_);
    holder_ = -1;
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  std::thread thread_;
  int holder_ = -1;
  std::string bytes_;
};

TEST_F(SlowPrinterTest, NamedPipeWithNoReaderIsAPrinterThatIsNotReady) {
  for (const char* prefix : {"", "pdf:"}) {
    printer_target = prefix + fifo();
    RunResult run = print("key Alt+P\nshot refusal\n");
    EXPECT_TRUE(screen_shows(run.shots.at("refusal"), "Printer not ready!")) << printer_target;
    EXPECT_EQ(run.bells(), 1) << printer_target;
    EXPECT_TRUE(fs::is_fifo(fifo()));
  }
}

TEST_F(SlowPrinterTest, NamedPipeWithAReaderGetsThePrintoutWrittenIntoIt) {
  use_records(2000);
  struct Case {
    const char* prefix;
    std::string_view begins;
    std::string_view ends;
  };
  const std::string ending = output::ending();
  const Case cases[] = {{"", output::setup_string, ending}, {"pdf:", "%PDF-", "%%EOF\n"}};
  for (const Case& test : cases) {
    printer_target = test.prefix + fifo();
    PipeReader reader(fifo(), std::string::npos);
    RunResult run = print("key Alt+P\nkey i\nshot after\n");
    std::string bytes = reader.bytes();
    EXPECT_TRUE(bytes.starts_with(test.begins)) << printer_target;
    EXPECT_TRUE(bytes.ends_with(test.ends)) << printer_target;
    EXPECT_FALSE(screen_shows(run.shots.at("after"), "The printout failed:")) << printer_target;
    EXPECT_TRUE(fs::is_fifo(fifo())) << "the PDF is not put in the pipe's place";
  }
}

TEST_F(SlowPrinterTest, NamedPipeWhoseReaderStopsFailsThePrintoutWithTheReason) {
  use_records(3000);  // more than a pipe holds
  ::signal(SIGPIPE, SIG_DFL);
  printer_target = fifo();
  {
    PipeReader goes_away(fifo(), 16);
    RunResult run = print("key Alt+P\nkey i\nshot failed\n");
    EXPECT_TRUE(screen_shows(run.shots.at("failed"), "Broken pipe"));
  }
  // A reader that keeps the pipe open and takes nothing.
  int idle_reader = ::open(fifo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(idle_reader, 0);
  RunResult run = print("key Alt+P\nkey i\nshot failed\n");
  ::close(idle_reader);
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:"));
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "the printer has taken nothing for 1 second"));
}

TEST_F(SlowPrinterTest, CommandThatStopsReadingOrNeverEndsIsEndedAtTheLimit) {
  struct Case {
    int records;
    const char* reason;
  };
  const Case cases[] = {
      {3, "sleep did not end 1 second after the printout"},
      {3000, "sleep has not read the printout for 1 second"},
  };
  // Words of their own: tests run side by side.
  const std::vector<std::string> command = {"sleep", "1000.25"};
  for (const Case& test : cases) {
    use_records(test.records);
    printer_target = "|sleep 1000.25";
    Clock::time_point start = Clock::now();
    RunResult run = print("key Alt+P\nkey i\n");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << test.reason;
    EXPECT_TRUE(screen_shows(run.last_screen, "The printout failed:")) << test.reason;
    EXPECT_TRUE(screen_shows(run.last_screen, test.reason)) << test.reason;
    EXPECT_FALSE(process_runs(command)) << test.reason;
    EXPECT_EQ(store::records.record_count, test.records);
  }
}

TEST_F(SlowPrinterTest, EscDuringAPrintoutAsksAndYesCancelsIt) {
  printer_target = "|sleep 1000.5";
  limit = std::chrono::seconds(3);
  // The printout waits for sleep to end; the script goes on meanwhile.
  const std::string asked = "key Alt+P\nkey i\nwait 10\nshot busy\nkey Esc\nshot asked\n";

  Clock::time_point start = Clock::now();
  RunResult yes = print(asked + "key y\nshot after\n");
  EXPECT_LT(Clock::now() - start, limit) << "cancelled, not ended by the limit";
  EXPECT_EQ(pointers.at("busy"), runtime::PointerShape::busy);
  EXPECT_TRUE(screen_shows(yes.shots.at("asked"), "Cancel the printout?"));
  const platform::Framebuffer& after = yes.shots.at("after");
  EXPECT_FALSE(screen_shows(after, "Cancel the printout?"));
  EXPECT_FALSE(screen_shows(after, "The printout failed:")) << "the user knows why it stopped";
  EXPECT_FALSE(process_runs({"sleep", "1000.5"}));
  EXPECT_NE(pointers.at("after"), runtime::PointerShape::busy);

  // No: the printout goes on waiting, until the limit ends it.
  RunResult no = print(asked + "key n\nwait 80\nshot after\n");
  EXPECT_TRUE(screen_shows(no.shots.at("after"), "sleep did not end 3 seconds after"));
}

// The alert of a failed printout asks under the program's own hand, not the busy pointer, from
// Print and from Find alike.
TEST_F(SlowPrinterTest, TheFailureIsToldUnderThePointingHand) {
  printer_target = "|false";
  for (const char* script : {"key Alt+P\nkey i\nshot failed\n",
                             "key Alt+F\nkey p\nkey a\nkey r\ntype R\nkey Enter\nshot failed\n"}) {
    pointers.clear();
    RunResult run = print(script);
    EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:")) << script;
    EXPECT_EQ(pointers.at("failed"), runtime::PointerShape::pointing_hand) << script;
  }
}

// A file size limit (ulimit -f) is a full disk to the printout, not the end of the program.
TEST_F(SlowPrinterTest, FileSizeLimitFailsThePrintoutWithTheReason) {
  use_records(8000);  // a PDF of more than the limit
  directory.write("out.pdf", "an older printout");
  for (const char* target : {"out.prn", "pdf:out.pdf"}) {
    printer_target = target;
    int status = testing_support::in_child([this] {
      ::signal(SIGXFSZ, SIG_DFL);
      rlimit size{100 * 1024, 100 * 1024};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return testing_support::child_cannot_test;
      RunResult run = print("key Alt+P\nkey i\nshot failed\n");
      const platform::Framebuffer& failed = run.shots.at("failed");
      bool shown =
          screen_shows(failed, "The printout failed:") && screen_shows(failed, "File too large");
      return shown && store::records.record_count == records ? 0 : 1;
    });
    if (status == testing_support::child_cannot_test) GTEST_SKIP() << "no file size limit";
    EXPECT_EQ(status, 0) << target << (status == -1 ? ": a signal ended the program" : "");
  }
  EXPECT_EQ(directory.read("out.pdf"), "an older printout");
  EXPECT_EQ(fs::file_size(directory.path() / "out.prn"), 100u * 1024u) << "as far as it went";
}

}  // namespace
