// The files of the command-line tools, on the file service and the channels of the program's
// own saves.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "interchange/files.h"
#include "platform/files/any_case_names.h"
#include "platform/files/channels.h"
#include "platform/files/file_service.h"

namespace interchange {
namespace {

namespace files = platform::files;

// Both numbers lie in the table's range of 1 to 9. They differ so that an index can be loaded
// through one while an output is open on the other.
constexpr int output_channel = 1;
constexpr int input_channel = 2;
constexpr std::size_t output_block_bytes = 1 << 20;

// Where output goes and what became of it. With to_file false, bytes go to standard output. The
// first error stays in failure, and empty means none so far.
struct Output {
  bool to_file = false;
  std::string pending;
  std::string failure;
};

// Made at first use and destroyed at normal exit, when the table's destructor abandons an output
// that finish_output never closed.
files::ChannelTable& channels() {
  static files::ChannelTable table;
  return table;
}

Output& output() {
  static Output state;
  return state;
}

// Hands bytes on at once. After the first failure everything later is dropped, so callers need not
// check each write: finish_output reports the error.
void send(std::string_view bytes) {
  Output& out = output();
  if (bytes.empty() || !out.failure.empty()) return;
  if (out.to_file) {
    runtime::FileStatus status = channels().write_text(output_channel, bytes);
    if (!status.ok()) out.failure = status.error_text;
  } else {
    int failed = files::file_service().write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (failed != 0) out.failure = files::error_text(failed);
  }
}

// Clears pending even when the send failed, so text does not pile up behind a broken output.
void flush_output() {
  Output& out = output();
  send(out.pending);
  out.pending.clear();
}

}  // namespace

// Returns the error text, empty on success. The load's own status is what is reported; the input
// channel is closed whether or not the load failed, which frees it for the next call.
std::string load_index_lines(std::string_view path, runtime::LineSink& sink) {
  runtime::FileStatus status = channels().open(input_channel, path, runtime::FileMode::input);
  if (!status.ok()) return status.error_text;
  runtime::LineLoad load = channels().load_lines(input_channel, INT64_MAX, sink);
  channels().close(input_channel);
  return load.status.error_text;
}

// Reads a file, or standard input for "-", which is never closed here. If a read fails, bytes
// keeps what arrived before the failure, so the returned text must be checked.
std::string read_whole_input(std::string_view path, std::string& bytes) {
  bytes.clear();
  int handle = STDIN_FILENO;
  files::FileService& service = files::file_service();
  if (path != "-") {
    int error = service.open(std::string(path), files::OpenKind::read, 0, handle);
    if (error != 0) return files::error_text(error);
    files::FileInfo info;
    if (service.inspect_handle(handle, info) == 0 && info.kind == files::FileKind::directory) {
      service.close(handle);
      return files::error_text(EISDIR);
    }
  }
  std::string error;
  try {
    constexpr std::size_t smallest_block = 1 << 20;
    files::FileInfo info;
    std::size_t block = smallest_block;
    // A regular file of 3,000,000 bytes gets a block of 3,000,001: once the content is in, the
    // spare byte gives the last read room to report the end without doubling the string. Smaller
    // files and pipes start with 1 MiB.
    if (service.inspect_handle(handle, info) == 0 && info.kind == files::FileKind::regular) {
      // Read at once into the room for the whole file (and one more byte to see its end).
      block = std::max(block, static_cast<std::size_t>(info.size_bytes) + 1);
    }
    std::size_t used = 0;
    bytes.resize(block);
    for (;;) {
      // The room must not be zero: a read of no bytes would look like the end of the input.
      if (used == bytes.size()) bytes.resize(bytes.size() * 2);
      std::size_t got = 0;
      int failed = service.read(handle, bytes.data() + used, bytes.size() - used, got);
      if (failed != 0) {
        error = files::error_text(failed);
        break;
      }
      if (got == 0) break;
      used += got;
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    // Gives the memory back before the exception goes on, as clear() might keep the capacity.
    bytes = std::string();
    if (path != "-") service.close(handle);
    throw;
  }
  if (path != "-") service.close(handle);
  return error;
}

std::string today_text() {
  std::time_t now = std::time(nullptr);
  bool given_time = false;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    std::string_view given = epoch;
    long long seconds = 0;
    auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), seconds);
    // The whole value must be a number: "86400" gives 1970-01-02, while "86400x" is ignored and
    // the clock's local date is used.
    if (error == std::errc() && end == given.data() + given.size() && !given.empty()) {
      now = static_cast<std::time_t>(seconds);
      given_time = true;
    }
  }
  // A time given for reproducible output is read in UTC, as its convention has it.
  std::tm calendar{};
  std::tm* made = given_time ? ::gmtime_r(&now, &calendar) : ::localtime_r(&now, &calendar);
  if (made == nullptr) return "";
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &calendar);
  return text;
}

namespace {

// The one input shared by open_input, read_input, input_size_bytes and close_input; -1 when none
// is open.
int& input_handle() {
  static int handle = -1;
  return handle;
}

}  // namespace

