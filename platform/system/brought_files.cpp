/*
 * Chooses between two sets of paths by where the executable lies: those fixed at build time, or
 * those worked out from its own folder.
 */
#include "platform/system/brought_files.h"

#include <filesystem>
#include <system_error>

namespace platform::system {

namespace fs = std::filesystem;

BroughtFiles brought_files_of(const std::string& executable) {
  const fs::path program(executable);
  const fs::path build_tree(KELMAR_BUILD_DIR);
  // Compared folder by folder, not by characters: /a/build matches /a/build/x but not /a/build2/x.
  auto [ends, _] =
      std::mismatch(build_tree.begin(), build_tree.end(), program.begin(), program.end());
  if (ends == build_tree.end()) {
    return {KELMAR_BUILD_HELP_FILE, std::string(KELMAR_BUILD_TOOLS_DIRECTORY) + "/"};
  }
  // Paths from the installed program's folder, so that a prefix may be moved whole.
  const fs::path beside = program.parent_path();
  return {(beside / KELMAR_INSTALLED_HELP_FILE).lexically_normal().string(),
          (beside / KELMAR_INSTALLED_TOOLS_DIRECTORY).lexically_normal().string() + "/"};
}

BroughtFiles brought_files() {
  std::error_code error;
  fs::path executable = fs::canonical("/proc/self/exe", error);
  // When the program's own path can't be found, both paths stay empty.
  if (error) return {};
  return brought_files_of(executable.string());
}

}  // namespace platform::system
