#pragma once
// Other programs: a program file run on the screen, and the command interpreter. Both run on
// a terminal shown on Kelmar's own screen (over the graphics picture, or as the text screen),
// take the keys typed while they run, and are waited for.

#include <string>
#include <string_view>

namespace runtime {

struct ProgramEnd {
  bool started = false;
  int error_number = 0;  // why it could not start
  std::string reason;    // the system's text for that
  int exit_code = -1;    // -1 when a signal ended it
};

// Whether a program file could be started: "" when it can, else the system's reason.
std::string reason_not_runnable(std::string_view path);

// Runs a program file with an empty command line, in the current directory and the
// program's environment; never through a shell and never looked up elsewhere. Returns once it
// has ended.
ProgramEnd run_program(std::string_view path);

// Runs the command interpreter interactively: COMSPEC when set, else SHELL, else /bin/sh; its
// EXIT command, as well as exit and Ctrl+D, leaves it, and the user's start-up files are read
// as always. Returns once it has ended.
ProgramEnd run_command_interpreter();

}  // namespace runtime
