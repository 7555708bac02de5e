// Other programs, for app/runtime/processes.h: run on a pseudo-terminal that the terminal
// service shows on the machine's screen.

#include "app/runtime/processes.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/current_machine.h"
#include "platform/files/file_service.h"
#include "platform/service_state.h"
#include "platform/terminal/terminal_session.h"

namespace runtime {
namespace {

ProgramEnd run_on_screen(const std::string& program,
                         const std::vector<std::string>& environment_changes = {}) {
  platform::terminal::SessionEnd session = platform::terminal::run_on_screen(
      platform::machine(), program, {program}, environment_changes);
  ProgramEnd end;
  end.started = session.error == 0;
  end.error_number = session.error;
  if (session.error != 0) end.reason = platform::files::error_text(session.error);
  end.exit_code = session.end.signal_number == 0 ? session.end.exit_code : -1;
  return end;
}

// A path that names a file where it stands, never one looked up on PATH.
std::string path_as_given(std::string_view path) {
  std::string text(path);
  if (text.find('/') == std::string::npos) text = "./" + text;
  return text;
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The message on the text screen names the EXIT command, which the shells know only in lower
// case. bash takes a function from its environment; a POSIX sh reads the file named by ENV when
// it is interactive, so a small one makes EXIT an alias and then reads the user's own. Either
// way the user's start-up files are read as always. The file lives only in memory, open in
// this process alone (close-on-exec) and named through its /proc entry, so that nothing of it
// is left behind however the run ends.
class ExitInCapitals {
 public:
  ExitInCapitals() {
    changes_.push_back("BASH_FUNC_EXIT%%=() { exit \"$@\"; }");
    descriptor_ = ::memfd_create("kelmar-shell-env", MFD_CLOEXEC);
    if (descriptor_ < 0) return;
    const std::string text =
        "alias EXIT=exit\n"
        "if [ -n \"${KELMAR_USER_ENV:-}\" ]; then . \"$KELMAR_USER_ENV\"; fi\n";
    if (::write(descriptor_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    changes_.push_back("ENV=/proc/" + std::to_string(::getpid()) + "/fd/" +
                       std::to_string(descriptor_));
    changes_.push_back("KELMAR_USER_ENV=" + environment_value("ENV"));
  }
  ~ExitInCapitals() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  ExitInCapitals(const ExitInCapitals&) = delete;
  ExitInCapitals& operator=(const ExitInCapitals&) = delete;

  const std::vector<std::string>& environment_changes() const { return changes_; }

 private:
  std::vector<std::string> changes_;
  int descriptor_ = -1;
};

}  // namespace

std::string reason_not_runnable(std::string_view path) {
  std::string file = path_as_given(path);
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return platform::files::error_text(errno);
  if (S_ISDIR(status.st_mode)) return platform::files::error_text(EISDIR);
  if (!S_ISREG(status.st_mode) || ::access(file.c_str(), X_OK) != 0) {
    return platform::files::error_text(EACCES);
  }
  return "";
}

ProgramEnd run_program(std::string_view path) {
  return run_on_screen(path_as_given(path));
}

ProgramEnd run_command_interpreter() {
  std::string interpreter = environment_value("COMSPEC");
  if (interpreter.empty()) interpreter = environment_value("SHELL");
  if (interpreter.empty()) interpreter = "/bin/sh";
  ExitInCapitals exit_in_capitals;
  return run_on_screen(interpreter, exit_in_capitals.environment_changes());
}

}  // namespace runtime
