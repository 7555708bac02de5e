/*
 * Starts programs behind a keeper process, on an input pipe or on a terminal, and then moves
 * bytes, waits and sends signals for them. A start prepares words and descriptors, forks, and lets
 * the child run keep(), which starts the program through become(). An errno value from a failed
 * start travels back over a report pipe that start_report() reads. A child that started is listed
 * in started_children() until wait() reaps it. Callers reach the service through
 * process_service(), which install_process_service() can point at another one.
 */
#include "platform/processes/process_service.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/processes/keeper.h"
#include "platform/processes/process_tree.h"
#include "platform/system/end_signals.h"

extern char** environ;

namespace platform::processes {
namespace {

PosixProcessService real_service;
// Never null: install_process_service() puts real_service back when it is given null.
ProcessService* current_service = &real_service;

// The children this service started and has not yet reaped: theirs to wait for, not orphans.
std::set<int>& started_children() {
  static std::set<int> children;
  return children;
}

// Set by the first successful start and never cleared, so it stays true after the last child has
// been reaped.
bool started_any_child = false;

// A wait interrupted by a signal goes on, unless the program has been asked to end.
bool go_on_after(int error) {
  return error == EINTR && system::end_signal() == 0;
}

// The words of a child's argument list or environment, made before the fork: between fork
// and exec only async-signal-safe calls may run.
struct Words {
  std::vector<std::string> texts;
  std::vector<char*> pointers;

