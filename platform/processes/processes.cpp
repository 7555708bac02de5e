#include "platform/processes/processes.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/processes/process_tree.h"

namespace platform::processes {
namespace {

// How long a child asked to end gets before it is forced. A program's keeper forces what lies
// below it after half a second of its own and then ends: it is given the time for that.
constexpr auto grace_period = std::chrono::seconds(3);
constexpr auto grace_step = std::chrono::milliseconds(5);

}  // namespace

ProcessTable::~ProcessTable() {
  end_all();
}

// Numbers start at 1 and slots at 0, so with two slots 1 and 2 are in range, while 0, the answer
// of a failed start, gives nullptr. The pointer holds only until take_free_number grows the
// vector.
Child* ProcessTable::child_at(int number) {
  if (number < 1 || number > static_cast<int>(children_.size())) return nullptr;
  Child& child = children_[number - 1];
  return child.in_use ? &child : nullptr;
}

// The lowest free slot goes first: with 1 and 3 in use the answer is 2, so a released number can
// come to mean another child. The slot is not marked here; the caller must fill it before asking
// again.
int ProcessTable::take_free_number() {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (!children_[i].in_use) return static_cast<int>(i) + 1;
  }
  children_.emplace_back();
  return static_cast<int>(children_.size());
}

int ProcessTable::start_with_pipe(const std::string& program,
                                  const std::vector<std::string>& arguments, int& error) {
  // Built outside the table, with a number taken only after the start succeeds, so that a failed
  // start uses up no slot.
  Child started;
  error = process_service().start_with_pipe(program, arguments, started.process_id, started.input);
  if (error != 0) return 0;
  started.in_use = true;
  int number = take_free_number();
  children_[number - 1] = started;
  return number;
}

int ProcessTable::start_on_terminal(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment_changes,
                                    TerminalSize size, int& error) {
  Child started;
  error = process_service().start_on_terminal(program, arguments, environment_changes, size,
                                              started.process_id, started.terminal);
  if (error != 0) return 0;
  started.in_use = true;
  int number = take_free_number();
  children_[number - 1] = started;
  return number;
}

int ProcessTable::write_input(int number, const char* data, std::size_t size) {
  Child* child = child_at(number);
  if (child == nullptr || child->input < 0) return EBADF;
  while (size > 0) {
    std::size_t written = 0;
    int error = process_service().write_some(child->input, data, size, written);
    // EAGAIN only means that nothing fitted, so the loop waits and offers the same bytes again.
    // When four of ten bytes fit, data moves on by four and six remain.
    if (error != 0 && error != EAGAIN) return error;
    if (written == 0) process_service().wait_writable(child->input, -1);
    data += written;
    size -= written;
  }
  return 0;
}

int ProcessTable::write_input_some(int number, const char* data, std::size_t size,
                                   std::size_t& written) {
  written = 0;
  Child* child = child_at(number);
  if (child == nullptr || child->input < 0) return EBADF;
  return process_service().write_some(child->input, data, size, written);
}

void ProcessTable::wait_for_input_room(int number, int timeout_ms) {
  Child* child = child_at(number);
  if (child == nullptr || child->input < 0) return;
  process_service().wait_writable(child->input, timeout_ms);
}

int ProcessTable::close_input(int number) {
  Child* child = child_at(number);
  if (child == nullptr || child->input < 0) return EBADF;
  int result = process_service().close(child->input);
  // Forgotten even when the close failed, so that release does not close a handle number that may
  // by then belong to something else.
  child->input = -1;
  return result;
}

int ProcessTable::read_output(int number, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  Child* child = child_at(number);
  if (child == nullptr || child->terminal < 0) return EBADF;
  return process_service().read(child->terminal, buffer, size, got);
}

int ProcessTable::write_keys(int number, const char* data, std::size_t size) {
  Child* child = child_at(number);
  if (child == nullptr || child->terminal < 0) return EBADF;
  return process_service().write(child->terminal, data, size);
}

bool ProcessTable::wait_for_output(int number, int timeout_ms) {
  Child* child = child_at(number);
  if (child == nullptr || child->terminal < 0) return false;
  return process_service().wait_readable(child->terminal, timeout_ms);
}

