#pragma once
// The XDG base directories of the user: where Kelmar keeps the user's collection, its settings
// and its state. One place holds the rule, so that every part of the program reads them alike.

#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

enum class XdgBase {
  data,    // XDG_DATA_HOME, else ~/.local/share
  config,  // XDG_CONFIG_HOME, else ~/.config
  state,   // XDG_STATE_HOME, else ~/.local/state
};

// The rule itself: the variable's value when it is an absolute path; otherwise (unset, empty
// or relative, which the base-directory rules say to ignore) the default below `home`. Nothing
// when neither gives an absolute path. No trailing "/".
std::optional<std::string> xdg_base_directory(XdgBase base, const char* variable_value,
                                              const char* home);

// The same on this process's environment (XDG_..._HOME and HOME).
std::optional<std::string> xdg_base_directory(XdgBase base);

// The folder the desktop keeps pictures in, as user-dirs.dirs names it (what
// `xdg-user-dir PICTURES` prints): the value of XDG_PICTURES_DIR in `user_dirs`, the text of
// that file, in the forms it allows ("$HOME/..." or an absolute path, quoted). Nothing when it
// names none, or names the home folder itself, which is how a user's folder is turned off.
std::optional<std::string> pictures_directory_in(std::string_view user_dirs, const char* home);

// The same from $XDG_CONFIG_HOME/user-dirs.dirs and HOME.
std::optional<std::string> user_pictures_directory();

}  // namespace platform::system