// Refuses directories but, unlike the channels, takes pipes and devices. Close one input before
// opening the next, as the shared handle is overwritten.
std::string open_input(std::string_view path) {
  files::FileService& service = files::file_service();
  input_handle() = STDIN_FILENO;
  if (path == "-") return "";
  int handle = -1;
  int error = service.open(std::string(path), files::OpenKind::read, 0, handle);
  if (error != 0) return files::error_text(error);
  files::FileInfo info;
  if (service.inspect_handle(handle, info) == 0 && info.kind == files::FileKind::directory) {
    service.close(handle);
    return files::error_text(EISDIR);
  }
  input_handle() = handle;
  return "";
}

// The end of the input shows as got being 0 with an empty return; a failure returns its text.
std::string read_input(char* into, std::size_t room, std::size_t& got) {
  got = 0;
  int failed = files::file_service().read(input_handle(), into, room, got);
  return failed == 0 ? "" : files::error_text(failed);
}

// Zero stands for an empty file and for an unknown size alike, so it can only serve as a hint. It
// is the size of the whole file, not of what is left to read.
std::size_t input_size_bytes() {
  files::FileInfo info;
  if (files::file_service().inspect_handle(input_handle(), info) != 0 ||
      info.kind != files::FileKind::regular || info.size_bytes < 0) {
    return 0;
  }
  return static_cast<std::size_t>(info.size_bytes);
}

void close_input() {
  if (input_handle() != STDIN_FILENO && input_handle() >= 0) {
    files::file_service().close(input_handle());
  }
  input_handle() = -1;
}

// Looks at the last byte alone: "a\nb" gives true, "a\n" false. Since last starts as a line end
// and got as 0, an empty, unreadable or non-regular file gives false.
bool has_text_after_last_line_end(std::string_view path) {
  files::FileService& service = files::file_service();
  int handle = -1;
  if (service.open(std::string(path), files::OpenKind::read, 0, handle) != 0) return false;
  files::FileInfo info;
  char last = '\n';
  std::size_t got = 0;
  if (service.inspect_handle(handle, info) == 0 && info.kind == files::FileKind::regular &&
      info.size_bytes > 0) {
    service.read_at(handle, info.size_bytes - 1, &last, 1, got);
  }
  service.close(handle);
  return got == 1 && last != '\n';
}

bool file_exists(std::string_view path) {
  return files::file_exists(path);
}

bool same_file(std::string_view first, std::string_view second) {
  return files::same_file(std::string(first), std::string(second), files::FollowLinks::yes);
}

bool standard_output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

// An empty path selects standard output. Starting afresh discards pending text and any earlier
// failure. A successful open must be followed by finish_output or abandon_output.
std::string open_output(std::string_view path) {
  Output& out = output();
  out = Output{};
  if (path.empty()) return "";
  runtime::FileStatus status = channels().open(output_channel, path, runtime::FileMode::output);
  if (!status.ok()) return status.error_text;
  out.to_file = true;
  return "";
}

// Without a backup path only a regular file is accepted as the target. An empty path does not mean
// standard output here.
std::string open_index_output(std::string_view path, std::string_view backup_path) {
  Output& out = output();
  out = Output{};
  runtime::FileStatus status =
      backup_path.empty() ? channels().open_regular_file(output_channel, path)
                          : channels().open_keeping_backup(output_channel, path, backup_path);
  if (!status.ok()) return status.error_text;
  out.to_file = true;
  return "";
}

void write_output(std::string_view bytes) {
  Output& out = output();
  // Large texts go as they are, after what waits; small ones wait to make a block.
  constexpr std::size_t large_text_bytes = 64 << 10;
  // With 1,000,000 bytes waiting, a text of 50,000 would pass 1,048,576, so the waiting bytes are
  // sent and the 50,000 begin the next block.
  if (bytes.size() < large_text_bytes && out.pending.size() + bytes.size() < output_block_bytes) {
    out.pending.append(bytes);
    return;
  }
  flush_output();
  if (bytes.size() < large_text_bytes) {
    out.pending.append(bytes);
  } else {
    send(bytes);
  }
}

// Sends what waits, then closes the channel even after a failed write, so that it is free again.
// The earliest error wins over the one from the close.
std::string finish_output() {
  flush_output();
  Output& out = output();
  if (out.to_file) {
    runtime::FileStatus closed = channels().close(output_channel);
    if (out.failure.empty()) out.failure = closed.error_text;
  }
  // Copied first, because the reset below wipes the state that out refers to.
  std::string failure = out.failure;
  out = Output{};
  return failure;
}

// Closes the input channel too, if open. Pending text is dropped, but bytes already sent to
// standard output stay there.
void abandon_output() {
  channels().abandon_all();
  output() = Output{};
}

void delete_case_variants(std::string_view path, std::string_view spared) {
  files::delete_case_variants(path, spared);
}

}  // namespace interchange