int ProcessTable::terminal_of(int number) const {
  if (number < 1 || number > static_cast<int>(children_.size())) return -1;
  const Child& child = children_[number - 1];
  // A child started with a pipe gives -1 too, as its terminal was never set.
  return child.in_use ? child.terminal : -1;
}

int ProcessTable::process_id_of(int number) const {
  if (number < 1 || number > static_cast<int>(children_.size())) return -1;
  const Child& child = children_[number - 1];
  return child.in_use ? child.process_id : -1;
}

ProcessEnd ProcessTable::look(int number) {
  Child* child = child_at(number);
  if (child == nullptr) return {};
  if (!child->end.ended) {
    ProcessEnd end;
    // ECHILD means there is no such child left to wait for, so it counts as ended; otherwise end
    // would go on signalling a number that means nothing.
    if (process_service().wait(child->process_id, false, end) == ECHILD) end.ended = true;
    child->end = end;
  }
  return child->end;
}

ProcessEnd ProcessTable::wait(int number) {
  Child* child = child_at(number);
  if (child == nullptr) return {};
  // A child that reads its input to the end would not finish while this side stays open, so the
  // pipe is closed before the blocking wait.
  if (child->input >= 0) close_input(number);
  if (!child->end.ended) {
    ProcessEnd end;
    if (process_service().wait(child->process_id, true, end) != 0) end.ended = true;
    child->end = end;
  }
  ProcessEnd end = child->end;
  release(*child);
  return end;
}

ProcessEnd ProcessTable::end(int number) {
  Child* child = child_at(number);
  if (child == nullptr) return {};
  if (child->input >= 0) close_input(number);
  if (child->terminal >= 0) {
    process_service().close(child->terminal);
    child->terminal = -1;
  }
  if (!look(number).ended) {
    // A hang-up ends an interactive shell, which takes no notice of SIGTERM.
    process_service().signal(child->process_id, SIGHUP);
    process_service().signal(child->process_id, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + grace_period;
    // Each look also reaps the child if it has ended, so a quick one is not held for the whole
    // grace period.
    while (!look(number).ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(grace_step);
    }
    if (!child->end.ended) {
      process_service().signal(child->process_id, SIGKILL);
      ProcessEnd forced;
      process_service().wait(child->process_id, true, forced);
      forced.ended = true;
      child->end = forced;
    }
  }
  // Copied first, because release resets the slot.
  ProcessEnd end = child->end;
  release(*child);
  return end;
}

// What the child left running goes with it: what lies below it, and whatever is still in its
// process group or, for a child on a terminal, its session (an interactive shell puts each job
// in a group of its own; a job's process may have been handed to us when its parent ended).
void ProcessTable::release(Child& child) {
  if (child.input >= 0) process_service().close(child.input);
  if (child.terminal >= 0) process_service().close(child.terminal);
  int root = child.process_id;
  // The slot is emptied before the slower work below, which needs nothing but root.
  child = Child{};
  if (root <= 0) return;
  end_processes(
      [root](const ProcessInfo& info, const std::vector<ProcessInfo>& below) {
        // If shell 100 has ended and its job 120 was handed to us, the job's group is 120 and its
        // parent is this process, but its session is still 100, so it is chosen.
        return info.group == root || info.session == root || descends_from(info, root, below);
      },
      [root](int process_id) { return process_id != root && started_and_not_reaped(process_id); });
  // Where /proc cannot be read, the group at least goes.
  process_service().signal(root, SIGKILL);
}

// Then whatever was handed to us from below: a process that left its session and group, or
// whose parent has ended.
void ProcessTable::end_all() {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].in_use) end(static_cast<int>(i) + 1);
  }
  // A run that never started a program has nothing below it to look for.
  if (!started_any()) return;
  end_processes(
      [](const ProcessInfo& info, const std::vector<ProcessInfo>& below) {
        // The table's own children are gone by now, so a started child not yet reaped belongs to
        // another owner. It and everything below it are left alone.
        for (const ProcessInfo& other : below) {
          if (started_and_not_reaped(other.process_id) &&
              descends_from(info, other.process_id, below)) {
            return false;
          }
        }
        return true;
      },
      started_and_not_reaped);
}

// A child that has ended still counts until wait or end frees its slot.
bool ProcessTable::any_running() const {
  for (const Child& child : children_) {
    if (child.in_use) return true;
  }
  return false;
}

}  // namespace platform::processes
