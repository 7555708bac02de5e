// Delete Folder: asks for a name and deletes the folder of that name when it is empty.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "utilities/console.h"

int main() {
  using namespace utilities;
  show_title("Delete Folder");
  std::string name;
  struct stat status {};
  if (!ask_line("Folder to delete: ", name) || name.empty()) {
    say("No folder deleted.");
  } else if (::lstat(name.c_str(), &status) != 0) {
    say("Cannot delete " + shown(name) + ": " + reason(errno));
  } else if (!S_ISDIR(status.st_mode)) {
    say("Cannot delete " + shown(name) + ": it is not a folder.");
  } else if (::rmdir(name.c_str()) != 0) {
    say("Cannot delete " + shown(name) + ": " + reason(errno == EEXIST ? ENOTEMPTY : errno));
  } else {
    say("Folder " + shown(name) + " is deleted.");
  }
  wait_for_key();
  return 0;
}
