#pragma once
// The printer: one printout at a time, its bytes sent as they come, to wherever the user's
// printer is (a file or device, a program's standard input, or a PDF of the printed pages).

#include <string>
#include <string_view>

namespace runtime {

// The outcome of a printer service: ok, or the system's reason for the failure (such as "No
// space left on device" or "lp ended with exit status 1").
struct PrintOutcome {
  std::string failure;
  bool ok() const { return failure.empty(); }
};

// Whether a printout can be opened now: the file or device can be opened for writing, or the
// command's program is found and may be run.
bool printer_ready();

// Opens a printout; refused while one is open.
PrintOutcome open_printout();

// Sends bytes to the open printout. Once a send has failed nothing more is sent, and every
// later send and the close give that first failure back.
PrintOutcome write_printout(std::string_view bytes);

// Ends the printout: the file closed, the command's input closed and the command waited for,
// or the PDF completed and put in place. Nothing is done when no printout is open. A printout
// whose ending fails leaves no half-written PDF behind.
PrintOutcome close_printout();

}  // namespace runtime
