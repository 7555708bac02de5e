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

// The index file the program was started on (kelmar FILE), as an absolute path: the start-up
// load takes it in place of the start directory's kelmar.idx. Empty when none was given.
std::string index_file_given();

}  // namespace runtime
