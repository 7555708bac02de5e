#pragma once
// The companion utilities of the Utilities menu: each a program of its own in the tools
// directory, run while the record store is given up, after which the program rebuilds its
// screen and reloads the default index.

#include <string_view>

namespace tools {

// Runs the utility of that file name from the tools directory, and nowhere else.
void run_utility(std::string_view file_name);

// The seven entries of the Utilities menu.
void free_bytes();     // avail.exe
void rename_file();    // chname.exe
void erase_file();     // erase.exe
void copy_file();      // dupe.exe
void create_folder();  // newfold.exe
void delete_folder();  // dropfold.exe
void directory();      // listing.exe

}  // namespace tools
