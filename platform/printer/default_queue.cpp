/*
 * Asks lpstat for the default print queue and answers yes or no. The child's standard output comes
 * back through a pipe that is read under one overall deadline, and the text counts only when its
 * end was reached in time. A failed pipe or spawn, a late answer and an overlong one all mean no
 * queue. Once started, the child is waited for on every path, so no zombie stays behind.
 */
#include "platform/printer/default_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/processes/process_service.h"

namespace platform::printer {
namespace {

constexpr auto answer_deadline = std::chrono::seconds(3);

}  // namespace

bool names_a_default_queue(std::string_view lpstat_output) {
  constexpr std::string_view mark = "system default destination:";
  std::size_t at = lpstat_output.find(mark);
  if (at == std::string_view::npos) return false;
  // For "system default destination: office" the rest is " office", which has a non-blank
  // character; a line that ends after the colon names no queue.
  std::string_view rest = lpstat_output.substr(at + mark.size());
  rest = rest.substr(0, rest.find('\n'));
  return rest.find_first_not_of(" \t\r") != std::string_view::npos;
}

bool system_has_default_queue() {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The answer is read in the C locale, whatever the user's language.
  std::vector<std::string> environment = processes::environment_with({"LC_ALL=C"});
  std::vector<char*> environment_pointers;
  environment_pointers.reserve(environment.size() + 1);
  for (std::string& variable : environment) environment_pointers.push_back(variable.data());
  environment_pointers.push_back(nullptr);
  char program[] = "lpstat";
  char option[] = "-d";
  char* arguments[] = {program, option, nullptr};
  pid_t child = -1;
  int spawned =
      posix_spawnp(&child, program, &actions, nullptr, arguments, environment_pointers.data());
  // The parent's copy of the write end is closed as well: while it stayed open, read() would never
  // see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    return false;
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + answer_deadline;
  bool ended_in_time = false;
  // At 4096 bytes or more the loop stops without having seen the end of the output, so
  // ended_in_time stays false and the answer is discarded.
  while (output.size() < 4096) {
    // The time left is worked out anew each turn, so output that trickles in or interrupted calls
    // cannot stretch the deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{pipe_ends[0], POLLIN, 0};
    int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended_in_time = got == 0;
      break;
    }
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  // Killed before the wait below, which would otherwise last as long as a hung child does.
  if (!ended_in_time) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ended_in_time && names_a_default_queue(output);
}

}  // namespace platform::printer
