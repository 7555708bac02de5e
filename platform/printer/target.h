#pragma once
// The printer target a run was given (--printer, KELMAR_PRINTER, the settings file or the
// default print queue), and the sinks it opens.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/sink.h"
#include "platform/processes/processes.h"

namespace platform::printer {

enum class TargetKind {
  file,             // a file or device, appended to
  command,          // "|COMMAND ARGS": the stream on the program's standard input
  pdf_file,         // "pdf:FILE": the printed pages as a PDF, FILE replaced once it is complete
  pdf_command,      // "pdf|COMMAND ARGS": that PDF on the program's standard input
  print_queue,      // "cups:QUEUE": that PDF as a job of the system's print service
  raw_print_queue,  // "cups-raw:QUEUE": the stream as it is, as a job on a raw queue
};

struct PrinterTarget {
  TargetKind kind = TargetKind::file;
  std::string path;                // file kinds: absolute, relative paths taken from the start
  std::vector<std::string> words;  // command kinds: the program and its arguments
  std::string queue;               // print queue kinds: "" for the default queue
};

// The default is kelmar.prn in the start directory (given without a trailing "/").
PrinterTarget parse_target(std::string_view setting, std::string_view start_directory);

// The words of a command, split on blanks; no shell sees them.
std::vector<std::string> command_words(std::string_view command);

// Whether the target can be opened for writing now. A named pipe or a device is opened to
// find out (a named pipe is ready while a reader has it open), and is given back open in
// `held` for the printout that follows: a reader would take an open and a close for a whole
// printout with nothing in it.
bool target_ready(const PrinterTarget& target, Patience& patience,
                  std::unique_ptr<PrinterSink>& held);

// Opens a sink on the target, a command as a child of `children`, a named pipe or a device
// from `held` when that holds it open; nothing and the reason when that fails. Every sink
// waits and works with the patience given.
std::unique_ptr<PrinterSink> open_target(const PrinterTarget& target,
                                         processes::ProcessTable& children, Patience& patience,
                                         std::unique_ptr<PrinterSink> held,
                                         runtime::PrintOutcome& outcome);

}  // namespace platform::printer
