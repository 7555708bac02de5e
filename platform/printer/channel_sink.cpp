/*
 * Passes a printout's bytes to a channel table of its own and keeps the first failure, after which
 * further writes are skipped.
 */
#include "platform/printer/channel_sink.h"

#include "platform/printer/patient_send.h"

namespace platform::printer {
namespace {

constexpr int printout_channel = 1;

runtime::PrintOutcome outcome_of(const runtime::FileStatus& status) {
  if (status.ok()) return {};
  return {status.error_text};
}

}  // namespace

runtime::PrintOutcome ChannelSink::open(std::string_view path, runtime::FileMode mode) {
  keep_broken_pipes_from_ending_the_run();
  first_failure_ = outcome_of(channels_.open(printout_channel, path, mode));
  return first_failure_;
}

runtime::PrintOutcome ChannelSink::write(std::string_view bytes) {
  if (first_failure_.ok()) {
    first_failure_ = outcome_of(channels_.write_text(printout_channel, bytes));
  }
  return first_failure_;
}

runtime::PrintOutcome ChannelSink::finish() {
  // The channel is closed even after a failure, but an error from closing counts only when nothing
  // failed earlier.
  runtime::PrintOutcome closed = outcome_of(channels_.close(printout_channel));
  if (first_failure_.ok()) first_failure_ = closed;
  return first_failure_;
}

}  // namespace platform::printer
