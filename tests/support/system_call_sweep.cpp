/*
 * Prepares strace command lines, runs them and reads their traces. A sweep first runs the words
 * from traced, lets sweep_points list the calls in that trace, and then runs the words from
 * killed_at once for each point. A point is only a call's name and its count, so it hits the same
 * place only if the later run makes the same calls in the same order up to there.
 */
#include "tests/support/system_call_sweep.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace testing_support {

namespace fs = std::filesystem;

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    fs::path candidate = fs::path(directory) / "strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

std::string why_strace_cannot_trace(const std::string& strace, const fs::path& directory) {
  // Tries strace on a trivial program; any status but 0 counts as a failure, be it a timeout or
  // strace failing to start.
  if (run_quietly({strace, "-f", "-qq", "-o", "/dev/null", "/bin/true"}, directory) == 0) {
    return "";
  }
  return "strace cannot trace here (ptrace not permitted)";
}

// The result is the raw wait status, not the exit code: on Linux exit code 1 comes back as 256 and
// death by SIGKILL as 9. The child exits with 126 when it cannot enter the directory and with 127
// when the program cannot be started. PATH is not searched, so the first word must be a path.
int run_quietly(const std::vector<std::string>& words, const fs::path& directory,
                const Environment& environment) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // In a sanitizer build: the leak checker cannot run under a tracer.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    // Read after the caller's variables are set, so that their options are kept: "a=1" becomes
    // "a=1:detect_leaks=0".
    std::string options = sanitizer_options != nullptr ? sanitizer_options : "";
    ::setenv("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "detect_leaks=0").c_str(),
             1);
    // The redirection outlasts the execv, so it silences the program too.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> arguments;
    for (const std::string& word : words) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
  }
  // Far beyond a run's few seconds, even under the sanitizers on a busy machine.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  // waitpid gives 0 while the child still runs; any other result ends the polling.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return status;
}

std::vector<SweepPoint> sweep_points(const fs::path& trace, std::string_view from) {
  std::ifstream in(trace);
  std::vector<SweepPoint> points;
  // Counting starts at the top of the trace, not at `from`: after three openat calls before the
  // sweep, the next one is number 4, as strace counts it for `when`.
  std::map<std::string, int> seen;
  std::string main_thread;
  bool in_sweep = false;
  for (std::string line; std::getline(in, line);) {
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string thread = line.substr(0, space);
    // The first line of the trace comes from the program's first thread, and its id marks that
    // thread's lines from here on.
    if (main_thread.empty()) main_thread = thread;
    std::size_t start = line.find_first_not_of(' ', space);
    std::size_t paren = line.find('(', start);
    if (thread != main_thread || start == std::string::npos || paren == std::string::npos) {
      continue;
    }
    std::string name = line.substr(start, paren - start);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        })) {
      continue;  // "<... resumed>", "--- SIG", "+++ exited"
    }
    // A call split by another thread counts once, at its "unfinished" line, because its "resumed"
    // line fails the name test above.
    int nth = ++seen[name];
    if (line.find(from) != std::string::npos) in_sweep = true;
    if (in_sweep) points.push_back({name, nth, line});
  }
  return points;
}

namespace {

void add_faults(std::vector<std::string>& words, const std::vector<InjectedFault>& faults) {
  for (const InjectedFault& fault : faults) {
    words.push_back("-e");
    // Without a `when` part the fault hits every such call: link and EPERM give
    // "inject=link:error=EPERM".
    words.push_back("inject=" + fault.call + ":error=" + fault.error);
  }
}

}  // namespace

std::vector<std::string> traced(const std::string& strace, const fs::path& trace,
                                const std::vector<std::string>& program,
                                const std::vector<InjectedFault>& faults) {
  // With -f and -o each line starts with a thread id, which sweep_points relies on.
  std::vector<std::string> words = {strace, "-f", "-qq", "-o", trace.string()};
  add_faults(words, faults);
  // The program goes last, as strace takes the first word that is not an option as the command.
  words.insert(words.end(), program.begin(), program.end());
  return words;
}

std::vector<std::string> killed_at(const std::string& strace, const SweepPoint& point,
                                   const std::vector<std::string>& program,
                                   const std::vector<InjectedFault>& faults,
                                   const std::vector<std::string>& also_traced,
                                   const fs::path& trace) {
  // Only the calls that matter are traced, which keeps the run near its normal speed.
  std::string calls = point.name;
  for (const InjectedFault& fault : faults) calls += "," + fault.call;
  for (const std::string& call : also_traced) calls += "," + call;
  std::vector<std::string> words = {strace,         "-f", "-qq",           "-o",
                                    trace.string(), "-e", "trace=" + calls};
  add_faults(words, faults);
  words.push_back("-e");
  // For the second rename this gives "inject=rename:signal=SIGKILL:when=2"; a run with fewer
  // renames is not killed.
  words.push_back("inject=" + point.name + ":signal=SIGKILL:when=" + std::to_string(point.nth));
  words.insert(words.end(), program.begin(), program.end());
  return words;
}

}  // namespace testing_support
