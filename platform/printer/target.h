#pragma once
// The printer target a run was given (--printer or KELMAR_PRINTER), and the sinks it opens.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/sink.h"
#include "platform/processes/processes.h"

namespace platform::printer {

enum class TargetKind {
  file,         // a file or device, appended to
  command,      // "|COMMAND ARGS": the stream on the program's standard input
  pdf_file,     // "pdf:FILE": the printed pages as a PDF, FILE replaced once it is complete
  pdf_command,  // "pdf|COMMAND ARGS": that PDF on the program's standard input
};

struct PrinterTarget {
  TargetKind kind = TargetKind::file;
  std::string path;                // file kinds: absolute, relative paths taken from the start
  std::vector<std::string> words;  // command kinds: the program and its arguments
};

// The default is kelmar.prn in the start directory (given without a trailing "/").
PrinterTarget parse_target(std::string_view setting, std::string_view start_directory);

// The words of a command, split on blanks; no shell sees them.
std::vector<std::string> command_words(std::string_view command);

// Whether the target can be opened for writing now.
bool target_ready(const PrinterTarget& target);

// Opens a sink on the target, a command as a child of `children`; nothing and the reason when
// that fails.
std::unique_ptr<PrinterSink> open_target(const PrinterTarget& target,
                                         processes::ProcessTable& children,
                                         runtime::PrintOutcome& outcome);

}  // namespace platform::printer
