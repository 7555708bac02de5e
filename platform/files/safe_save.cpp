// The safe save of an output channel onto a regular file.
//
// Output never writes over the file it replaces: the bytes go to a new file beside it, which
// is synced and renamed into place when the channel closes, so that a full disk or a failing
// write leaves the old file whole. Temporaries that a save killed before its end left behind
// are cleared by the next save in that directory.

#include "platform/files/safe_save.h"

#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/channel_basics.h"
#include "platform/files/file_service.h"

namespace platform::files {
namespace {

constexpr int max_link_hops = 40;
constexpr unsigned private_permission_bits = 0600;

FileService& service() {
  return file_service();
}

std::string directory_to_sync(const std::string& path) {
  std::string directory = directory_of(path);
  return directory.empty() ? "." : directory;
}

// The file a path ends up at once its symbolic links are followed; the link itself stays.
int follow_links(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < max_link_hops; ++hop) {
    FileInfo info;
    if (int error = service().inspect(target, FollowLinks::no, info)) return error;
    if (info.kind != FileKind::symbolic_link) return 0;
    std::string points_to;
    if (int error = service().read_link(target, points_to)) return error;
    if (!points_to.empty() && points_to.front() == '/') {
      target = points_to;
    } else {
      target = directory_of(target).append(points_to);
    }
  }
  return ELOOP;
}

// What follows the PID in a temporary's name: random, so that nobody can foresee the name
// and take it first (in a shared directory, say).
std::string random_part() {
  static std::uint64_t counter = 0;
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // Only before the kernel's pool is ready: the clock and a count still differ each time.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9e3779b97f4a7c15ULL ^
           static_cast<std::uint64_t>(now.tv_sec);
  }
  bits ^= ++counter * 0xbf58476d1ce4e5b9ULL;
  constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string part;
  for (int count = 0; count < 12; ++count) {
    part += digits[bits % 36];
    bits /= 36;
  }
  return part;
}

constexpr std::string_view temporary_marker = ".kelmar-";

// A name for a new file in the directory of `beside`: ".NAME.kelmar-PID-RANDOM", which the
// file selector does not list and a later save recognises as left by this program.
std::string temporary_name(const std::string& beside) {
  std::string directory = directory_of(beside);
  std::string name = beside.substr(directory.size());
  constexpr std::size_t kept_name_length = 200;  // room for the suffix within a name's limit
  if (name.size() > kept_name_length) name.resize(kept_name_length);
  return directory + "." + name + std::string(temporary_marker) + std::to_string(::getpid()) + "-" +
         random_part();
}

// Makes a new file beside `beside`; retries with another name while the name is taken.
int create_temporary(const std::string& beside, unsigned permission_bits, std::string& path,
                     int& handle) {
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    path = temporary_name(beside);
    int error = service().open(path, OpenKind::create_new, permission_bits, handle);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// The process that a temporary's name says made it, when the name is exactly that of one:
// ".NAME.kelmar-PID-RANDOM", NAME not empty, PID decimal, RANDOM letters and digits.
pid_t maker_of_temporary(std::string_view name) {
  std::size_t marker = name.rfind(temporary_marker);
  if (name.size() < 2 || name.front() != '.' || marker == std::string_view::npos || marker < 2) {
    return 0;
  }
  std::string_view rest = name.substr(marker + temporary_marker.size());
  std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || dash + 1 == rest.size()) return 0;
  pid_t process = 0;
  for (char digit : rest.substr(0, dash)) {
    if (digit < '0' || digit > '9') return 0;
    process = process * 10 + (digit - '0');
  }
  for (char character : rest.substr(dash + 1)) {
    bool letter_or_digit = (character >= '0' && character <= '9') ||
                           (character >= 'a' && character <= 'z') ||
                           (character >= 'A' && character <= 'Z');
    if (!letter_or_digit) return 0;
  }
  return process;
}

// Removes from a directory the temporaries that a save killed before its end left there:
// only files named as this program names them, of this user, whose process no longer runs.
void remove_stale_temporaries(const std::string& directory) {
  std::vector<DirectoryEntry> entries;
  if (service().list_directory(directory, entries) != 0) return;
  for (const DirectoryEntry& entry : entries) {
    if (entry.kind != FileKind::regular) continue;
    pid_t process = maker_of_temporary(entry.name);
    if (process <= 1) continue;
    std::string path = directory + (directory.back() == '/' ? "" : "/") + entry.name;
    if (left_by_ended_process(path, process)) service().remove(path);
  }
}

