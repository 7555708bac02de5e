#pragma once
// A printout on a program's standard input: the program started directly (never through a
// shell) as the printout opens, its input closed and its end waited for as it finishes.

#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/sink.h"
#include "platform/processes/processes.h"

namespace platform::printer {

class CommandSink : public PrinterSink {
 public:
  // The program is a child of the run's table, so that a run ending mid-printout ends it too.
  explicit CommandSink(processes::ProcessTable& children) : children_(children) {}
  // Ends the program when the printout was not finished.
  ~CommandSink() override;
  CommandSink(const CommandSink&) = delete;
  CommandSink& operator=(const CommandSink&) = delete;

  runtime::PrintOutcome open(const std::vector<std::string>& words);
  runtime::PrintOutcome write(std::string_view bytes) override;
  runtime::PrintOutcome finish() override;

 private:
  void send_unsent();

  processes::ProcessTable& children_;
  int child_ = 0;
  std::string name_;
  std::string unsent_;
  int write_error_ = 0;
};

}  // namespace platform::printer
