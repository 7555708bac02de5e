#pragma once
// The start of a run: the machine made from the options, the program run on it, the run's end.

#include <functional>
#include <vector>

#include "platform/options.h"

namespace platform {

// Runs the program on a machine made from the options: a window, or headless. Catches the end
// of a headless run, writes the screenshot, and returns the exit status.
int run_program(const Options& options, const std::function<int()>& program);

// The entry point of the executable: parses the command line and runs. The help lists the
// subcommands, which main hands on before a run.
int run_main(int argc, char** argv, const std::function<int()>& program,
             const std::vector<command_line::SubcommandSummary>& subcommands = {});

}  // namespace platform
