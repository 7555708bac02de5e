#pragma once
// The file system as the file channels, the directory services and the file selector see it: a few
// POSIX calls behind an interface, so that tests can put a service in front of the real one that
// fails chosen calls (a full disk, a refused rename) and show that no data is lost.
//
// Every call returns 0 or the errno value of the failure.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::files {

enum class FileKind { missing, regular, directory, symbolic_link, other };

struct FileInfo {
  FileKind kind = FileKind::missing;
  unsigned permission_bits = 0;  // the low twelve mode bits
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size_bytes = 0;
  std::uint64_t link_count = 0;  // the names the file has
  unsigned owner = 0;
  unsigned group = 0;
  std::int64_t modified_ns = 0;  // the modification time, nanoseconds since the epoch
};

enum class FollowLinks { yes, no };

enum class OpenKind {
  read,        // never waits for a writer, as the open of a FIFO would
  create_new,  // a file that must not exist yet, for writing
  write,       // an existing file or device, for writing (created when missing)
  append,      // written at its end, created when missing
};

struct DirectoryEntry {
  std::string name;
  FileKind kind = FileKind::missing;  // links followed: a link to a directory is a directory
};

class FileService {
 public:
  virtual ~FileService() = default;

  // `info.kind` is missing (and the result 0) when nothing of that name exists.
  virtual int inspect(const std::string& path, FollowLinks follow, FileInfo& info) = 0;
  virtual int read_link(const std::string& path, std::string& target) = 0;
  virtual int can_write(const std::string& path) = 0;
  // What an open handle is (links followed, as by the open).
  virtual int inspect_handle(int handle, FileInfo& info) = 0;

  // New files get `permission_bits` less the process's umask.
  virtual int open(const std::string& path, OpenKind kind, unsigned permission_bits,
                   int& handle) = 0;
  // Reads up to `size` bytes; `got` 0 at the end of the file.
  virtual int read(int handle, char* buffer, std::size_t size, std::size_t& got) = 0;
  // Reads up to `size` bytes from `offset` on, leaving the handle's place in the file alone;
  // may be called from several threads at once.
  virtual int read_at(int handle, std::int64_t offset, char* buffer, std::size_t size,
                      std::size_t& got) = 0;
  // Writes all the bytes or fails.
  virtual int write(int handle, const char* data, std::size_t size) = 0;
  virtual int sync(int handle) = 0;
  // Syncs the bytes written and what is needed to read them back (fdatasync), not the times.
  virtual int sync_data(int handle) = 0;
  // Sets the disk writing what has been written so far, without waiting for it: the sync at
  // the end then finds less to do.
  virtual int start_writeback(int handle) = 0;
  virtual int set_permissions(int handle, unsigned permission_bits) = 0;
  virtual int set_owner(int handle, unsigned owner, unsigned group) = 0;
  virtual int close(int handle) = 0;
  // Takes the advisory lock of the open file for this handle alone, without waiting: EWOULDBLOCK
  // when another holds it. Closing the handle lets it go.
  virtual int lock_exclusive(int handle) = 0;

  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& existing, const std::string& new_name) = 0;
  virtual int remove(const std::string& path) = 0;
  // Makes one directory (its parent must exist); EEXIST when something of that name exists.
  virtual int make_directory(const std::string& path, unsigned permission_bits) = 0;
  virtual int sync_directory(const std::string& directory) = 0;

  // The entries of a directory, "." and ".." left out, in no particular order.
  virtual int list_directory(const std::string& directory,
                             std::vector<DirectoryEntry>& entries) = 0;
  virtual int current_directory(std::string& path) = 0;
  virtual int change_directory(const std::string& path) = 0;
  // The bytes an unprivileged user may still write on the file system that holds the path.
  virtual int free_space(const std::string& path, std::int64_t& bytes) = 0;
};

// The service on the real file system.
class PosixFileService : public FileService {
 public:
  int inspect(const std::string& path, FollowLinks follow, FileInfo& info) override;
  int read_link(const std::string& path, std::string& target) override;
  int can_write(const std::string& path) override;
  int inspect_handle(int handle, FileInfo& info) override;
  int open(const std::string& path, OpenKind kind, unsigned permission_bits, int& handle) override;
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override;
  int read_at(int handle, std::int64_t offset, char* buffer, std::size_t size,
              std::size_t& got) override;
  int write(int handle, const char* data, std::size_t size) override;
  int sync(int handle) override;
  int sync_data(int handle) override;
  int start_writeback(int handle) override;
  int set_permissions(int handle, unsigned permission_bits) override;
  int set_owner(int handle, unsigned owner, unsigned group) override;
  int close(int handle) override;
  int lock_exclusive(int handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& existing, const std::string& new_name) override;
  int remove(const std::string& path) override;
  int make_directory(const std::string& path, unsigned permission_bits) override;
  int sync_directory(const std::string& directory) override;
  int list_directory(const std::string& directory, std::vector<DirectoryEntry>& entries) override;
  int current_directory(std::string& path) override;
  int change_directory(const std::string& path) override;
  int free_space(const std::string& path, std::int64_t& bytes) override;
};

// The service in use: the real one unless a test installed another.
FileService& file_service();

// Puts a service in place (nullptr: the real one again) and gives back the one it replaces.
// The caller keeps ownership.
FileService* install_file_service(FileService* service);

// Whether two paths name one file, which exists, on the service in use: their symbolic links
// followed or not.
bool same_file(const std::string& first, const std::string& second, FollowLinks follow);

// The system's text for an error number.
std::string error_text(int error_number);

}  // namespace platform::files
