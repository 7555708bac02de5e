// Erase File: asks for a name and, after a Y/N confirmation, erases the file.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "utilities/console.h"

namespace {

using namespace utilities;

void erase_file() {
  std::string name;
  if (!ask_line("File to erase: ", name) || name.empty()) {
    say("Nothing erased.");
    return;
  }
  struct stat status {};
  // lstat looks at a symbolic link itself, as unlink does below, so a link to a folder passes the
  // folder test and a dangling link can still be erased.
  if (::lstat(name.c_str(), &status) != 0) {
    say("Cannot erase " + shown(name) + ": " + reason(errno));
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    say("Cannot erase " + shown(name) + ": it is a folder (use Delete folder).");
    return;
  }
  if (!ask_yes("Erase " + shown(name) + "?")) {
    say("Nothing erased.");
    return;
  }
  // The erasure can still fail after the checks above, for instance when the folder is
  // write-protected or the file vanished during the question.
  if (::unlink(name.c_str()) != 0) {
    say("Cannot erase " + shown(name) + ": " + reason(errno));
    return;
  }
  say(shown(name) + " is erased.");
}

}  // namespace

int main() {
  show_title("Erase File");
  erase_file();
  wait_for_key();
  return 0;
}
