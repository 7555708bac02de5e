#pragma once
// The command line of the program: the options of a run, the folder to start in, --help and
// --version.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/help.h"
#include "platform/graphics/framebuffer.h"
#include "platform/window_setup.h"

namespace platform {

class Machine;

// How a headless run ends once its script is done: as the user's Quit does, or (tests) as a
// crash would, leaving what is unsaved in its journal.
enum class ScriptEnd { as_quit, as_crash };

// The command line. Every option works with a window as well as headless.
struct Options {
  bool headless = false;
  std::string script_path;                   // --script
  std::string script_text;                   // a script given directly (tests)
  std::string screenshot_path;               // --screenshot: written when the program ends
  std::string sound_log_path;                // --sound-log
  std::string printer_target;                // --printer, KELMAR_PRINTER or the settings file
  std::optional<std::int64_t> memory_bytes;  // --memory
  int adapter_class = 3;                     // --adapter CLASS (tests: see the refusal)
  bool mouse = true;                         // --no-mouse (tests: see the mouse question)
  // kelmar FILE: the index loaded at start-up in place of kelmar.idx, as an absolute path;
  // empty when none was given.
  std::string index_file;
  WindowSetup window;  // --scale, --fullscreen, and where the window is remembered
  // How long a printer target may take no bytes, or a printer command run on after its
  // printout, before the printout fails (tests: a short one).
  std::chrono::milliseconds printer_limit{30'000};
  // How long a headless run whose script is done goes on at most while a child keeps it busy
  // with output (tests: a short one).
  std::chrono::milliseconds longest_wait_after_script{5'000};

  // What the program brings with it, where it was installed or built; empty when nothing
  // (tests give their own).
  std::string brought_help_file;
  std::string brought_tools_directory;  // ends in "/"
  // Asked only when no printer target is set anywhere: whether the system has a default print
  // queue, which then takes the printouts as PDF. None: no queue.
  std::function<bool()> has_default_print_queue;

  // Tests take the shots of a script here instead of as PNG files, and see the machine as the
  // run left it.
  std::function<void(const std::string& file, const Framebuffer& screen)> on_shot;
  std::function<void(const class Machine& machine)> on_run_end;
  ScriptEnd script_end = ScriptEnd::as_quit;
};

enum class CommandLineAction {
  run,          // start the program with the options
  show_text,    // --help or --version: print `text` on standard output, exit 0
  usage_error,  // print `text` (the mistake, then where the help is) on standard error, exit 2
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::run;
  Options options;
  std::string start_path;             // DIR or FILE as given; empty for the current directory
  bool collection = false;            // --collection: the user's collection folder
  std::optional<PictureScale> scale;  // --scale; without it the settings file's counts
  std::string text;
};

// Reads the arguments after the program's name; the help lists `subcommands` as well. The
// environment plays no part, but for whether a word close to a subcommand's name is a file.
CommandLine parse_command_line(
    const std::vector<std::string>& arguments,
    const std::vector<command_line::SubcommandSummary>& subcommands = {});

// A printer target as the user gave it (--printer, KELMAR_PRINTER, the settings file), without
// the blanks around it; "" when nothing else is there, which no target may be.
std::string printer_target_of(std::string_view given);

// When the command line set no printer target, the one of KELMAR_PRINTER (`value`, nullptr when
// unset); a blank one is a usage error, as a blank --printer is.
void take_printer_variable(CommandLine& line, const char* value);

// The one line of a usage error, with its pointer to --help, for a mistake found after the
// arguments were read (a folder given with --collection).
std::string usage_error_text(const std::string& message);

}  // namespace platform
