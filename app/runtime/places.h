#pragma once
// The places of the program's own files outside the start directory.

#include <string>

namespace runtime {

// The help file that came with the program (where it was installed, or the repository's when
// it runs from its build tree); empty when there is none.
std::string brought_help_file();

// The folder of the companion utilities that came with the program, ending in "/"; empty when
// there is none.
std::string brought_tools_directory();

}  // namespace runtime
