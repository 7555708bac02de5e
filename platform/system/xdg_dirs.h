#pragma once
// The XDG base directories of the user: where Kelmar keeps the user's collection, its settings
// and its state. One place holds the rule, so that every part of the program reads them alike.

#include <optional>
#include <string>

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

}  // namespace platform::system
