// The printer of app/runtime/printer.h: the target of the run (--printer, KELMAR_PRINTER, the
// settings file; else the system's default print queue as a PDF, else kelmar.prn in the start
// directory), one printout at a time, owned by the machine of the run.

#include "app/runtime/printer.h"

#include "platform/machine.h"
#include "platform/printer/target.h"

namespace runtime {
namespace {

// The default queue is asked about once a run, when the first printout needs it.
constexpr const char* default_queue_target = "pdf|lp";

platform::printer::PrinterTarget run_target() {
  platform::Machine& m = platform::machine();
  if (m.options.printer_target.empty() && m.options.has_default_print_queue) {
    bool has_queue = m.options.has_default_print_queue();
    m.options.has_default_print_queue = nullptr;
    if (has_queue) m.options.printer_target = default_queue_target;
  }
  return platform::printer::parse_target(m.options.printer_target, m.start_directory());
}

}  // namespace

bool printer_ready() {
  return platform::printer::target_ready(run_target());
}

PrintOutcome open_printout() {
  platform::Machine& m = platform::machine();
  if (m.printout != nullptr) return {"a printout is already open"};
  PrintOutcome outcome;
  m.printout = platform::printer::open_target(run_target(), m.processes, outcome);
  return outcome;
}

PrintOutcome write_printout(std::string_view bytes) {
  platform::Machine& m = platform::machine();
  if (m.printout == nullptr) return {"no printout is open"};
  return m.printout->write(bytes);
}

PrintOutcome close_printout() {
  platform::Machine& m = platform::machine();
  if (m.printout == nullptr) return {};
  PrintOutcome outcome = m.printout->finish();
  m.printout.reset();
  return outcome;
}

}  // namespace runtime
