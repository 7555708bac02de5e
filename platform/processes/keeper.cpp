#include "platform/processes/keeper.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/processes/process_tree.h"

namespace platform::processes {
namespace {

// The signals the keeper waits for, taken with sigwaitinfo: a child's end, and the request to
// end that the run sends, the system sends when the run dies, or a terminal's hang-up brings.
sigset_t awaited_signals() {
  sigset_t awaited;
  sigemptyset(&awaited);
  for (int signal_number : {SIGCHLD, SIGHUP, SIGTERM}) sigaddset(&awaited, signal_number);
  return awaited;
}

// The signals that the run or the keeper ignore for themselves: broken pipes, and a
// terminal's keys and job control.
constexpr int ignored_for_ourselves[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

// A terminal's keys and job control are the program's: the keeper neither ends nor stops by
// them when it shares the program's process group.
void ignore_terminal_signals() {
  for (int signal_number : ignored_for_ourselves) ::signal(signal_number, SIG_IGN);
}

// The keeper holds nothing of the run's: no file, no pipe end that would keep a reader or a
// terminal from seeing the program's end.
void close_every_descriptor() {
  if (::close_range(0, ~0U, 0) == 0) return;
  rlimit open_files{};
  ::getrlimit(RLIMIT_NOFILE, &open_files);
  rlim_t most = open_files.rlim_cur == RLIM_INFINITY ? 65536 : open_files.rlim_cur;
  for (rlim_t descriptor = 0; descriptor < most; ++descriptor) {
    ::close(static_cast<int>(descriptor));
  }
}

// Reaps every child that has ended; true once `program` is among them, with its status.
bool reap(pid_t program, int& status) {
  bool ended = false;
  for (;;) {
    int each = 0;
    pid_t reaped = ::waitpid(-1, &each, WNOHANG);
    if (reaped <= 0) return ended;
    if (reaped == program) {
      status = each;
      ended = true;
    }
  }
}

// The program's status once it has ended; nothing when the keeper is asked to end first.
std::optional<int> wait_for(pid_t program) {
  sigset_t awaited = awaited_signals();
  int status = 0;
  for (;;) {
    int signal_number = ::sigwaitinfo(&awaited, nullptr);
    if (signal_number == SIGCHLD && reap(program, status)) return status;
    if (signal_number == SIGHUP || signal_number == SIGTERM) return std::nullopt;
  }
}

// Ends as the program ended: with its exit status, or by its signal (without a core dump of
// the keeper's own).
[[noreturn]] void end_as(int status) {
  if (WIFSIGNALED(status)) {
    int signal_number = WTERMSIG(status);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

void default_signals() {
  for (int signal_number : ignored_for_ourselves) ::signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void keep(int run, int report, const std::function<void()>& start_program) {
  // Blocked before anything else, so that a request to end is never lost to the run's handlers.
  sigset_t awaited = awaited_signals();
  ::sigprocmask(SIG_BLOCK, &awaited, nullptr);
  // Ignored, the ends of children would be reaped by the system, out of the keeper's hands.
  ::signal(SIGCHLD, SIG_DFL);
  ignore_terminal_signals();
  ::prctl(PR_SET_NAME, "kelmar-keeper", 0, 0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGHUP, 0, 0, 0);
  // A run that died before the line above sends nothing: nothing is started for it.
  if (::getppid() != run) ::_exit(127);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  pid_t program = ::fork();
  if (program < 0) {
    int error = errno;
    [[maybe_unused]] ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
  }
  if (program == 0) start_program();
  close_every_descriptor();
  std::optional<int> status = wait_for(program);
  end_processes([](const ProcessInfo&, const std::vector<ProcessInfo>&) { return true; },
                [program](int process_id) { return process_id == program; });
  if (!status) {
    int ended = 0;
    // One that outlasts even SIGKILL (an uninterruptible wait) is left to the run, and told
    // as killed.
    constexpr int killed = SIGKILL;  // the wait status of an end by SIGKILL
    status = ::waitpid(program, &ended, WNOHANG) == program ? ended : killed;
  }
  end_as(*status);
}

}  // namespace platform::processes
