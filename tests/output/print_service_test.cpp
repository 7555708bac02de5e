// Printouts to the system's print service, against a cupsd of the test's own: the PDF and the
// printer's own stream reach the queue's printer whole, a stopped queue keeps the job for
// later, a queue that refuses jobs or a service that does not answer fails the printout with
// the reason, and nothing of it reaches standard output.

#include "platform/printer/print_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "output/printer_stream.h"
#include "tests/support/current_machine.h"
#include "tests/support/harness.h"
#include "tests/support/print_server.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using testing_support::after_about;
using testing_support::PrintQueue;
using testing_support::QueueAccepts;
using testing_support::QueueState;
using testing_support::RunResult;
using testing_support::ScratchDirectory;
using testing_support::screen_shows;

// The longest a test waits for a job that should come out of the queue's printer. Tests that
// expect no job pass a wait of their own, one or two seconds.
constexpr auto arrival = std::chrono::seconds(20);

// One service for the whole suite: libcups takes the server it talks to once a process.
testing_support::PrintServer* server = nullptr;

// A test sets `printer_target`, and where needed `limit` or `ask_for_the_default_queue`, before it
// calls print(), which copies them into the run's options. Afterwards it reads the returned shots,
// `pointers` and `standard_output`. The service outlives each test, so a job one test leaves in it
// is still there for the next.
class PrintServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Office is the queue whose printer gives back what it printed, and the one the tests expect
    // for "cups:" and for an empty target. Paused takes jobs but is stopped; closed is idle but
    // takes none.
    server = new testing_support::PrintServer(
        {PrintQueue{"office", QueueState::idle, QueueAccepts::jobs, true},
         PrintQueue{"paused", QueueState::stopped, QueueAccepts::jobs, false},
         PrintQueue{"closed", QueueState::idle, QueueAccepts::nothing, false}});
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    // The skip returns from SetUp at once, and GoogleTest then leaves the test's body out, so no
    // test runs against a service that did not start.
    if (!server->unavailable().empty()) GTEST_SKIP() << server->unavailable();
    directory.write("kelmar.idx", testing_support::index_bytes(lines));
  }

  // The run's standard output is kept in `standard_output`.
  RunResult print(const std::string& script) {
    // Kept beside the scratch directory, not in it, so that the program never finds this file in
    // the directory it works in.
    fs::path kept =
        directory.path().parent_path() / (directory.path().filename().string() + ".stdout");
    // Text the test program has buffered so far must go out before descriptor 1 is redirected, or
    // it would land in the kept file and count as the run's output.
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    // Close-on-exec holds for this descriptor only. The copy dup2 makes at descriptor 1 does not
    // carry the flag, so a program started during the run writes into the kept file too.
    int file = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
    RunResult run =
        testing_support::run_kelmar(after_about(script), [this](platform::Options& options) {
          options.printer_target = printer_target;
          options.printer_limit = limit;
          // Otherwise the option stays as the harness set it, and the real service is not asked
          // for its default queue.
          if (ask_for_the_default_queue) {
            options.has_default_print_queue = platform::printer::print_service_has_default_queue;
          }
          // The harness's own handler is copied before it is replaced, and called last in the new
          // one; without that call `run.shots` would stay empty.
          auto take_shot = options.on_shot;
          options.on_shot = [this, take_shot](const std::string& name,
                                              const platform::Framebuffer& screen) {
            pointers[name] = platform::machine().state().pointer.shape;
            // A shot named "pause" also stops the service, which lets a script choose the very
            // step after which it no longer answers. Other scripts must not use the name.
            if (name == "pause") server->pause();
            take_shot(name, screen);
          };
        });
    // What the run left in the stdio buffer has to reach the kept file before descriptor 1 is put
    // back, or the checks of `standard_output` would miss it.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // Done after every run, paused or not, because the next test uses the same service.
    server->resume();
    standard_output = testing_support::read_file(kept);
    fs::remove(kept);
    return run;
  }

  ScratchDirectory directory;
  std::vector<std::string> lines = {
      testing_support::record_line("Apple pie", "Dessert", "Grandma", "7"),
      testing_support::record_line("Leek soup", "Soup", "Kitchen Notes", "12")};
  std::string printer_target;
  bool ask_for_the_default_queue = false;
  // Long enough not to matter in most tests; the one that waits for the limit lowers it to a
  // second.
  std::chrono::milliseconds limit{30'000};
  // The pointer's shape at the moment of each shot, by the shot's name.
  std::map<std::string, runtime::PointerShape> pointers;
  std::string standard_output;
};

// The text pdftotext reads from a PDF.
std::string pdf_text(const std::string& pdf, const fs::path& folder) {
  fs::path file = folder / "printed.pdf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // pdftotext opens it.
  std::ofstream(file, std::ios::binary) << pdf;
  std::string command = "pdftotext -layout '" + file.string() + "' '" + file.string() + ".txt'";
  // The text returned here matches none of the patterns, so the caller's check fails and shows it.
  if (std::system(command.c_str()) != 0) return "(pdftotext failed)";
  return testing_support::read_file(file.string() + ".txt");
}

