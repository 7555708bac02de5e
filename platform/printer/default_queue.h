#pragma once
// The system's default print queue, as the print system's own `lpstat -d` reports it.

#include <string_view>

namespace platform::printer {

// Whether `lpstat -d` printed a default queue ("system default destination: NAME").
bool names_a_default_queue(std::string_view lpstat_output);

// Runs `lpstat -d` (found on PATH; none: no queue) and reads its answer, giving up after a few
// seconds so that a print system that does not answer cannot hold the program.
bool system_has_default_queue();

}  // namespace platform::printer
