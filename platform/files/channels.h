#pragma once
// The numbered file channels (1 to 9) of a run, on the file service: the contract of each call
// is that of its runtime function in app/runtime/files.h (app/runtime/block_load.h for the
// loader into one block).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/block_load.h"
#include "app/runtime/files.h"

namespace platform::files {

// What an output channel may be opened onto.
enum class OutputTarget { any, regular_file };

struct Channel {
  bool open = false;
  runtime::FileMode mode = runtime::FileMode::input;
  int handle = -1;

  // Input: bytes read and not yet taken, and the file's size when it has one (else -1).
  std::int64_t size_bytes = -1;
  std::int64_t modified_ns = 0;
  std::int64_t bytes_read = 0;
  std::vector<char> buffer;
  std::size_t taken = 0;
  bool at_end = false;

  // Output: bytes not yet handed to the file, and the first failure, which every later write
  // and the close report.
  std::string unwritten;
  int failure = 0;
  std::string target_path;     // the file that close puts in place (symbolic links followed)
  std::string temporary_path;  // "" when writing straight to the target
  bool target_existed = false;
  std::string backup_path;  // "" when no backup is kept
};

class ChannelTable {
 public:
  ChannelTable() = default;
  // Abandons whatever is still open.
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  runtime::FileStatus open(int channel, std::string_view path, runtime::FileMode mode);
  runtime::FileStatus open_regular_file(int channel, std::string_view path);
  runtime::FileStatus open_keeping_backup(int channel, std::string_view path,
                                          std::string_view backup_path);
  runtime::FileStatus close(int channel);
  std::string read_field(int channel);
  runtime::FileStatus write_text(int channel, std::string_view text);
  runtime::FileStatus write_line(int channel, std::string_view text);
  runtime::LineLoad load_lines(int channel, std::int64_t max_lines, runtime::LineSink& sink);
  runtime::LineLoad load_lines_into_block(int channel, std::int64_t max_lines,
                                          runtime::BlockSink& sink);

  // Closes every open channel without putting any output in place, as when a run ends in the
  // middle of a command: the files that output would have replaced stay as they were, and no
  // new file is left beside them.
  void abandon_all();
  bool any_open() const;

 private:
  Channel* channel_at(int number);
  Channel* open_channel_for(int number, runtime::FileMode first, runtime::FileMode second);
  runtime::FileStatus open_channel(int number, std::string_view path, runtime::FileMode mode,
                                   std::string_view backup_path, OutputTarget accepted);
  runtime::FileStatus write_bytes(int number, std::string_view text, std::string_view line_end);

  std::array<Channel, 10> channels_;
};

// What needs no channel.
bool file_exists(std::string_view path);
runtime::FileStatus delete_file(std::string_view path);
runtime::FileStatus rename_file(std::string_view from, std::string_view to);

}  // namespace platform::files