// Copies a file's bytes and permission bits into a file just made for it, open as `output`,
// and closes that; a copy that fails is removed.
int copy_into(const std::string& source, int output, const std::string& copy_path) {
  FileInfo info;
  int input = -1;
  int error = service().inspect(source, FollowLinks::yes, info);
  if (error == 0) error = service().open(source, OpenKind::read, 0, input);
  std::vector<char> block(read_block_bytes);
  while (error == 0) {
    std::size_t got = 0;
    error = service().read(input, block.data(), block.size(), got);
    if (error != 0 || got == 0) break;
    error = service().write(output, block.data(), got);
  }
  if (input >= 0) service().close(input);
  if (error == 0) error = service().set_permissions(output, info.permission_bits);
  if (error == 0) error = service().sync(output);
  int close_error = service().close(output);
  if (error == 0) error = close_error;
  if (error != 0) service().remove(copy_path);
  return error;
}

// A copy of a file under a new name beside `beside`, for file systems where the old file
// cannot be given a second name.
int copy_beside(const std::string& source, const std::string& beside, std::string& copy_path) {
  int output = -1;
  if (int error = create_temporary(beside, private_permission_bits, copy_path, output)) {
    return error;
  }
  return copy_into(source, output, copy_path);
}

// A file under a second, temporary name beside the backup: a hard link where the file system
// allows one, else a copy.
int keep_under_second_name(const std::string& path, const std::string& backup_path,
                           std::string& kept_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    kept_path = temporary_name(backup_path);
    int error = service().link(path, kept_path);
    if (error == 0) return 0;
    if (error == EEXIST) continue;
    if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP ||
        error == ENOSYS) {
      return copy_beside(path, backup_path, kept_path);
    }
    return error;
  }
  return EEXIST;
}

// A file kept under a temporary name, back under its own name. Where renames keep failing,
// the file of that name goes and the kept one gets the name by a link, or else by a copy;
// should even that fail, the kept bytes stay under the temporary name rather than being
// thrown away.
void restore_kept_file(const std::string& kept_path, const std::string& path) {
  if (service().rename(kept_path, path) == 0) return;
  if (service().remove(path) != 0) return;
  if (service().link(kept_path, path) != 0) {
    int output = -1;
    if (service().open(path, OpenKind::create_new, private_permission_bits, output) != 0) {
      return;
    }
    if (copy_into(kept_path, output, path) != 0) return;
  }
  service().remove(kept_path);
}

// The new file in place of the old one, and with a backup the old one under the backup name;
// on any failure the old file and the old backup are as they were and the new file is gone.
//
// With a backup, the replaced file takes the backup name before the new file takes the
// target's, each by one rename: a process killed at any moment leaves the target old or new,
// the backup the former one or the replaced file, and the replaced file never only under a
// temporary name. The former backup keeps a second name until the new file is in place, so
// that a failure of that last rename can bring it back.
int put_in_place(Channel& channel) {
  std::string target_directory = directory_to_sync(channel.target_path);
  if (channel.backup_path.empty() || !channel.target_existed) {
    if (int error = service().rename(channel.temporary_path, channel.target_path)) return error;
    service().sync_directory(target_directory);
    return 0;
  }
  std::string former_backup;
  if (int error = keep_under_second_name(channel.backup_path, channel.backup_path, former_backup)) {
    // No former backup (any more): nothing to bring back.
    if (error != ENOENT) return error;
    former_backup.clear();
  }
  auto forget_former_backup = [&former_backup] {
    if (!former_backup.empty()) service().remove(former_backup);
  };
  std::string kept_path;
  if (int error = keep_under_second_name(channel.target_path, channel.backup_path, kept_path)) {
    forget_former_backup();
    return error;
  }
  if (int error = service().rename(kept_path, channel.backup_path)) {
    service().remove(kept_path);
    forget_former_backup();
    return error;
  }
  std::string backup_directory = directory_to_sync(channel.backup_path);
  service().sync_directory(backup_directory);
  if (int error = service().rename(channel.temporary_path, channel.target_path)) {
    if (former_backup.empty()) {
      service().remove(channel.backup_path);
    } else {
      restore_kept_file(former_backup, channel.backup_path);
    }
    return error;
  }
  forget_former_backup();
  service().sync_directory(target_directory);
  return 0;
}

}  // namespace

