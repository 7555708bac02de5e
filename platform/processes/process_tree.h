#pragma once
// The processes below this one, as /proc shows them. The program is a subreaper, so that
// whatever its children start stays below it even when they end first: a job that a shell
// put in a session of its own, a daemon that forked away from its parent. Only processes below
// this one are ever signalled.

#include <functional>
#include <vector>

namespace platform::processes {

struct ProcessInfo {
  int process_id = 0;
  int parent = 0;
  int group = 0;
  int session = 0;
  bool zombie = false;
};

// Makes this process the one that orphans below it are given to (once; later calls do nothing).
void become_subreaper();

// Every process below this one (its children, theirs, and so on).
std::vector<ProcessInfo> processes_below_us();

// Whether `process` is `ancestor` or lies below it, by the parent links of `all`.
bool descends_from(const ProcessInfo& process, int ancestor, const std::vector<ProcessInfo>& all);

// Ends the processes below this one that `chosen` picks (looked for again while they end, so
// that what they start meanwhile goes too): SIGHUP and SIGTERM (and SIGCONT, for a stopped
// one), then SIGKILL for those still there after the grace period. Reaps those that are this
// process's children, except those `spared` (children of ours that their owner waits for).
void end_processes(
    const std::function<bool(const ProcessInfo&, const std::vector<ProcessInfo>&)>& chosen,
    const std::function<bool(int process_id)>& spared);

}  // namespace platform::processes
