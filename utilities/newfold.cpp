// Create Folder: asks for a name and creates an empty folder of that name.

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "utilities/console.h"

int main() {
  using namespace utilities;
  show_title("Create Folder");
  std::string name;
  if (!ask_line("New folder name: ", name) || name.empty()) {
    say("No folder created.");
  } else if (::mkdir(name.c_str(), 0777) != 0) {
    say("Cannot create " + shown(name) + ": " + reason(errno));
  } else {
    say("Folder " + shown(name) + " is created.");
  }
  wait_for_key();
  return 0;
}
