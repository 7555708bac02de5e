/*
 * Sends bytes or waits for an event in short steps, checking the patience between them.
 * send_patiently() and wait_patiently() share wait_turn(), which reports a cancel or a passed
 * limit through the same int that carries errno values, with 0 for going on.
 */
#include "platform/printer/patient_send.h"

#include <signal.h>

#include <thread>

namespace platform::printer {
namespace {

using Clock = std::chrono::steady_clock;

// Short enough for the window to answer at once, long enough to cost nothing.
constexpr int wait_step_ms = 20;

void ignore_if_default(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  // A handler that is already set, or a signal already ignored, is left as it is.
  if (current.sa_handler == SIG_DFL) ::signal(signal_number, SIG_IGN);
}

}  // namespace

int wait_turn(Patience& patience, Clock::time_point& since) {
  switch (patience.check(Activity::waiting)) {
    case UserAnswer::cancel:
      return send_cancelled;
    case UserAnswer::go_on_after_asking:
      // The time the user took to answer is not held against the target.
      since = Clock::now();
      break;
    case UserAnswer::go_on:
      break;
  }
  return Clock::now() - since >= patience.limit() ? send_timed_out : 0;
}

int send_patiently(const Outlet& outlet, std::string_view bytes, Patience& patience) {
  Clock::time_point taken = Clock::now();
  while (!bytes.empty()) {
    std::size_t written = 0;
    int error = outlet.write_some(bytes.data(), bytes.size(), written);
    bytes.remove_prefix(written);
    if (error != 0 && error != EAGAIN) return error;
    if (written > 0) {
      // Any progress restarts the limit, so a slow target times out only when it takes nothing for
      // the whole of it.
      taken = Clock::now();
      continue;
    }
    if (int stop = wait_turn(patience, taken)) return stop;
    outlet.wait_for_room(wait_step_ms);
  }
  return 0;
}

int wait_patiently(const std::function<bool()>& ended, Patience& patience) {
  Clock::time_point since = Clock::now();
  while (!ended()) {
    if (int stop = wait_turn(patience, since)) return stop;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_step_ms));
  }
  return 0;
}

std::string limit_text(std::chrono::milliseconds limit) {
  // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 1 ms gives 1 rather than 0.
  long long seconds = (limit.count() + 999) / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

void keep_broken_pipes_from_ending_the_run() {
  ignore_if_default(SIGPIPE);
}

runtime::PrintOutcome cancelled_outcome() {
  return {"the printout was cancelled", true};
}

}  // namespace platform::printer
