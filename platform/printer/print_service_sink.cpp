/*
 * Gathers a printout into blocks and hands them to a print job, whose calls come back into
 * keep_waiting() while they last. That callback only notes why the wait has to stop; checked()
 * turns the note into an outcome or a rethrown exception once the service's call has returned. The
 * sink has to be opened before bytes are written, and the first failure stays in first_failure_,
 * so that later writes send nothing.
 */
#include "platform/printer/print_service_sink.h"

#include "platform/printer/patient_send.h"

namespace platform::printer {
namespace {

constexpr std::size_t send_block_bytes = std::size_t{64} * 1024;

}  // namespace

// Called from within the service's library: the run may end meanwhile (RunEnded), which is
// carried past the library's frames and thrown again once its call is back.
bool PrintServiceSink::keep_waiting() {
  try {
    stopped_ = wait_turn(patience_, since_);
  } catch (...) {
    run_ended_ = std::current_exception();
  }
  return stopped_ == 0 && run_ended_ == nullptr;
}

runtime::PrintOutcome PrintServiceSink::checked(runtime::PrintOutcome outcome,
                                                const char* waited_for) {
  // The notes left by keep_waiting() outrank `outcome`: a call that was given up reports a failure
  // of its own, which would hide the real reason.
  if (run_ended_ != nullptr) {
    job_.reset();
    std::rethrow_exception(run_ended_);
  }
  if (stopped_ == send_cancelled) {
    outcome = cancelled_outcome();
  } else if (stopped_ == send_timed_out) {
    outcome = {std::string("the print service has not ") + waited_for + " for " +
               limit_text(patience_.limit())};
  }
  if (!outcome.ok()) job_.reset();
  return outcome;
}

runtime::PrintOutcome PrintServiceSink::open(const std::string& queue, DocumentFormat format) {
  std::string unloaded;
  PrintService* service = load_print_service(unloaded);
  if (service == nullptr) return {"the print service cannot be used: " + unloaded};
  keep_broken_pipes_from_ending_the_run();
  // Restarted before each call into the service, so that time spent between writes does not count
  // against the limit.
  since_ = std::chrono::steady_clock::now();
  runtime::PrintOutcome outcome;
  job_ = service->start_job(
      queue, format, [this] { return keep_waiting(); }, outcome);
  first_failure_ = checked(outcome, "answered");
  return first_failure_;
}

void PrintServiceSink::send_unsent() {
  if (first_failure_.ok() && !unsent_.empty()) {
    since_ = std::chrono::steady_clock::now();
    first_failure_ = checked(job_->write(unsent_), "taken the printout");
  }
  unsent_.clear();
}

runtime::PrintOutcome PrintServiceSink::write(std::string_view bytes) {
  if (first_failure_.ok()) {
    unsent_ += bytes;
    // A block can be larger than the threshold: 65,000 bytes held and 1,000 more go out as one
    // block of 66,000.
    if (unsent_.size() >= send_block_bytes) send_unsent();
  }
  return first_failure_;
}

runtime::PrintOutcome PrintServiceSink::finish() {
  send_unsent();
  if (!first_failure_.ok()) return first_failure_;
  since_ = std::chrono::steady_clock::now();
  first_failure_ = checked(job_->finish(), "answered");
  job_.reset();
  return first_failure_;
}

}  // namespace platform::printer
