#pragma once
// The shared variables: set up at start-up, read everywhere.

#include <array>
#include <string>

#include "app/runtime.h"

namespace app {

struct Settings {
  std::string program_title = "Kelmar v3.3";
  bool quit = false;
  // Quit could not keep a rescue copy of the unsaved records: their journal outlives the run.
  bool journal_kept = false;

  // Both end in "/"; the tools directory comes from kelmar.cfg, else it is the start directory.
  std::string start_directory;
  std::string tools_directory;
  // With a kelmar.cfg the utilities are looked for in its tools directory only; without one,
  // in the start directory and then where they came with the program.
  bool tools_directory_configured = false;

  std::string config_file_name = "kelmar.cfg";
  std::string index_file_name = "kelmar.idx";
  std::string help_file_name = "kelmar.doc";

  // What the file selector is given: a path and a default name.
  std::string browse_path;
  std::string browse_default = "*.idx";

  // The command whose name the dispatcher's alerts show after the program title and " - ".
  std::string command_name;

  // The work area of output window 0, read at start-up.
  runtime::Rect work_area;

  // The colour registers as they were when the program started.
  std::array<runtime::Rgb, 16> saved_palette{};
  bool palette_saved = false;
};

extern Settings settings;

// Resets every shared variable to its value before start-up.
void reset_settings();

}  // namespace app
