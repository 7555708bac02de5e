// The places of app/runtime/places.h: what the run was given of the program's own files, and
// the XDG base directories of the user.

#include "app/runtime/places.h"

#include "platform/services/current_machine.h"
#include "platform/system/xdg_dirs.h"

namespace runtime {

using platform::system::XdgBase;

std::string brought_help_file() {
  return platform::machine().options.brought_help_file;
}

std::string brought_tools_directory() {
  return platform::machine().options.brought_tools_directory;
}

std::string index_file_given() {
  return platform::machine().options.index_file;
}

std::string user_data_home() {
  return platform::system::xdg_base_directory(XdgBase::data).value_or("");
}

std::string user_config_home() {
  return platform::system::xdg_base_directory(XdgBase::config).value_or("");
}

std::string user_state_home() {
  return platform::system::xdg_base_directory(XdgBase::state).value_or("");
}

}  // namespace runtime
