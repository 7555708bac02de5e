/*
 * Implements the file service on Linux system calls and holds the pointer that decides which
 * service the rest of the program talks to. Callers get that service from file_service() and pass
 * the integer handles from open to read, write, sync and close. Each wrapper turns a failed call's
 * errno into its return value, and results go out through reference parameters. Some failures are
 * reported as success on purpose, such as a missing name in inspect or a sync that the kind of
 * file does not support. The pointer is the only state shared between calls, and same_file also
 * goes through it.
 */
#include "platform/files/file_service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform::files {
namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symbolic_link;
  return FileKind::other;
}

int open_flags(OpenKind kind) {
  switch (kind) {
    case OpenKind::read:
      // O_NONBLOCK lets the open of a FIFO return without a writer; PosixFileService::open takes
      // the flag off again afterwards.
      return O_RDONLY | O_NONBLOCK;
    case OpenKind::create_new:
      return O_WRONLY | O_CREAT | O_EXCL;
    case OpenKind::write:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenKind::append:
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

PosixFileService real_service;
// Never null: install_file_service puts the real service here when it is given nullptr.
FileService* current_service = &real_service;

void fill_info(const struct stat& status, FileInfo& info) {
  info.kind = kind_of(status.st_mode);
  // Masks off the file type: a mode of 0100644 leaves 0644, and set-user, set-group and sticky
  // bits stay.
  info.permission_bits = status.st_mode & 07777;
  info.device = status.st_dev;
  info.inode = status.st_ino;
  info.size_bytes = status.st_size;
  info.link_count = status.st_nlink;
  info.owner = status.st_uid;
  info.group = status.st_gid;
  // Widened before the multiplication; 2 seconds and 5 nanoseconds give 2'000'000'005.
  info.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

}  // namespace

int PosixFileService::inspect(const std::string& path, FollowLinks follow, FileInfo& info) {
  struct stat status {};
  int result =
      follow == FollowLinks::yes ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  info = FileInfo{};
  // Only ENOENT counts as missing. After any other error the kind is missing too, so callers must
  // test the result before the kind.
  if (result != 0) return errno == ENOENT ? 0 : errno;
  fill_info(status, info);
  return 0;
}

int PosixFileService::inspect_handle(int handle, FileInfo& info) {
  struct stat status {};
  info = FileInfo{};
  if (::fstat(handle, &status) != 0) return errno;
  fill_info(status, info);
  return 0;
}

int PosixFileService::read_link(const std::string& path, std::string& target) {
  std::string buffer(PATH_MAX, '\0');
  ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (length < 0) return errno;
  buffer.resize(static_cast<std::size_t>(length));
  target = std::move(buffer);
  return 0;
}

int PosixFileService::can_write(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int PosixFileService::open(const std::string& path, OpenKind kind, unsigned permission_bits,
                           int& handle) {
  int descriptor;
  do {
    // O_CLOEXEC goes into the open itself, so that a program started from another thread meanwhile
    // cannot inherit the descriptor.
    descriptor = ::open(path.c_str(), open_flags(kind) | O_CLOEXEC, permission_bits);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;
  if (kind == OpenKind::read) {
    // Reads wait for their bytes as usual; only the open was not to wait.
    int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0) {
      // Saved first, since the close may overwrite errno.
      int error = errno;
      ::close(descriptor);
      return error;
    }
  }
  // Set only on success: copy_into starts with -1 and closes its input only if this was reached.
  handle = descriptor;
  return 0;
}

// May deliver fewer bytes than asked for before the end, so callers go on until `got` is 0. On
// failure `got` is left as it was.
int PosixFileService::read(int handle, char* buffer, std::size_t size, std::size_t& got) {
  ssize_t count;
  do {
    count = ::read(handle, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return errno;
  got = static_cast<std::size_t>(count);
  return 0;
}

int PosixFileService::read_at(int handle, std::int64_t offset, char* buffer, std::size_t size,
                              std::size_t& got) {
  ssize_t count;
  do {
    // pread neither uses nor moves the file position, so threads can share one handle.
    count = ::pread(handle, buffer, size, offset);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return errno;
  got = static_cast<std::size_t>(count);
  return 0;
}

// A short write is continued: if 6 of 10 bytes are taken, the next call offers the remaining 4.
// After a failure, some of the bytes may already be in the file.
int PosixFileService::write(int handle, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t count = ::write(handle, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing would be repeated forever.
    if (count == 0) return EIO;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return 0;
}

int PosixFileService::sync(int handle) {
  if (::fsync(handle) == 0) return 0;
  // Devices and pipes cannot be synced; there is nothing for them to lose.
  return errno == EINVAL || errno == EROFS ? 0 : errno;
}

int PosixFileService::sync_data(int handle) {
  if (::fdatasync(handle) == 0) return 0;
  return errno == EINVAL ? 0 : errno;
}

int PosixFileService::lock_exclusive(int handle) {
  int result;
  do {
    // The lock belongs to the open file, not the process, so a second open of the same file is
    // refused even within this process.
    result = ::flock(handle, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int PosixFileService::make_directory(const std::string& path, unsigned permission_bits) {
  return ::mkdir(path.c_str(), permission_bits) == 0 ? 0 : errno;
}

int PosixFileService::start_writeback(int handle) {
  // Offset 0 and length 0 cover the whole file. This only starts the writing, so close_output
  // still needs its sync.
  if (::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) return 0;
  // Only a hint: where it cannot be given, the sync does all the work.
  return errno == EINVAL || errno == ESPIPE ? 0 : errno;
}

// Unlike the bits given to open, these are not reduced by the umask, so a replaced file's exact
// bits can be restored.
int PosixFileService::set_permissions(int handle, unsigned permission_bits) {
  return ::fchmod(handle, permission_bits) == 0 ? 0 : errno;
}

int PosixFileService::set_owner(int handle, unsigned owner, unsigned group) {
  return ::fchown(handle, owner, group) == 0 ? 0 : errno;
}

int PosixFileService::close(int handle) {
  // After EINTR the descriptor is gone on Linux; calling again could close another one.
  if (::close(handle) == 0 || errno == EINTR) return 0;
  return errno;
}

// Replaces an existing `to` in one step, which put_in_place relies on; across file systems it
// fails with EXDEV.
int PosixFileService::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFileService::link(const std::string& existing, const std::string& new_name) {
  return ::link(existing.c_str(), new_name.c_str()) == 0 ? 0 : errno;
}

int PosixFileService::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int PosixFileService::sync_directory(const std::string& directory) {
  int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  // The result is settled before the close, which could change errno.
  int result = ::fsync(descriptor) == 0 || errno == EINVAL ? 0 : errno;
  ::close(descriptor);
  return result;
}

int PosixFileService::list_directory(const std::string& directory,
                                     std::vector<DirectoryEntry>& entries) {
  DIR* stream = ::opendir(directory.c_str());
  if (stream == nullptr) return errno;
  entries.clear();
  std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  while (dirent* entry = ::readdir(stream)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    // A link whose target is gone, or an entry removed meanwhile, is listed as other instead of
    // failing the whole listing.
    FileKind kind =
        ::stat((prefix + name).c_str(), &status) == 0 ? kind_of(status.st_mode) : FileKind::other;
    entries.push_back({std::move(name), kind});
  }
  ::closedir(stream);
  return 0;
}

int PosixFileService::current_directory(std::string& path) {
  std::string buffer(PATH_MAX, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return errno;
  // Cuts the zero fill after the path, which would otherwise count towards the string's length.
  buffer.resize(std::strlen(buffer.c_str()));
  path = std::move(buffer);
  return 0;
}

int PosixFileService::change_directory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : errno;
}

int PosixFileService::free_space(const std::string& path, std::int64_t& bytes) {
  struct statvfs disk {};
  if (::statvfs(path.c_str(), &disk) != 0) return errno;
  // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize: 1000
  // blocks of 4096 bytes give 4'096'000.
  bytes = static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
  return 0;
}

FileService& file_service() {
  return *current_service;
}

// The pointer is swapped without a lock, so no other thread may be using the service meanwhile.
// Passing the returned pointer back restores the former service.
FileService* install_file_service(FileService* service) {
  FileService* previous = current_service;
  current_service = service != nullptr ? service : &real_service;
  return previous;
}

bool same_file(const std::string& first, const std::string& second, FollowLinks follow) {
  FileInfo one;
  FileInfo other;
  // Two missing names would both have device 0 and inode 0 and so compare equal; the test of the
  // kind rules that out.
  return file_service().inspect(first, follow, one) == 0 &&
         file_service().inspect(second, follow, other) == 0 && one.kind != FileKind::missing &&
         one.device == other.device && one.inode == other.inode;
}

std::string error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r gives back a pointer that may or may not be the buffer.
  return ::strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace platform::files
