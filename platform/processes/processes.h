#pragma once
// The children of a run, on the process service. The Machine owns the table, so that however
// a run ends, every child still running is ended and reaped with it.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/processes/process_service.h"

namespace platform::processes {

struct Child {
  bool in_use = false;
  int process_id = -1;
  int input = -1;     // the pipe to its standard input, or -1
  int terminal = -1;  // the controlling side of its pseudo-terminal, or -1
  ProcessEnd end;
};

class ProcessTable {
 public:
  ProcessTable() = default;
  // Ends every child still running.
  ~ProcessTable();
  ProcessTable(const ProcessTable&) = delete;
  ProcessTable& operator=(const ProcessTable&) = delete;

  // Each start gives back a child number from 1, or 0 with the failure in `error`.
  int start_with_pipe(const std::string& program, const std::vector<std::string>& arguments,
                      int& error);
  int start_on_terminal(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment_changes, TerminalSize size,
                        int& error);

  // The standard input of a child started with a pipe: written (waiting for room as long as
  // it takes), then closed to end it.
  int write_input(int child, const char* data, std::size_t size);
  // What fits in its input now (EAGAIN when nothing does), and a short wait for room, for
  // those who may not wait long.
  int write_input_some(int child, const char* data, std::size_t size, std::size_t& written);
  void wait_for_input_room(int child, int timeout_ms);
  int close_input(int child);

  // The pseudo-terminal of a child started on one.
  int read_output(int child, char* buffer, std::size_t size, std::size_t& got);
  int write_keys(int child, const char* data, std::size_t size);
  bool wait_for_output(int child, int timeout_ms);
  int terminal_of(int child) const;
  // The system's process id of a child, or -1.
  int process_id_of(int child) const;

  // Whether the child has ended, without waiting.
  ProcessEnd look(int child);
  // Waits for the child's end, closes what is left of its pipe and terminal, and frees its
  // number.
  ProcessEnd wait(int child);
  // Ends the child and what it started (asked first, then forced), and frees its number.
  ProcessEnd end(int child);
  // Ends every child, and every process below this one that no other owner waits for.
  void end_all();
  bool any_running() const;

 private:
  Child* child_at(int number);
  int take_free_number();
  void release(Child& child);

  std::vector<Child> children_;
};

}  // namespace platform::processes
