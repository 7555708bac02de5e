#pragma once
// The keeper of a child program: a copy of the run that stands between the run and the program
// and lives exactly as long as the program and what it left behind. The keeper is the run's
// direct child, told by the system when the run dies however it dies (PR_SET_PDEATHSIG, a
// SIGKILL included), and a subreaper, so that whatever the program starts stays below it: a
// job that left its session and group with setsid, a daemon that forked away, one that ignores
// the hang-up. When the program ends, when the run asks it to end (SIGHUP, SIGTERM) or when the
// run is gone, the keeper ends everything below it, asked first and then forced, and then ends
// as the program ended: the run sees the program's exit status or signal as the keeper's.
//
// Processes of another user that the keeper may not signal (a set-user-ID program) are the
// only ones that can outlive it.

#include <functional>

namespace platform::processes {

// To be called in the child of a fork, before anything else: makes this process the keeper of
// the program that `start_program` starts in a child of its own (it never returns), and never
// returns itself. `run` is the process id of the run that forked it; the errno value of a
// failure to start goes into the descriptor `report`, as the program's own failure does.
[[noreturn]] void keep(int run, int report, const std::function<void()>& start_program);

// In a program's process before its exec: the signals that the run and the keeper ignore for
// themselves (broken pipes, a terminal's keys and job control) back to their defaults, and none
// blocked. What whoever started the run ignores (nohup) stays ignored, as for any program.
void default_signals();

}  // namespace platform::processes
