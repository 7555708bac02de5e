#pragma once
// Where the bytes of one printout go. A sink destroyed without finish() abandons its printout:
// it leaves no half-written PDF and no program waiting for input behind.

#include <chrono>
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

enum class Activity {
  waiting,  // on the target, which runs in real time: a pipe without room, a command not ended
  working,  // on the printout itself (drawing pages)
};

enum class UserAnswer {
  go_on,
  go_on_after_asking,  // the user was asked whether to cancel and said no
  cancel,
};

// How a printout keeps the run answering while it waits or works long.
class Patience {
 public:
  virtual ~Patience() = default;
  // Called between short waits and between pieces of work; cheap when called again soon.
  virtual UserAnswer check(Activity activity) = 0;
  // How long a target may take no bytes, or a command run on after its input closed, before
  // the printout fails.
  virtual std::chrono::milliseconds limit() const = 0;
};

// For sinks used without a run (benchmarks): never asks, waits as long as it takes.
class NoPatience final : public Patience {
 public:
  UserAnswer check(Activity) override { return UserAnswer::go_on; }
  std::chrono::milliseconds limit() const override { return std::chrono::hours(24 * 365); }
};

}  // namespace platform::printer
