#pragma once
// Where the files that come with the program lie: the help file, and the companion utilities
// with the program's modules, beside the installed program (share/kelmar/, libexec/kelmar/) or,
// for a program run from its build tree, in the repository and the build.

#include <string>

namespace platform::system {

struct BroughtFiles {
  std::string help_file;        // empty when there is none
  std::string tools_directory;  // ends in "/"; empty when there is none
};

// For the program at `executable` (an absolute path, symbolic links resolved).
BroughtFiles brought_files_of(const std::string& executable);

// For the program of this process.
BroughtFiles brought_files();

}  // namespace platform::system
