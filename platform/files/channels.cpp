// The numbered file channels on the file service: the table of channels, opening and closing
// them, writing, and the line loader's way in. The safe save of an output channel is in
// safe_save.cpp, the field reader in field_reader.cpp, the loader into one block in
// block_loader.cpp. Devices are written directly; append channels append.

#include "platform/files/channels.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "platform/files/block_loader.h"
#include "platform/files/channel_basics.h"
#include "platform/files/file_service.h"
#include "platform/files/line_splitter.h"
#include "platform/files/safe_save.h"

namespace platform::files {

namespace {

using runtime::BlockSink;
using runtime::FileMode;
using runtime::FileStatus;
using runtime::LineLoad;
using runtime::LineSink;

constexpr int first_channel = 1;
constexpr int last_channel = 9;
constexpr std::size_t write_block_bytes = std::size_t{256} * 1024;

FileService& service() {
  return file_service();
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

// Input comes from regular files only: a FIFO would keep the open or the reads waiting for a
// writer, and a device such as /dev/zero gives bytes without end. What was opened is looked
// at, not the name beforehand, so that nothing put in the file's place in between gets by.
int open_input(Channel& channel, const std::string& path) {
  FileInfo info;
  if (int error = open_regular_input(path, channel.handle, info)) return error;
  channel.size_bytes = info.size_bytes;
  channel.modified_ns = info.modified_ns;
  channel.buffer.clear();
  channel.taken = 0;
  channel.at_end = false;
  return 0;
}

}  // namespace

int open_regular_input(const std::string& path, int& handle, FileInfo& info) {
  if (int error = service().open(path, OpenKind::read, 0, handle)) return error;
  int error = service().inspect_handle(handle, info);
  if (error == 0 && info.kind == FileKind::directory) error = EISDIR;
  if (error == 0 && info.kind != FileKind::regular) error = not_a_regular_file;
  if (error != 0) service().close(handle);
  return error;
}

namespace {

// A load with the file as it was opened.
LineLoad stamped(const Channel& channel, LineLoad load) {
  load.file_size_bytes = channel.size_bytes;
  load.file_modified_ns = channel.modified_ns;
  return load;
}

// The lines of the rest of the file through the splitter, copied into the sink one by one.
LineLoad load_line_by_line(Channel& channel, std::int64_t max_lines, LineSink& sink) {
  LineLoad load;
  LineSplitter splitter(max_lines);
  if (channel.size_bytes >= 0) {
    std::int64_t unread = channel.size_bytes - channel.bytes_read;
    sink.expect_bytes(unread + static_cast<std::int64_t>(channel.buffer.size() - channel.taken));
  }
  // Bytes that a read of fields left in the buffer come first.
  bool room_left = splitter.feed(std::string_view(channel.buffer.data() + channel.taken,
                                                  channel.buffer.size() - channel.taken),
                                 sink);
  channel.buffer.clear();
  channel.taken = 0;
  PageAlignedBlock block(read_block_bytes);
  int error = 0;
  while (room_left && !channel.at_end) {
    std::size_t got = 0;
    error = service().read(channel.handle, block.data(), block.size(), got);
    if (error != 0 || got == 0) {
      channel.at_end = true;
      break;
    }
    channel.bytes_read += static_cast<std::int64_t>(got);
    room_left = splitter.feed(std::string_view(block.data(), got), sink);
  }
  load.count = splitter.count();
  load.status = status_of(error);
  return load;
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

FileStatus ChannelTable::write_bytes(int number, std::string_view text, std::string_view line_end) {
  Channel* channel = open_channel_for(number, FileMode::output, FileMode::append);
  if (channel == nullptr) return status_of(EBADF);
  if (channel->failure == 0 && line_end.empty() && text.size() >= write_block_bytes) {
    // A large text goes to the file as it is, not copied into the buffer first.
    flush(*channel);
    write_out(*channel, text);
  } else if (channel->failure == 0) {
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

FileStatus ChannelTable::write_text(int channel, std::string_view text) {
  return write_bytes(channel, text, "");
}

FileStatus ChannelTable::write_line(int channel, std::string_view text) {
  return write_bytes(channel, text, "\r\n");
}

LineLoad ChannelTable::load_lines(int number, std::int64_t max_lines, LineSink& sink) {
  Channel* channel = open_channel_for(number, FileMode::input, FileMode::input);
  if (channel == nullptr) return {0, status_of(EBADF)};
  return stamped(*channel, load_line_by_line(*channel, max_lines, sink));
}

LineLoad ChannelTable::load_lines_into_block(int number, std::int64_t max_lines, BlockSink& sink) {
  Channel* channel = open_channel_for(number, FileMode::input, FileMode::input);
  if (channel == nullptr) return {0, status_of(EBADF)};
  if (channel->size_bytes >= 0 && channel->taken >= channel->buffer.size()) {
    return stamped(*channel, load_into_block(*channel, max_lines, sink));
  }
  return stamped(*channel, load_line_by_line(*channel, max_lines, sink));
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
