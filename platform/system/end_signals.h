#pragma once
// SIGTERM and SIGHUP (a session ending, a window closed at logout, a service manager stopping
// the program) are taken as a request to end: the handler only notes it, and the machine ends
// the run cleanly where it next looks for input.

namespace platform::system {

// Puts the handlers in place (again after a backend that installs its own).
void install_end_signals();

// The signal that asked the program to end, 0 while none has.
int end_signal();

// Forgets a request (tests that end one run and start the next).
void clear_end_signal();

}  // namespace platform::system
