// The places of app/runtime/places.h: what the run was given of the program's own files.

#include "app/runtime/places.h"

#include "platform/current_machine.h"

namespace runtime {

std::string brought_help_file() {
  return platform::machine().options.brought_help_file;
}

std::string brought_tools_directory() {
  return platform::machine().options.brought_tools_directory;
}

std::string index_file_given() {
  return platform::machine().options.index_file;
}

}  // namespace runtime
