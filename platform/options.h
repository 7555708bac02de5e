#pragma once
// The command line of the program: the options of a run, the folder to start in, --help and
// --version.

#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

enum class CommandLineAction {
  run,          // start the program with the options
  show_text,    // --help or --version: print `text` on standard output, exit 0
  usage_error,  // print `text` (one line, with a pointer to --help) on standard error, exit 2
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::run;
  Options options;
  std::string start_directory;  // DIR; empty for the current directory
  bool collection = false;      // --collection: the user's collection folder
  std::string text;
};

// Reads the arguments after the program's name. The environment plays no part here.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

}  // namespace platform
