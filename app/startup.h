#pragma once

#include <string>
#include <string_view>

namespace app {

// The whole program: start-up, the main loop until the quit flag is raised, and shutdown.
// Returns the exit code.
int run_kelmar();

// The tools directory named by the first field of the configuration file; the start
// directory when the field is empty.
std::string tools_directory_from(std::string_view field, std::string_view start_directory);

// The start directory for a current directory: with exactly one "/" at its end.
std::string start_directory_of(std::string_view current_directory);

}  // namespace app
