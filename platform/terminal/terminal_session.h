#pragma once
// A child program run on a pseudo-terminal and shown on the machine's screen: its output drawn
// as it comes, the keys typed passed on to it, until it ends.

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/processes/process_service.h"

namespace platform::terminal {

struct SessionEnd {
  int error = 0;  // why the program could not start (errno value); 0 when it ran
  processes::ProcessEnd end;
};

// Runs the program with the given words (the first is its own name) in the current directory
// and the run's environment with TERM=xterm, LANG=C.UTF-8 and `environment_changes`
// ("NAME=value") put over it, on a terminal of 80 columns and
// as many rows as the screen mode has. Returns when the program has ended, at once, even when
// it leaves a child of its own behind (which is ended).
SessionEnd run_on_screen(Machine& machine, const std::string& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment_changes = {});

}  // namespace platform::terminal
