#pragma once
// Child programs as the platform starts them: a few POSIX calls behind an interface, so that
// tests can put a service in front of the real one that fails chosen calls.
//
// Programs are always started directly, never through a shell: the name is looked up on PATH
// when it has no "/", and its words are given one by one, so nothing in them is ever read as
// shell syntax. Every child leads a process group of its own, which ending it takes down with
// whatever it started. The child is the program's keeper (keeper.h): the program runs below
// it, and the keeper's end is the program's, once nothing it left behind runs any more.
//
// Every call returns 0 or the errno value of the failure.

#include <cstddef>
#include <string>
#include <vector>

namespace platform::processes {

// How a child ended.
struct ProcessEnd {
  bool ended = false;     // false while it still runs
  int exit_code = -1;     // when it exited by itself
  int signal_number = 0;  // when a signal ended it
};

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

class ProcessService {
 public:
  virtual ~ProcessService() = default;

  // Starts `program` with the words `arguments` (the first is the name the program sees as its
  // own) and the run's environment. Its standard input reads from a pipe whose writing end
  // comes back in `input`, which never blocks; its output and errors go where the run's own
  // go. ENOENT: no such program; EACCES: not executable.
  virtual int start_with_pipe(const std::string& program, const std::vector<std::string>& arguments,
                              int& process_id, int& input) = 0;

  // Starts `program` on a new pseudo-terminal of the given size, with the run's environment
  // and `environment_changes` ("NAME=value") put over it. `terminal` is the controlling side,
  // which never blocks.
  virtual int start_on_terminal(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment_changes,
                                TerminalSize size, int& process_id, int& terminal) = 0;

  // Writes all the bytes or fails (EPIPE or EIO when the child is gone). A pipe or terminal
  // that has no room fails at once with EAGAIN, so that a program that reads no keys never
  // holds up the one that types them.
  virtual int write(int handle, const char* data, std::size_t size) = 0;
  // Writes what fits now without waiting: `written` bytes, and EAGAIN when none fit.
  virtual int write_some(int handle, const char* data, std::size_t size, std::size_t& written) = 0;
  // Waits at most `timeout_ms` for room to write or the reader to go; says whether it came.
  virtual bool wait_writable(int handle, int timeout_ms) = 0;
  // Reads what is there without waiting: EAGAIN when nothing is yet; 0 with `got` 0 when the
  // other side has closed.
  virtual int read(int handle, char* buffer, std::size_t size, std::size_t& got) = 0;
  // Waits at most `timeout_ms` (-1: without end) for something to read or the other side to
  // close; says whether that came.
  virtual bool wait_readable(int handle, int timeout_ms) = 0;
  virtual int set_terminal_size(int terminal, TerminalSize size) = 0;
  virtual int close(int handle) = 0;

  // Whether the child has ended, and how; when `block`, waits for it (EINTR: the program has
  // been asked to end meanwhile). A child is reaped once:
  // after it has been reported ended its number means nothing any more.
  virtual int wait(int process_id, bool block, ProcessEnd& end) = 0;
  // Sends a signal to the child's process group (the child alone when it has none left).
  virtual int signal(int process_id, int signal_number) = 0;
};

// The service on the real system.
class PosixProcessService : public ProcessService {
 public:
  int start_with_pipe(const std::string& program, const std::vector<std::string>& arguments,
                      int& process_id, int& input) override;
  int start_on_terminal(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment_changes, TerminalSize size,
                        int& process_id, int& terminal) override;
  int write(int handle, const char* data, std::size_t size) override;
  int write_some(int handle, const char* data, std::size_t size, std::size_t& written) override;
  bool wait_writable(int handle, int timeout_ms) override;
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override;
  bool wait_readable(int handle, int timeout_ms) override;
  int set_terminal_size(int terminal, TerminalSize size) override;
  int close(int handle) override;
  int wait(int process_id, bool block, ProcessEnd& end) override;
  int signal(int process_id, int signal_number) override;
};

// The service in use: the real one unless a test installed another.
ProcessService& process_service();

// Puts a service in place (nullptr: the real one again) and gives back the one it replaces.
// The caller keeps ownership.
ProcessService* install_process_service(ProcessService* service);

// Whether the real service has started any child in this process.
bool started_any();

// Whether the real service started this process and has not yet reaped it.
bool started_and_not_reaped(int process_id);

// The program file that a name stands for: the name itself when it holds a "/", else the
// first executable file of that name in the directories of PATH; "" when there is none.
std::string find_program(const std::string& name);

// This process's environment with the entries of `changes` ("NAME=VALUE") in place of those
// of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

}  // namespace platform::processes
