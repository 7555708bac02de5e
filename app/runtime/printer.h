#pragma once
// The printer: one printout at a time, its bytes sent as they come, to wherever the user's
// printer is (a file or device, a program's standard input, or a PDF of the printed pages).

#include <string>
#include <string_view>

namespace runtime {

// The outcome of a printer service: ok, or the system's reason for the failure (such as "No
// space left on device" or "lp ended with exit status 1"). A printout the user cancelled fails
// as well, with `cancelled` set.
struct PrintOutcome {
  std::string failure;
  bool cancelled = false;
  bool ok() const { return failure.empty(); }
};

// Asked when the user presses Esc while a printout waits or works long: true cancels it.
using CancelQuestion = bool (*)();

// Whether a printout can be opened now: the file or device can be opened for writing, or the
// command's program is found and may be run.
bool printer_ready();

// Opens a printout; refused while one is open.
//
// While the printout's target takes no bytes, or its command has not ended, and while a long
// printout works, the run goes on answering: the busy pointer is shown, the picture presented
// and input taken (it waits for the program, apart from Esc, which asks `ask_cancel`). A
// target that takes nothing for the run's printer limit (30 seconds), or a command that has
// not ended that long after its input closed, fails the printout, the command ended.
PrintOutcome open_printout(CancelQuestion ask_cancel);

// Sends bytes to the open printout. Once a send has failed nothing more is sent, and every
// later send and the close give that first failure back.
PrintOutcome write_printout(std::string_view bytes);

// Ends the printout: the file closed, the command's input closed and the command waited for,
// or the PDF completed and put in place. When no printout is open, only a printer that
// printer_ready held open (a named pipe) is let go. A printout whose ending fails leaves no
// half-written PDF behind.
PrintOutcome close_printout();

}  // namespace runtime
