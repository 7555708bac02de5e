// Copy File: asks for the file to copy and the new name, and asks before it replaces a file.
// The copy is written under a temporary name beside the new one and takes the new name only
// when it is whole, so a full disk or a failure never leaves half a file under that name. A
// symbolic link is written through, and a device (or a pipe) takes the bytes directly.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "utilities/console.h"

namespace {

using namespace utilities;

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int write_all(int file, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(file, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int copy_bytes(int from, int to, unsigned long long& copied) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (int error = write_all(to, buffer.data(), static_cast<std::size_t>(got)); error != 0) {
      return error;
    }
    copied += static_cast<unsigned long long>(got);
  }
}

// The file a name ends up at once its symbolic links are followed: the copy replaces that
// file and the links stay links.
std::string followed(const std::string& path) {
  constexpr int max_link_hops = 40;
  std::string target = path;
  for (int hop = 0; hop < max_link_hops; ++hop) {
    std::vector<char> points_to(PATH_MAX);
    ssize_t length = ::readlink(target.c_str(), points_to.data(), points_to.size());
    if (length <= 0) return target;
    std::string next(points_to.data(), static_cast<std::size_t>(length));
    if (next.front() == '/') {
      target = next;
    } else {
      target = folder_of(target).append("/").append(next);
    }
  }
  return target;
}

// A device or a pipe takes the bytes as they come: it has no old contents to keep whole, and
// a file put in its place would be no copy onto it.
int write_to_device(int source, const std::string& target, unsigned long long& copied) {
  // Not held up by a pipe without a reader.
  int device = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (device < 0) return errno;
  int flags = ::fcntl(device, F_GETFL);
  if (flags >= 0) ::fcntl(device, F_SETFL, flags & ~O_NONBLOCK);
  int error = copy_bytes(source, device, copied);
  if (::close(device) != 0 && error == 0) error = errno;
  return error;
}

// Gives the whole copy its name: over the old file when replacing, else only when the name is
// still free.
int put_in_place(const std::string& temporary, const std::string& target, bool replace) {
  if (replace) return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(temporary.c_str(), target.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

// Writes the copy and puts it in place; on any failure nothing is left behind.
int write_copy(int source, mode_t mode, const std::string& target, bool replace,
               unsigned long long& copied) {
  std::string temporary = folder_of(target) + "/.dupe-XXXXXX";
  int copy = ::mkstemp(temporary.data());
  if (copy < 0) return errno;
  int error = copy_bytes(source, copy, copied);
  if (error == 0 && ::fchmod(copy, mode & 07777) != 0) error = errno;
  if (error == 0 && ::fsync(copy) != 0) error = errno;
  if (::close(copy) != 0 && error == 0) error = errno;
  if (error == 0) error = put_in_place(temporary, target, replace);
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

void copy_file() {
  std::string from;
  if (!ask_line("Copy from: ", from) || from.empty()) {
    say("Nothing copied.");
    return;
  }
  int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat source_status {};
  if (source < 0 || ::fstat(source, &source_status) != 0) {
    say("Cannot copy " + shown(from) + ": " + reason(errno));
    if (source >= 0) ::close(source);
    return;
  }
  if (!S_ISREG(source_status.st_mode)) {
    say("Cannot copy " + shown(from) + ": it is not a file.");
    ::close(source);
    return;
  }
  std::string to;
  if (!ask_line("Copy to:   ", to) || to.empty()) {
    say("Nothing copied.");
    ::close(source);
    return;
  }
  struct stat target_status {};
  bool exists = ::stat(to.c_str(), &target_status) == 0;
  if (exists && S_ISDIR(target_status.st_mode)) {
    to += "/" + last_part(from);
    exists = ::stat(to.c_str(), &target_status) == 0;
  }
  if (exists && target_status.st_dev == source_status.st_dev &&
      target_status.st_ino == source_status.st_ino) {
    say("Cannot copy " + shown(from) + " onto itself.");
  } else if (exists && S_ISDIR(target_status.st_mode)) {
    say("Cannot copy to " + shown(to) + ": it is a folder.");
  } else if (exists && !ask_yes(shown(to) + " exists. Replace it?")) {
    say("Nothing copied.");
  } else {
    unsigned long long copied = 0;
    int error = exists && !S_ISREG(target_status.st_mode)
                    ? write_to_device(source, to, copied)
                    : write_copy(source, source_status.st_mode, followed(to), exists, copied);
    if (error != 0) {
      say("Cannot copy " + shown(from) + " to " + shown(to) + ": " + reason(error));
    } else {
      say("Copied " + grouped(copied) + " bytes to " + shown(to) + ".");
    }
  }
  ::close(source);
}

}  // namespace

int main() {
  show_title("Copy File");
  copy_file();
  wait_for_key();
  return 0;
}