  // The pointers are taken once the texts are in place and lead into them, so `texts` must not
  // change afterwards, and a copy of Words would still point into the original. The null at the
  // end is how execve finds the end of the list.
  explicit Words(std::vector<std::string> words) : texts(std::move(words)) {
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
  }
  char** get() { return pointers.data(); }
};

bool is_executable_file(const std::string& path) {
  struct stat status {};
  // The test for a regular file matters because directories usually carry the execute permission
  // too.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A child no longer writing to the run's pipes must not end the run by SIGPIPE: the write
// reports EPIPE instead. Children get the default back.
void ignore_broken_pipes() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction current {};
  ::sigaction(SIGPIPE, nullptr, &current);
  // Only the default is replaced, so a handler that was set elsewhere stays.
  if (current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
}

// In the keeper's child: default signals, nothing blocked, then the program. On failure the
// errno value goes back through the report pipe.
[[noreturn]] void become(const char* path, char** arguments, char** environment, int report) {
  // Needed before the exec, since ignored signals and the blocked mask would otherwise pass on to
  // the program.
  default_signals();
  ::execve(path, arguments, environment);
  int error = errno;
  [[maybe_unused]] ssize_t written = ::write(report, &error, sizeof error);
  ::_exit(127);
}

// The parent's side of the report pipe: 0 once the child has started its program.
int start_report(int report_read, pid_t child) {
  // The read returns 0 bytes once each writing end is closed: the parent's by the caller
  // beforehand, the keeper's after its own fork, and the program's by a successful exec, through
  // O_CLOEXEC. A caller that kept its end open would wait here forever. A whole int means failure,
  // such as ENOENT for a path that does not exist.
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report_read, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report_read);
  if (got == static_cast<ssize_t>(sizeof error)) {
    // The child is reaped here because it never gets into started_children(), so no later wait()
    // would be made for it.
    int status = 0;
    ::waitpid(child, &status, 0);
    return error;
  }
  return 0;
}

// The program file for a name, or the errno value of why there is none.
int resolve(const std::string& program, std::string& path) {
  if (program.empty()) return ENOENT;
  path = find_program(program);
  return path.empty() ? ENOENT : 0;
}

// Whether `handle` is ready for `events` within `timeout_ms`.
bool wait_for(int handle, short events, int timeout_ms) {
  // An error or a hang-up also counts as ready, since poll reports those unasked; the read or
  // write that follows finds out which. A negative timeout waits without limit.
  pollfd ready{handle, events, 0};
  int result;
  do {
    result = ::poll(&ready, 1, timeout_ms);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

}  // namespace

bool started_any() {
  return started_any_child;
}

bool started_and_not_reaped(int process_id) {
  return started_children().count(process_id) != 0;
}

// "TERM=xterm" gives "TERM"; an entry without "=" is its own name.
static std::string name_of(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> entries;
  // environ itself can be null, after clearenv() for example.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    bool replaced = false;
    // Whole names are compared, so a change of TERM leaves TERMINFO alone. The old entry is
    // dropped and the new one added at the end, as two entries of one name would leave it to the
    // program which one counts.
    for (const std::string& change : changes)
      replaced = replaced || name_of(change) == name_of(text);
    if (!replaced) entries.push_back(std::move(text));
  }
  entries.insert(entries.end(), changes.begin(), changes.end());
  return entries;
}

// A name with a slash comes back unexamined, and execve reports what is wrong with it. Otherwise
// the first executable file along PATH wins, and an empty entry means the current directory:
// "/opt/bin::/bin" is searched as "/opt/bin", "." and "/bin".
std::string find_program(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return name;
  const char* search = std::getenv("PATH");
  std::string directories = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = directories.find(':', start);
    // With no colon left, npos minus start is at least as long as the remaining text, so substr
    // takes all of it.
    std::string directory = directories.substr(start, colon - start);
    if (directory.empty()) directory = ".";
    std::string candidate = directory.append("/").append(name);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

// On success the caller owns `input` and has to close it for the program to see the end of its
// input. `process_id` is the keeper's, which ends with the program's own status.
int PosixProcessService::start_with_pipe(const std::string& program,
                                         const std::vector<std::string>& arguments, int& process_id,
                                         int& input) {
  std::string path;
  if (int error = resolve(program, path); error != 0) return error;
  ignore_broken_pipes();
  become_subreaper();
  // `arguments` includes the program's name as its first word; an empty list is filled with that
  // name alone.
  Words argument_words(arguments.empty() ? std::vector<std::string>{program} : arguments);
  Words environment_words(environment_with({}));
  // Taken before the fork: the keeper compares it with its parent's id to notice a run that has
  // already died.
  int run = ::getpid();
  int pipe_ends[2];
  int report[2];
  // Close-on-exec keeps programs started later from inheriting the writing end, which would hide
  // the end of input from this one.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return errno;
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    return error;
  }
  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    for (int end : {pipe_ends[0], pipe_ends[1], report[0], report[1]}) ::close(end);
    return error;
  }
  // The process group is set on both sides of the fork, so that it exists whichever side runs
  // first; signal() addresses that group.
  if (child == 0) {
    ::setpgid(0, 0);
    // The copy that dup2 makes carries no close-on-exec flag, so it stays open in the program.
    if (::dup2(pipe_ends[0], STDIN_FILENO) < 0) ::_exit(127);
    keep(run, report[1],
         [&] { become(path.c_str(), argument_words.get(), environment_words.get(), report[1]); });
  }
  ::setpgid(child, child);
  ::close(pipe_ends[0]);
  ::close(report[1]);
  if (int error = start_report(report[0], child); error != 0) {
    ::close(pipe_ends[1]);
    return error;
  }
  started_children().insert(child);
  started_any_child = true;
  // Only the writing end: the child reads its input as usual.
  ::fcntl(pipe_ends[1], F_SETFL, ::fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
  process_id = child;
  input = pipe_ends[1];
  return 0;
}

int PosixProcessService::start_on_terminal(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment_changes,
                                           TerminalSize size, int& process_id, int& terminal) {
  std::string path;
  if (int error = resolve(program, path); error != 0) return error;
  ignore_broken_pipes();
  become_subreaper();
  Words argument_words(arguments.empty() ? std::vector<std::string>{program} : arguments);
  Words environment_words(environment_with(environment_changes));
  int run = ::getpid();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  struct winsize window {};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  int master = -1;
  // forkpty makes the child the leader of a new session and so of its own process group, which
  // signal() relies on; no setpgid is needed here. The one descriptor `master` serves for both
  // reading and writing.
  pid_t child = ::forkpty(&master, nullptr, nullptr, &window);
  if (child < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    keep(run, report[1],
         [&] { become(path.c_str(), argument_words.get(), environment_words.get(), report[1]); });
  }
  ::close(report[1]);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (int error = start_report(report[0], child); error != 0) {
    ::close(master);
    return error;
  }
  started_children().insert(child);
  started_any_child = true;
  process_id = child;
  terminal = master;
  return 0;
}

// Goes on until the whole of `data` is written. An error can come after a part has gone, and the
// amount is not told; write_some() is the call that tells it.
int PosixProcessService::write(int handle, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(handle, data, size);
    if (written < 0) {
      if (go_on_after(errno)) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Makes one successful write, perhaps of fewer bytes than asked. A full pipe or terminal gives
// EAGAIN, as the start calls made the handle non-blocking, and wait_writable() can wait for room.
int PosixProcessService::write_some(int handle, const char* data, std::size_t size,
                                    std::size_t& written) {
  written = 0;
  for (;;) {
    ssize_t count = ::write(handle, data, size);
    if (count >= 0) {
      written = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

bool PosixProcessService::wait_writable(int handle, int timeout_ms) {
  return wait_for(handle, POLLOUT, timeout_ms);
}

// A result of 0 with `got` at 0 is the end of the output, while EAGAIN means that nothing has come
// yet.
int PosixProcessService::read(int handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t count = ::read(handle, buffer, size);
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno == EINTR) continue;
    // EIO: every holder of the terminal's other side has closed it.
    return errno == EIO ? 0 : errno;
  }
}

bool PosixProcessService::wait_readable(int handle, int timeout_ms) {
  return wait_for(handle, POLLIN, timeout_ms);
}

int PosixProcessService::set_terminal_size(int terminal, TerminalSize size) {
  struct winsize window {};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  // The kernel tells the terminal's foreground programs of a changed size by SIGWINCH.
  return ::ioctl(terminal, TIOCSWINSZ, &window) == 0 ? 0 : errno;
}

int PosixProcessService::close(int handle) {
  return ::close(handle) == 0 ? 0 : errno;
}

// Has three results: an errno value with `end` untouched, 0 with `ended` false while the child
// still runs (only without `block`), or 0 with the way it ended. An exit with 3 sets exit_code to
// 3, an end by SIGTERM sets signal_number to 15. A blocking wait gives EINTR once the run has been
// asked to end.
int PosixProcessService::wait(int process_id, bool block, ProcessEnd& end) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(process_id, &status, block ? 0 : WNOHANG);
  } while (result < 0 && go_on_after(errno));
  if (result < 0) return errno;
  end = ProcessEnd{};
  if (result == 0) return 0;
  // Once reaped, the id can be given to an unrelated process, so it must not stay listed as a
  // child.
  started_children().erase(process_id);
  end.ended = true;
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal_number = WTERMSIG(status);
  return 0;
}

int PosixProcessService::signal(int process_id, int signal_number) {
  // The negative id addresses the whole process group: 4711 signals the group that process 4711
  // leads, the keeper included. The id must come from a start call, since 0 would mean the run's
  // own group and 1 every process it may signal.
  return ::kill(-process_id, signal_number) == 0 ? 0 : errno;
}

ProcessService& process_service() {
  return *current_service;
}

// Takes no ownership: the service given must live as long as it is installed. The previous one is
// returned so that the caller can put it back.
ProcessService* install_process_service(ProcessService* service) {
  ProcessService* previous = current_service;
  current_service = service != nullptr ? service : &real_service;
  return previous;
}

}  // namespace platform::processes
