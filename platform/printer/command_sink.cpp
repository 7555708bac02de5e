#include "platform/printer/command_sink.h"

#include <cerrno>
#include <cstring>

namespace platform::printer {
namespace {

constexpr std::size_t send_block_bytes = 64 * 1024;

std::string system_reason(int error_number) {
  return std::strerror(error_number);
}

}  // namespace

CommandSink::~CommandSink() {
  if (child_ != 0) children_.end(child_);
}

runtime::PrintOutcome CommandSink::open(const std::vector<std::string>& words) {
  if (words.empty()) return {"no program is named"};
  name_ = words.front();
  std::string program = processes::find_program(name_);
  if (program.empty()) return {name_ + ": " + system_reason(ENOENT)};
  int error = 0;
  child_ = children_.start_with_pipe(program, words, error);
  if (child_ == 0) return {name_ + ": " + system_reason(error)};
  return {};
}

void CommandSink::send_unsent() {
  if (write_error_ == 0 && !unsent_.empty()) {
    write_error_ = children_.write_input(child_, unsent_.data(), unsent_.size());
  }
  unsent_.clear();
}

runtime::PrintOutcome CommandSink::write(std::string_view bytes) {
  if (write_error_ == 0) {
    unsent_ += bytes;
    if (unsent_.size() >= send_block_bytes) send_unsent();
  }
  if (write_error_ == EPIPE) return {name_ + " stopped reading the printout"};
  if (write_error_ != 0) return {name_ + ": " + system_reason(write_error_)};
  return {};
}

// The program's own verdict comes first: a program that failed has said why on its output.
runtime::PrintOutcome CommandSink::finish() {
  send_unsent();
  processes::ProcessEnd end = children_.wait(child_);
  child_ = 0;
  if (end.signal_number != 0) {
    return {name_ + " was ended by signal " + std::to_string(end.signal_number)};
  }
  if (end.exit_code != 0) {
    return {name_ + " ended with exit status " + std::to_string(end.exit_code)};
  }
  if (write_error_ == EPIPE) return {name_ + " stopped reading the printout"};
  if (write_error_ != 0) return {name_ + ": " + system_reason(write_error_)};
  return {};
}

}  // namespace platform::printer
