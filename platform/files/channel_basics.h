#pragma once
// What the files that make up the channels share: the size of a read, the refusal of what is
// not a regular file, and the outcome of a file service call as the runtime reports it.

#include <cerrno>
#include <cstddef>
#include <string>

#include "app/runtime/files.h"
#include "platform/files/file_service.h"

namespace platform::files {

inline constexpr std::size_t read_block_bytes = std::size_t{256} * 1024;
inline constexpr unsigned new_file_permission_bits = 0666;  // less the umask

// The refusal of a pipe, a device or a socket as input; the number is that of the nearest
// system error, the text says what is wrong.
inline constexpr int not_a_regular_file = ENODEV;

inline runtime::FileStatus status_of(int error_number) {
  if (error_number == 0) return {};
  if (error_number == not_a_regular_file) return {error_number, "Not a regular file"};
  return {error_number, error_text(error_number)};
}

// Opens a file to read, refusing a directory (EISDIR) and whatever else is not a regular file
// (not_a_regular_file); `info` tells what it is. Defined in channels.cpp.
int open_regular_input(const std::string& path, int& handle, FileInfo& info);

// The cores this process may run on, at least 1: how many parts a file is read in at most.
// Defined in block_loader.cpp.
std::size_t cores_to_run_on();

// The directory part of a path, with its trailing "/"; "" for a bare name.
inline std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

}  // namespace platform::files