TEST_F(PrintServiceTest, APdfReachesTheNamedTheDefaultOrTheSystemsDefaultQueueWhole) {
  struct Case {
    const char* target;
    bool ask_for_the_default_queue;
  };
  // The empty target reaches the queue only because the default queue is asked for as well.
  for (const Case& test : {Case{"cups:office", false}, Case{"cups:", false}, Case{"", true}}) {
    SCOPED_TRACE(test.target);
    printer_target = test.target;
    ask_for_the_default_queue = test.ask_for_the_default_queue;
    RunResult run = print("key Alt+P\nkey i\nshot done\n");
    EXPECT_FALSE(screen_shows(run.shots.at("done"), "The printout failed"));
    std::string printed = server->next_printed("office", arrival);
    EXPECT_EQ(printed.substr(0, 5), "%PDF-");
    EXPECT_TRUE(printed.ends_with("%%EOF\n")) << "a whole PDF";
    std::string text = pdf_text(printed, directory.path());
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Apple pie +Dessert +Grandma +7 +1)")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(Leek soup +Soup +Kitchen Notes +12 +2)")))
        << text;
    EXPECT_EQ(standard_output, "") << "nothing of the service on standard output";
    // This is the file a printout goes to when no target is set and there is no default queue, so
    // its absence shows that the empty target did not fall back to it.
    EXPECT_FALSE(fs::exists(directory.path() / "kelmar.prn"));
  }
}

TEST_F(PrintServiceTest, ARawQueueGetsThePrintersOwnStreamAsItIs) {
  printer_target = "cups-raw:office";
  print("key Alt+P\nkey f\nkey a\n");
  std::string printed = server->next_printed("office", arrival);
  static const std::regex clock(R"(\d\d/\d\d/\d{4}    \d\d:\d\d:\d\d)");
  std::string expected = std::string(output::setup_string) + output::header("", 2, "DATE", "TIME");
  for (int number = 1; number <= 2; ++number) {
    // `lines` counts from 0 and file numbers from 1: number 2 is `lines[1]`, Leek soup. A bell
    // byte follows each block.
    expected += output::record_block(lines[number - 1], number);
    expected += output::bell_byte;
  }
  expected += output::ending();
  EXPECT_EQ(std::regex_replace(printed, clock, "DATE    TIME"), expected);
  EXPECT_EQ(standard_output, "");
}

TEST_F(PrintServiceTest, AStoppedQueueKeepsTheJobUntilItIsStartedAgain) {
  printer_target = "cups:paused";
  // The spool may already hold documents of earlier tests, so the check is for one more than
  // before, not for one.
  std::size_t held_before = server->spooled_documents().size();
  RunResult run = print("key Alt+P\nkey i\nshot done\n");
  EXPECT_FALSE(screen_shows(run.shots.at("done"), "The printout failed"));
  std::vector<std::string> held = server->spooled_documents();
  ASSERT_EQ(held.size(), held_before + 1);
  EXPECT_EQ(held.back().substr(0, 5), "%PDF-");
  EXPECT_EQ(server->next_printed("paused", std::chrono::seconds(1)), "(nothing)");
}

TEST_F(PrintServiceTest, AQueueThatRefusesJobsFailsThePrintoutWithTheServicesReason) {
  printer_target = "cups-raw:closed";
  // Enter closes the alert and Alt+Z shows the size, which proves that the program goes on with
  // both records after the failure.
  RunResult run = print("key Alt+P\nkey i\nshot failed\nkey Enter\nkey Alt+Z\nshot size\n");
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:"));
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "\"closed\" is not accepting jobs."));
  EXPECT_TRUE(screen_shows(run.shots.at("size"), "Files in memory: 2 "));
}

TEST_F(PrintServiceTest, AQueueTheServiceLacksIsNoPrinterReady) {
  // The refusal comes straight after Alt+P, before the program asks for a layout.
  for (const char* target : {"cups:nowhere", "cups-raw:nowhere"}) {
    printer_target = target;
    RunResult run = print("key Alt+P\nshot refused\n");
    EXPECT_TRUE(screen_shows(run.shots.at("refused"), "Printer not ready!")) << target;
  }
}

// The service stops answering between the printer's check and the job: the window answers
// meanwhile under the busy pointer, and the printout ends at the limit with the reason.
TEST_F(PrintServiceTest, AServiceThatDoesNotAnswerFailsThePrintoutAtTheLimit) {
  printer_target = "cups:office";
  limit = std::chrono::milliseconds(1000);
  auto started = std::chrono::steady_clock::now();
  RunResult run = print("key Alt+P\nshot pause\nkey i\nshot failed\n");
  // Half the default limit of 30 seconds, so the test passes only if the limit of one second was
  // the one that counted.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "The printout failed:"));
  EXPECT_TRUE(screen_shows(run.shots.at("failed"), "the print service has not answered for"));
}

TEST_F(PrintServiceTest, EscWhileTheServiceDoesNotAnswerAsksAndYesCancels) {
  printer_target = "cups:office";
  // The limit stays at 30 seconds here, which leaves Esc time to be answered before the printout
  // fails by itself.
  RunResult run = print("key Alt+P\nshot pause\nkey i\nkey Esc\nshot asked\nkey y\nshot after\n");
  EXPECT_TRUE(screen_shows(run.shots.at("asked"), "Cancel the printout?"));
  EXPECT_EQ(pointers.at("asked"), runtime::PointerShape::pointing_hand);
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "The printout failed"));
  EXPECT_FALSE(screen_shows(run.shots.at("after"), "Cancel the printout?"));
}

// A printout given up half-way (the run ends while Pick asks) leaves no job to print.
TEST_F(PrintServiceTest, APrintoutGivenUpPrintsNothing) {
  for (const char* target : {"cups:office", "cups-raw:office"}) {
    printer_target = target;
    // Yes prints the first of the two records; the script then ends while the question for the
    // second is open.
    print("key Alt+P\nkey f\nkey p\nkey y\n");
    EXPECT_EQ(server->next_printed("office", std::chrono::seconds(2)), "(nothing)") << target;
  }
}

}  // namespace
