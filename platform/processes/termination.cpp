/*
 * Notes the latest SIGTERM or SIGHUP in one variable for termination_signal to give back, so the
 * handler itself does nothing more.
 */
#include "platform/processes/termination.h"

#include <signal.h>

#include <initializer_list>

namespace platform::processes {
namespace {

// A type the handler can write in one piece.
volatile sig_atomic_t requested_signal = 0;

void note_termination(int signal_number) {
  requested_signal = signal_number;
}

}  // namespace

void catch_termination_signals() {
  struct sigaction action {};
  action.sa_handler = note_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal_number : {SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

int termination_signal() {
  return requested_signal;
}

}  // namespace platform::processes
