#pragma once
// The places of the user's and the program's files outside the start directory.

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

// The user's XDG base directories (XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME): the
// variable when it holds an absolute path, else the default below HOME (~/.local/share,
// ~/.config, ~/.local/state). Absolute, without a trailing "/"; empty when HOME is not
// absolute either.
std::string user_data_home();
std::string user_config_home();
std::string user_state_home();

}  // namespace runtime