bool left_by_ended_process(const std::string& path, long maker) {
  auto process = static_cast<pid_t>(maker);
  if (process == ::getpid() || ::kill(process, 0) == 0 || errno != ESRCH) return false;
  FileInfo info;
  return service().inspect(path, FollowLinks::no, info) == 0 && info.kind == FileKind::regular &&
         info.owner == ::geteuid();
}

int write_out(Channel& channel, std::string_view bytes) {
  if (channel.failure == 0 && !bytes.empty()) {
    channel.failure = service().write(channel.handle, bytes.data(), bytes.size());
    if (channel.failure == 0 && !channel.temporary_path.empty()) {
      channel.failure = service().start_writeback(channel.handle);
    }
  }
  return channel.failure;
}

int flush(Channel& channel) {
  write_out(channel, channel.unwritten);
  channel.unwritten.clear();
  return channel.failure;
}

int close_output(Channel& channel) {
  int error = flush(channel);
  if (error == 0 && !channel.temporary_path.empty()) error = service().sync(channel.handle);
  int close_error = service().close(channel.handle);
  if (error == 0) error = close_error;
  if (channel.temporary_path.empty()) return error;
  if (error == 0) error = put_in_place(channel);
  if (error != 0) service().remove(channel.temporary_path);
  return error;
}

int open_output(Channel& channel, const std::string& path, const std::string& backup_path,
                OutputTarget accepted) {
  if (int error = follow_links(path, channel.target_path)) return error;
  FileInfo target;
  if (int error = service().inspect(channel.target_path, FollowLinks::no, target)) return error;
  channel.target_existed = target.kind != FileKind::missing;
  if (target.kind == FileKind::directory) return EISDIR;
  if (target.kind == FileKind::other) {
    // A FIFO would keep the open waiting for a reader; a file that has to be one is not one.
    if (accepted == OutputTarget::regular_file) return not_a_regular_file;
    // A device or a pipe takes the bytes as they come; it has no old contents to keep.
    if (!backup_path.empty()) return ENOTSUP;
    return service().open(channel.target_path, OpenKind::write, new_file_permission_bits,
                          channel.handle);
  }
  if (channel.target_existed) {
    // A file the user may not write stays unwritten, although its directory would allow a
    // new file in its place.
    if (int error = service().can_write(channel.target_path)) return error;
  }
  // The file to keep may have gone since the user was asked about it: then there is nothing
  // to keep, and writing would not be what was asked for.
  if (!backup_path.empty() && !channel.target_existed) return ENOENT;
  if (!backup_path.empty()) {
    FileInfo backup;
    if (int error = service().inspect(backup_path, FollowLinks::no, backup)) return error;
    if (backup.kind == FileKind::directory) return EISDIR;
    // A backup that is a second name of the file already holds what it is to keep (as a
    // save killed between its last two renames leaves it): the new file only takes the
    // target's name.
    bool backup_is_the_file = backup.kind != FileKind::missing && backup.device == target.device &&
                              backup.inode == target.inode;
    // The file's own name would leave it no backup at all.
    if (backup_is_the_file &&
        (backup.link_count < 2 || backup_path == path || backup_path == channel.target_path)) {
      return EINVAL;
    }
    if (!backup_is_the_file) channel.backup_path = backup_path;
  }
  remove_stale_temporaries(directory_to_sync(channel.target_path));
  if (!channel.backup_path.empty() &&
      directory_to_sync(channel.backup_path) != directory_to_sync(channel.target_path)) {
    remove_stale_temporaries(directory_to_sync(channel.backup_path));
  }
  unsigned permission_bits =
      channel.target_existed ? private_permission_bits : new_file_permission_bits;
  if (int error = create_temporary(channel.target_path, permission_bits, channel.temporary_path,
                                   channel.handle)) {
    return error;
  }
  if (channel.target_existed) {
    // The owner first: changing it may clear the set-user bits that the permissions restore.
    service().set_owner(channel.handle, target.owner, target.group);
    if (int error = service().set_permissions(channel.handle, target.permission_bits)) {
      service().close(channel.handle);
      service().remove(channel.temporary_path);
      return error;
    }
  }
  return 0;
}

}  // namespace platform::files
