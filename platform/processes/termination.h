#pragma once
// A request from outside to end the program: SIGTERM (a logout, `kill`, a service manager) or
// SIGHUP (its terminal gone). The handler only notes the signal; the machine sees the note the
// next time the program looks for input and ends the run there, as a finished script does, so
// that the ordinary ending (the children ended, the screenshot, files closed) still happens.
// Blocking waits on children give up when the note is there, so that a printer command that
// never ends cannot keep the program from seeing it.

namespace platform::processes {

// Installed once by the program's entry point; the handlers do not restart interrupted calls.
void catch_termination_signals();

// The signal that asked the program to end, or 0.
int termination_signal();

}  // namespace platform::processes
