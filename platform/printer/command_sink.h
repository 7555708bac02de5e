#pragma once
// A printout on a program's standard input: the program started directly (never through a
// shell) as the printout opens, its input closed and its end waited for as it finishes. A
// program that takes no input, or does not end, for the patience's limit is ended and the
// printout fails with that reason.

#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/sink.h"
#include "platform/processes/processes.h"

namespace platform::printer {

class CommandSink : public PrinterSink {
 public:
  // The program is a child of the run's table, so that a run ending mid-printout ends it too.
  CommandSink(processes::ProcessTable& children, Patience& patience)
      : children_(children), patience_(patience) {}
  // Ends the program when the printout was not finished.
  ~CommandSink() override;
  CommandSink(const CommandSink&) = delete;
  CommandSink& operator=(const CommandSink&) = delete;

  runtime::PrintOutcome open(const std::vector<std::string>& words);
  runtime::PrintOutcome write(std::string_view bytes) override;
  runtime::PrintOutcome finish() override;

 private:
  void send_unsent();
  runtime::PrintOutcome write_outcome() const;
  void end_program();

  processes::ProcessTable& children_;
  Patience& patience_;
  int child_ = 0;
  std::string name_;
  std::string unsent_;
  int write_error_ = 0;
  std::string failure_;  // the printout was given up on: the program has been ended
  bool cancelled_ = false;
};

}  // namespace platform::printer
