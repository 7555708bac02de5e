// Free Bytes: the free and the total bytes of the file system that holds the current folder.

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "utilities/console.h"

int main() {
  using namespace utilities;
  show_title("Free Bytes");
  struct statvfs disk {};
  if (::statvfs(".", &disk) != 0) {
    say("Cannot read the free space: " + reason(errno));
  } else {
    unsigned long long unit = disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize;
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) != nullptr) say("Folder:      " + shown(folder));
    say("Free bytes:  " + grouped(unit * disk.f_bavail));
    say("Total bytes: " + grouped(unit * disk.f_blocks));
  }
  wait_for_key();
  return 0;
}
