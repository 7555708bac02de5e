#include "platform/system/end_signals.h"

#include <signal.h>

#include <csignal>

namespace platform::system {
namespace {

volatile std::sig_atomic_t requested = 0;

void note_request(int signal_number) {
  requested = signal_number;
}

}  // namespace

void install_end_signals() {
  struct sigaction action {};
  action.sa_handler = note_request;
  sigemptyset(&action.sa_mask);
  // Not SA_RESTART: a wait for input returns at once and the request is seen.
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

int end_signal() {
  return requested;
}

void clear_end_signal() {
  requested = 0;
}

}  // namespace platform::system
