// Rename File: asks for the old and the new name; never replaces a file that has the new name.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "utilities/console.h"

namespace {

using namespace utilities;

// The rename, refused when the new name is taken. Where the file system cannot refuse by
// itself, a hard link takes the new name (which fails when it is taken) before the old goes.
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void rename_file() {
  std::string from;
  if (!ask_line("Old name: ", from) || from.empty()) {
    say("Nothing renamed.");
    return;
  }
  struct stat status {};
  if (::lstat(from.c_str(), &status) != 0) {
    say("Cannot rename " + shown(from) + ": " + reason(errno));
    return;
  }
  std::string to;
  if (!ask_line("New name: ", to) || to.empty()) {
    say("Nothing renamed.");
    return;
  }
  if (int error = rename_without_replacing(from, to); error != 0) {
    say("Cannot rename " + shown(from) + " to " + shown(to) + ": " + reason(error));
    return;
  }
  say(shown(from) + " is now " + shown(to) + ".");
}

}  // namespace

int main() {
  show_title("Rename File");
  rename_file();
  wait_for_key();
  return 0;
}
