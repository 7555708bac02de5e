// The numbered file channels on the file service.
//
// Output never writes over the file it replaces: the bytes go to a new file beside it, which
// is synced and renamed into place when the channel closes, so that a full disk or a failing
// write leaves the old file whole. Devices are written directly; append channels append.

#include "platform/files/channels.h"

#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/block_loader.h"
#include "platform/files/file_service.h"
#include "platform/files/line_splitter.h"

namespace platform::files {
namespace {

using runtime::FileMode;
using runtime::FileStatus;
using runtime::LineLoad;
using runtime::LineSink;
using runtime::LoadedBlock;

constexpr int first_channel = 1;
constexpr int last_channel = 9;
constexpr std::size_t read_block_bytes = 256 * 1024;
constexpr std::size_t write_block_bytes = 256 * 1024;
constexpr int max_link_hops = 40;
constexpr std::size_t max_field_length = 256;
// A piece of 261 characters and its line end, as the line loader stores a line.
constexpr std::size_t most_bytes_a_field_takes = 263;
constexpr unsigned new_file_permission_bits = 0666;  // less the umask
constexpr unsigned private_permission_bits = 0600;

FileService& service() {
  return file_service();
}

// The refusal of a pipe, a device or a socket as input; the number is that of the nearest
// system error, the text says what is wrong.
constexpr int not_a_regular_file = ENODEV;

FileStatus status_of(int error_number) {
  if (error_number == 0) return {};
  return {error_number, error_text(error_number)};
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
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
    target = !points_to.empty() && points_to.front() == '/' ? points_to
                                                            : directory_of(target) + points_to;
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

bool process_is_gone(pid_t process) {
  return ::kill(process, 0) != 0 && errno == ESRCH;
}

// Removes from a directory the temporaries that a save killed before its end left there:
// only files named as this program names them, of this user, whose process no longer runs.
void remove_stale_temporaries(const std::string& directory) {
  std::vector<DirectoryEntry> entries;
  if (service().list_directory(directory, entries) != 0) return;
  for (const DirectoryEntry& entry : entries) {
    if (entry.kind != FileKind::regular) continue;
    pid_t process = maker_of_temporary(entry.name);
    if (process <= 1 || process == ::getpid() || !process_is_gone(process)) continue;
    std::string path = directory + (directory.back() == '/' ? "" : "/") + entry.name;
    FileInfo info;
    if (service().inspect(path, FollowLinks::no, info) != 0 || info.kind != FileKind::regular ||
        info.owner != ::geteuid()) {
      continue;
    }
    service().remove(path);
  }
}

// A buffer that starts on a page: the kernel copies a file's bytes into it about three times
// as fast as into one that starts a few bytes past a page.
class PageAlignedBlock {
 public:
  explicit PageAlignedBlock(std::size_t size)
      : bytes_(static_cast<char*>(std::aligned_alloc(page_bytes, size))), size_(size) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }
  ~PageAlignedBlock() { std::free(bytes_); }
  PageAlignedBlock(const PageAlignedBlock&) = delete;
  PageAlignedBlock& operator=(const PageAlignedBlock&) = delete;

  char* data() { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t page_bytes = 4096;
  char* bytes_;
  std::size_t size_;
};

int flush(Channel& channel) {
  if (channel.failure == 0 && !channel.unwritten.empty()) {
    channel.failure =
        service().write(channel.handle, channel.unwritten.data(), channel.unwritten.size());
    if (channel.failure == 0 && !channel.temporary_path.empty()) {
      channel.failure = service().start_writeback(channel.handle);
    }
  }
  channel.unwritten.clear();
  return channel.failure;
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

// Input comes from regular files only: a FIFO would keep the open or the reads waiting for a
// writer, and a device such as /dev/zero gives bytes without end. What was opened is looked
// at, not the name beforehand, so that nothing put in the file's place in between gets by.
int open_input(Channel& channel, const std::string& path) {
  if (int error = service().open(path, OpenKind::read, 0, channel.handle)) return error;
  FileInfo info;
  int error = service().inspect_handle(channel.handle, info);
  if (error == 0 && info.kind == FileKind::directory) error = EISDIR;
  if (error == 0 && info.kind != FileKind::regular) error = not_a_regular_file;
  if (error != 0) {
    service().close(channel.handle);
    return error;
  }
  channel.size_bytes = info.size_bytes;
  channel.buffer.clear();
  channel.taken = 0;
  channel.at_end = false;
  return 0;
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

}  // namespace

FileStatus ChannelTable::open_channel(int number, std::string_view path, FileMode mode,
                                      std::string_view backup_path, OutputTarget accepted) {
  Channel* channel = channel_at(number);
  if (channel == nullptr) return status_of(EBADF);
  if (channel->open) return status_of(EBUSY);
  Channel fresh;
  fresh.mode = mode;
  std::string native_path(path);
  int error = 0;
  switch (mode) {
    case FileMode::input:
      error = open_input(fresh, native_path);
      break;
    case FileMode::output:
      error = open_output(fresh, native_path, std::string(backup_path), accepted);
      break;
    case FileMode::append:
      error = service().open(native_path, OpenKind::append, new_file_permission_bits, fresh.handle);
      break;
  }
  if (error == not_a_regular_file) return {error, "Not a regular file"};
  if (error != 0) return status_of(error);
  fresh.open = true;
  *channel = std::move(fresh);
  return {};
}

Channel* ChannelTable::open_channel_for(int number, FileMode first, FileMode second) {
  Channel* channel = channel_at(number);
  if (channel == nullptr || !channel->open) return nullptr;
  if (channel->mode != first && channel->mode != second) return nullptr;
  return channel;
}

namespace {

// The next byte of an input channel, or -1 at the end of the file or after a failed read.
int next_byte(Channel& channel) {
  if (channel.taken >= channel.buffer.size()) {
    if (channel.at_end) return -1;
    channel.buffer.resize(read_block_bytes);
    std::size_t got = 0;
    int error = service().read(channel.handle, channel.buffer.data(), channel.buffer.size(), got);
    channel.buffer.resize(error == 0 ? got : 0);
    channel.bytes_read += static_cast<std::int64_t>(channel.buffer.size());
    channel.taken = 0;
    if (channel.buffer.empty()) {
      channel.at_end = true;
      channel.failure = error;
      return -1;
    }
  }
  return static_cast<unsigned char>(channel.buffer[channel.taken++]);
}

}  // namespace

FileStatus ChannelTable::write_bytes(int number, std::string_view text, std::string_view line_end) {
  Channel* channel = open_channel_for(number, FileMode::output, FileMode::append);
  if (channel == nullptr) return status_of(EBADF);
  if (channel->failure == 0) {
    channel->unwritten.append(text);
    channel->unwritten.append(line_end);
    if (channel->unwritten.size() >= write_block_bytes) flush(*channel);
  }
  return status_of(channel->failure);
}

bool file_exists(std::string_view path) {
  FileInfo info;
  if (service().inspect(std::string(path), FollowLinks::yes, info) != 0) return false;
  return info.kind != FileKind::missing && info.kind != FileKind::directory;
}

FileStatus delete_file(std::string_view path) {
  return status_of(service().remove(std::string(path)));
}

FileStatus rename_file(std::string_view from, std::string_view to) {
  return status_of(service().rename(std::string(from), std::string(to)));
}

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (lower(a[index]) != lower(b[index])) return false;
  }
  return true;
}

// The other files beside `path` whose names differ from its own only in the case of their
// letters, as full paths.
std::vector<std::string> case_variants(const std::string& path) {
  std::string directory = directory_of(path);
  std::string name = path.substr(directory.size());
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> variants;
  if (service().list_directory(directory.empty() ? "." : directory, entries) != 0) {
    return variants;
  }
  for (const DirectoryEntry& entry : entries) {
    if (entry.kind == FileKind::directory || entry.name == name) continue;
    if (same_ignoring_case(entry.name, name)) variants.push_back(directory + entry.name);
  }
  return variants;
}

bool same_file(const std::string& a, const std::string& b) {
  FileInfo first;
  FileInfo second;
  return service().inspect(a, FollowLinks::no, first) == 0 &&
         service().inspect(b, FollowLinks::no, second) == 0 && first.kind != FileKind::missing &&
         first.device == second.device && first.inode == second.inode;
}

}  // namespace

std::string file_ignoring_case(std::string_view path) {
  std::string exact(path);
  if (file_exists(exact)) return exact;
  std::vector<std::string> variants = case_variants(exact);
  return variants.size() == 1 && file_exists(variants.front()) ? variants.front() : exact;
}

FileStatus delete_case_variants(std::string_view path, std::string_view spared) {
  std::string exact(path);
  std::string spared_path(spared);
  for (const std::string& variant : case_variants(exact)) {
    // Where the file system ignores case, the variant is the file itself.
    if (same_file(variant, exact)) continue;
    if (!spared_path.empty() && (variant == spared_path || same_file(variant, spared_path))) {
      continue;
    }
    if (int error = service().remove(variant)) return status_of(error);
  }
  return {};
}

FileStatus ChannelTable::open(int channel, std::string_view path, FileMode mode) {
  return open_channel(channel, path, mode, "", OutputTarget::any);
}

FileStatus ChannelTable::open_regular_file(int channel, std::string_view path) {
  return open_channel(channel, path, FileMode::output, "", OutputTarget::regular_file);
}

FileStatus ChannelTable::open_keeping_backup(int channel, std::string_view path,
                                             std::string_view backup_path) {
  if (backup_path.empty()) return status_of(EINVAL);
  return open_channel(channel, path, FileMode::output, backup_path, OutputTarget::any);
}

FileStatus ChannelTable::close(int number) {
  Channel* channel = channel_at(number);
  if (channel == nullptr || !channel->open) return {};
  int error = 0;
  if (channel->mode == FileMode::input) {
    error = service().close(channel->handle);
  } else {
    error = close_output(*channel);
  }
  *channel = Channel{};
  return status_of(error);
}

std::string ChannelTable::read_field(int number) {
  Channel* channel = open_channel_for(number, FileMode::input, FileMode::input);
  if (channel == nullptr) return "";
  std::string field;
  auto keep = [&field](int byte) {
    if (field.size() < max_field_length) field.push_back(static_cast<char>(byte));
  };
  // No more bytes than a line of the loader takes, so that a file without a line end (or
  // a comma) is not read to its end for one field: past them the field ends, as a line would.
  std::size_t bytes_left = most_bytes_a_field_takes;
  auto take = [&bytes_left, channel] {
    if (bytes_left == 0) return -1;
    --bytes_left;
    return next_byte(*channel);
  };
  int byte = take();
  bool quoted = byte == '"';
  if (quoted) {
    for (byte = take(); byte >= 0 && byte != '"'; byte = take()) keep(byte);
    // What follows the closing quote up to the end of the field is dropped.
    if (byte == '"') byte = take();
    while (byte >= 0 && byte != ',' && byte != '\n') byte = take();
    return field;
  }
  bool carriage_return_held = false;
  for (; byte >= 0 && byte != ',' && byte != '\n'; byte = take()) {
    if (carriage_return_held) keep('\r');
    carriage_return_held = byte == '\r';
    if (!carriage_return_held) keep(byte);
  }
  // A CR ends the field only when a line end follows it.
  if (carriage_return_held && byte != '\n') keep('\r');
  return field;
}

FileStatus ChannelTable::write_text(int channel, std::string_view text) {
  return write_bytes(channel, text, "");
}

FileStatus ChannelTable::write_line(int channel, std::string_view text) {
  return write_bytes(channel, text, "\r\n");
}

LineLoad ChannelTable::load_lines(int number, std::int64_t max_lines, LineSink& sink) {
  LineLoad load;
  Channel* channel = open_channel_for(number, FileMode::input, FileMode::input);
  if (channel == nullptr) {
    load.status = status_of(EBADF);
    return load;
  }
  if (sink.takes_blocks() && channel->size_bytes >= 0 && channel->taken >= channel->buffer.size()) {
    return load_into_block(*channel, max_lines, sink);
  }
  LineSplitter splitter(max_lines);
  if (channel->size_bytes >= 0) {
    std::int64_t unread = channel->size_bytes - channel->bytes_read;
    sink.expect_bytes(unread + static_cast<std::int64_t>(channel->buffer.size() - channel->taken));
  }
  // Bytes that a read of fields left in the buffer come first.
  bool room_left = splitter.feed(std::string_view(channel->buffer.data() + channel->taken,
                                                  channel->buffer.size() - channel->taken),
                                 sink);
  channel->buffer.clear();
  channel->taken = 0;
  PageAlignedBlock block(read_block_bytes);
  int error = 0;
  while (room_left && !channel->at_end) {
    std::size_t got = 0;
    error = service().read(channel->handle, block.data(), block.size(), got);
    if (error != 0 || got == 0) {
      channel->at_end = true;
      break;
    }
    channel->bytes_read += static_cast<std::int64_t>(got);
    room_left = splitter.feed(std::string_view(block.data(), got), sink);
  }
  load.count = splitter.count();
  load.status = status_of(error);
  return load;
}

Channel* ChannelTable::channel_at(int number) {
  if (number < first_channel || number > last_channel) return nullptr;
  return &channels_[static_cast<std::size_t>(number)];
}

ChannelTable::~ChannelTable() {
  abandon_all();
}

void ChannelTable::abandon_all() {
  for (Channel& channel : channels_) {
    if (!channel.open) continue;
    service().close(channel.handle);
    if (!channel.temporary_path.empty()) service().remove(channel.temporary_path);
    channel = Channel{};
  }
}

bool ChannelTable::any_open() const {
  for (const Channel& channel : channels_) {
    if (channel.open) return true;
  }
  return false;
}

}  // namespace platform::files
