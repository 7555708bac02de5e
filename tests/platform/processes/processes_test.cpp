// Children started directly (never through a shell), on a pipe or a pseudo-terminal, and
// ended with the run that started them.

#include "platform/processes/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/current_machine.h"
#include "tests/support/harness.h"

namespace {

using platform::processes::ProcessEnd;
using platform::processes::ProcessTable;
using testing_support::ScratchDirectory;

// Alive and not a zombie waiting for a parent that never reaps it.
bool running(int process_id) {
  // The stat line starts with the process id, the name in parentheses and the state letter. Once a
  // process is gone the file cannot be read, which counts as not running. Splitting at white space
  // relies on a name without spaces, such as (sleep).
  std::ifstream status("/proc/" + std::to_string(process_id) + "/stat");
  std::string pid_field, name, state;
  if (!(status >> pid_field >> name >> state)) return false;
  return state != "Z";
}

// A signal takes a moment to end a process that is not our child; give it a second.
bool process_alive(int process_id) {
  for (int tries = 0; tries < 200 && running(process_id); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Looks once more, because the loop also ends when its tries run out.
  return running(process_id);
}

// Waits up to 400 x 5 ms, two seconds, for a child to write its number. The newline at the end
// shows that the whole line has arrived; without that check the first digits of a number could
// pass for all of it. Gives -1 when the time runs out.
int read_number(const ScratchDirectory& scratch, const std::string& name) {
  for (int tries = 0; tries < 400; ++tries) {
    std::string text = scratch.read(name);
    if (!text.empty() && text.back() == '\n') return std::stoi(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// Reads the terminal until `wanted` has come or a few seconds have passed.
std::string read_until(ProcessTable& table, int child, const std::string& wanted) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The search covers all the text gathered so far, because the wanted words may arrive split over
  // two reads.
  while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    table.wait_for_output(child, 50);
    char buffer[4096];
    std::size_t count = 0;
    // Success with no bytes is taken as the end of the output and stops the loop before the
    // deadline.
    if (table.read_output(child, buffer, sizeof buffer, count) == 0 && count == 0) break;
    got.append(buffer, count);
  }
  return got;
}

// dd copies its standard input to the file named after `of=`, so the odd file name proves that the
// word arrived whole, and the file's contents prove that the input did.
TEST(Processes, APipedChildGetsItsWordsAsGivenAndItsInputUntilClosed) {
  ScratchDirectory scratch;
  ProcessTable table;
  int error = 0;
  // Words that a shell would split, expand or take as an option reach the program unchanged.
  int child = table.start_with_pipe("dd", {"dd", "of=-a name; $HOME *", "status=none"}, error);
  ASSERT_NE(child, 0) << error;
  std::string text(200'000, 'x');  // more than a pipe holds at once
  EXPECT_EQ(table.write_input(child, text.data(), text.size()), 0);
  // dd reads until its input ends; without this the wait below would not return.
  EXPECT_EQ(table.close_input(child), 0);
  ProcessEnd end = table.wait(child);
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(scratch.read("-a name; $HOME *"), text);
}

TEST(Processes, ExitStatusesAndFailuresToStartComeBack) {
  ScratchDirectory scratch;
  scratch.write("not_executable", "#!/bin/sh\n");
  ProcessTable table;
  int error = 0;
  int child = table.start_with_pipe("false", {"false"}, error);
  ASSERT_NE(child, 0);
  EXPECT_EQ(table.wait(child).exit_code, 1);
  // The end of the program itself, not of what stands between it and the run.
  child = table.start_with_pipe("sh", {"sh", "-c", "kill -USR1 $$"}, error);
  ASSERT_NE(child, 0);
  ProcessEnd signalled = table.wait(child);
  EXPECT_EQ(signalled.signal_number, SIGUSR1);
  EXPECT_EQ(signalled.exit_code, -1);

  EXPECT_EQ(table.start_with_pipe("no-such-program-here", {}, error), 0);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(table.start_with_pipe("./not_executable", {}, error), 0);
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(table.start_on_terminal("./missing", {}, {}, {}, error), 0);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(table.any_running());
}

// Writing to a pipe that nobody reads raises SIGPIPE, which by default ends the writing process.
// The table has to turn that into a returned EPIPE.
TEST(Processes, AWriteToAChildThatStoppedReadingFailsInsteadOfEndingTheRun) {
  ProcessTable table;
  int error = 0;
  int child = table.start_with_pipe("true", {"true"}, error);
  ASSERT_NE(child, 0);
  while (!table.look(child).ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::string text(100'000, 'x');
  EXPECT_EQ(table.write_input(child, text.data(), text.size()), EPIPE);
  // The loop above has already seen the end through look, yet wait must still deliver the exit
  // code.
  EXPECT_EQ(table.wait(child).exit_code, 0);
}

TEST(Processes, AChildOnATerminalEchoesKeysSeesItsEnvironmentAndEndsOnCtrlD) {
  ProcessTable table;
  int error = 0;
  // COLUMNS_SEEN is an ordinary variable passed with the environment, so the 80 that is echoed
  // does not come from the terminal's size.
  int child = table.start_on_terminal("sh", {"sh", "-c", "echo \"[$TERM $COLUMNS_SEEN]\"; cat"},
                                      {"TERM=xterm", "COLUMNS_SEEN=80"}, {30, 80}, error);
  ASSERT_NE(child, 0) << error;
  EXPECT_NE(read_until(table, child, "]").find("[xterm 80]"), std::string::npos);
  // Enter is sent as \r, which the terminal turns into a newline for cat. The word comes back
  // twice, first as the terminal's echo and then as cat's output, each with its newline widened to
  // \r\n.
  EXPECT_EQ(table.write_keys(child, "hello\r", 6), 0);
  EXPECT_NE(read_until(table, child, "hello\r\nhello\r\n").find("hello\r\nhello\r\n"),
            std::string::npos);
  // Ctrl-D at the start of a line is the end of input for cat, and the shell then ends with cat's
  // status.
  EXPECT_EQ(table.write_keys(child, "\x04", 1), 0);
  ProcessEnd end = table.wait(child);
  EXPECT_EQ(end.exit_code, 0);
}

TEST(Processes, KeysForAChildThatReadsNoneNeverHoldUpTheWriter) {
  ProcessTable table;
  int error = 0;
  // In raw mode without echo the terminal just stores the keys, and sleep never takes them.
  // Waiting for "ready" makes sure that stty has run before the first key is written.
  int child = table.start_on_terminal(
      "sh", {"sh", "-c", "stty raw -echo; echo ready; exec sleep 30"}, {}, {}, error);
  ASSERT_NE(child, 0);
  ASSERT_NE(read_until(table, child, "ready").find("ready"), std::string::npos);
  auto start = std::chrono::steady_clock::now();
  int result = 0;
  // The first result other than 0 ends the loop; 100,000 is just a bound.
  for (int key = 0; key < 100'000 && result == 0; ++key) result = table.write_keys(child, "x", 1);
  EXPECT_EQ(result, EAGAIN) << "the terminal's input fills up";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  table.end(child);
}

// A signal ignored through trap is ignored by the programs the shell starts as well, so neither
// the shell nor its sleep would end on TERM.
TEST(Processes, EndingAChildTakesDownWhatItStartedEvenAShellThatIgnoresTerm) {
  ScratchDirectory scratch;
  ProcessTable table;
  int error = 0;
  int child = table.start_on_terminal(
      "sh", {"sh", "-c", "trap '' TERM; sleep 30 & echo $! > sleeper; echo $$ > shell; wait"}, {},
      {}, error);
  ASSERT_NE(child, 0);
  int sleeper = read_number(scratch, "sleeper");
  int shell = read_number(scratch, "shell");
  ASSERT_GT(sleeper, 0);
  // Shows that the sleeper lived until now, so its absence below is the work of end.
  ASSERT_TRUE(running(sleeper));
  table.end(child);
  EXPECT_FALSE(process_alive(shell));
  EXPECT_FALSE(process_alive(sleeper));
}

// Whatever it left goes with it: in its own group, in a session of its own, or forked away by
// a parent that ended at once. The child waits until the one it leaves has said who it is.
TEST(Processes, AChildThatEndsLeavingOneBehindTakesItAlong) {
  const char* wait_for_it = "\nuntil [ -s sleeper ]; do sleep 0.01; done";
  for (std::string leaves : {"sh -c 'echo $$ > sleeper; exec sleep 30' &",
                             "setsid sh -c 'echo $$ > sleeper; exec sleep 30' &",
                             "(setsid sh -c 'echo $$ > sleeper; exec sleep 30' &)"}) {
    ScratchDirectory scratch;
    ProcessTable table;
    int error = 0;
    int child = table.start_with_pipe("sh", {"sh", "-c", leaves + wait_for_it}, error);
    ASSERT_NE(child, 0);
    int sleeper = read_number(scratch, "sleeper");
    EXPECT_EQ(table.wait(child).exit_code, 0) << leaves;
    EXPECT_FALSE(process_alive(sleeper)) << leaves;
    if (running(sleeper)) ::kill(sleeper, SIGKILL);
  }
}

int start_a_sleeper_and_wait_forever() {
  int error = 0;
  platform::machine().state().processes.start_with_pipe(
      "sh", {"sh", "-c", "echo $$ > sleeper.tmp; mv sleeper.tmp sleeper; exec sleep 30"}, error);
  while (!std::filesystem::exists("sleeper")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (;;) platform::machine().take_key();
}

TEST(Processes, ARunThatEndsEndsEveryChildStillRunning) {
  ScratchDirectory scratch;
  EXPECT_EQ(testing_support::run_headless("", start_a_sleeper_and_wait_forever).exit_status, 0);
  int sleeper = read_number(scratch, "sleeper");
  ASSERT_GT(sleeper, 0);
  EXPECT_FALSE(process_alive(sleeper));
}

}  // namespace
