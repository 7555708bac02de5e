#pragma once
// Where the bytes of one printout go. A sink destroyed without finish() abandons its printout:
// it leaves no half-written PDF and no program waiting for input behind.

#include <string_view>

#include "app/runtime/printer.h"

namespace platform::printer {

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Takes the next bytes; the first failure is given back again by every later call.
  virtual runtime::PrintOutcome write(std::string_view bytes) = 0;
  // Completes the printout.
  virtual runtime::PrintOutcome finish() = 0;
};

}  // namespace platform::printer
