#pragma once
// A printout as a job of the system's print service: the job made as the printout opens, its
// document sent as it comes, the job queued whole as it finishes. While the service does not
// answer the run goes on answering; a service that takes nothing for the patience's limit, or
// a printout cancelled or given up, cancels the job, so that nothing of it prints.

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer/print_service.h"
#include "platform/printer/sink.h"

namespace platform::printer {

class PrintServiceSink final : public PrinterSink {
 public:
  explicit PrintServiceSink(Patience& patience) : patience_(patience) {}

  // `queue` "" for the default queue.
  runtime::PrintOutcome open(const std::string& queue, DocumentFormat format);
  runtime::PrintOutcome write(std::string_view bytes) override;
  runtime::PrintOutcome finish() override;

 private:
  bool keep_waiting();
  // The job's own outcome, or why the run gave the call up; a failed job is let go.
  runtime::PrintOutcome checked(runtime::PrintOutcome outcome, const char* waited_for);
  void send_unsent();

  Patience& patience_;
  std::unique_ptr<PrintJob> job_;
  std::string unsent_;
  runtime::PrintOutcome first_failure_;
  std::chrono::steady_clock::time_point since_{};
  int stopped_ = 0;  // why the run gave up waiting: send_timed_out or send_cancelled
  std::exception_ptr run_ended_;
};

}  // namespace platform::printer
