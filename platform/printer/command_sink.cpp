/*
 * Feeds a printout to a child program and turns whatever goes wrong into one outcome. write() only
 * gathers bytes until a block is full; send_unsent() pushes them through send_patiently(), and
 * finish() sends the rest, closes the input and waits for the end. Two kinds of failure are kept
 * apart: failure_ means the program was given up on and ended, write_error_ means only that its
 * input failed while its exit is still to be collected. Either one stops further sending, and
 * write() then reports it again on each later call.
 */
#include "platform/printer/command_sink.h"

#include <cerrno>
#include <cstring>

#include "platform/printer/patient_send.h"

namespace platform::printer {
namespace {

constexpr std::size_t send_block_bytes = std::size_t{64} * 1024;

std::string system_reason(int error_number) {
  return std::strerror(error_number);
}

}  // namespace

CommandSink::~CommandSink() {
  end_program();
}

void CommandSink::end_program() {
  // 0 stands for no child, so a second call, such as the destructor's after finish(), does
  // nothing.
  if (child_ != 0) children_.end(child_);
  child_ = 0;
}

runtime::PrintOutcome CommandSink::open(const std::vector<std::string>& words) {
  if (words.empty()) return {"no program is named"};
  name_ = words.front();
  std::string program = processes::find_program(name_);
  if (program.empty()) return {name_ + ": " + system_reason(ENOENT)};
  keep_broken_pipes_from_ending_the_run();
  int error = 0;
  child_ = children_.start_with_pipe(program, words, error);
  if (child_ == 0) return {name_ + ": " + system_reason(error)};
  return {};
}

void CommandSink::send_unsent() {
  if (write_error_ == 0 && failure_.empty() && !unsent_.empty()) {
    Outlet input{[this](const char* data, std::size_t size, std::size_t& written) {
                   return children_.write_input_some(child_, data, size, written);
                 },
                 [this](int timeout_ms) { children_.wait_for_input_room(child_, timeout_ms); }};
    int error = send_patiently(input, unsent_, patience_);
    if (error == send_timed_out) {
      failure_ = name_ + " has not read the printout for " + limit_text(patience_.limit());
    } else if (error == send_cancelled) {
      cancelled_ = true;
      failure_ = cancelled_outcome().failure;
    } else {
      // The program is not ended here, so that finish() can prefer its exit status to a bare
      // EPIPE.
      write_error_ = error;
    }
    // A program that is given up on is not waited for.
    if (!failure_.empty()) end_program();
  }
  // Emptied after a failure too, since nothing is sent again once one is recorded.
  unsent_.clear();
}

runtime::PrintOutcome CommandSink::write_outcome() const {
  if (!failure_.empty()) return {failure_, cancelled_};
  if (write_error_ == EPIPE) return {name_ + " stopped reading the printout"};
  if (write_error_ != 0) return {name_ + ": " + system_reason(write_error_)};
  return {};
}

runtime::PrintOutcome CommandSink::write(std::string_view bytes) {
  if (write_error_ == 0 && failure_.empty()) {
    unsent_ += bytes;
    if (unsent_.size() >= send_block_bytes) send_unsent();
  }
  return write_outcome();
}

// The program's own verdict comes first: a program that failed has said why on its output.
runtime::PrintOutcome CommandSink::finish() {
  send_unsent();
  // child_ is also 0 after send_unsent() gave up; failure_ then holds the reason.
  if (child_ == 0) return write_outcome();
  // A program that reads to the end of its input can only end once this is closed, so it comes
  // before the wait.
  children_.close_input(child_);
  int waited = wait_patiently([this] { return children_.look(child_).ended; }, patience_);
  if (waited == send_timed_out) {
    failure_ = name_ + " did not end " + limit_text(patience_.limit()) + " after the printout";
  } else if (waited == send_cancelled) {
    cancelled_ = true;
    failure_ = cancelled_outcome().failure;
  }
  if (!failure_.empty()) {
    end_program();
    return write_outcome();
  }
  processes::ProcessEnd end = children_.wait(child_);
  child_ = 0;
  if (end.signal_number != 0) {
    return {name_ + " was ended by signal " + std::to_string(end.signal_number)};
  }
  if (end.exit_code != 0) {
    return {name_ + " ended with exit status " + std::to_string(end.exit_code)};
  }
  // Exit status 0 does not hide a write error: a program that stopped reading early still fails
  // the printout.
  return write_outcome();
}

}  // namespace platform::printer
