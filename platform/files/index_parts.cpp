// An index file read in parts, one thread a part, for the subcommands that look at every line
// once (interchange::read_index_in_parts). Each thread reads its part into a buffer of its own,
// a few hundred kilobytes at a time, and hands over the whole lines that start in the part: it
// leaves the line that starts before its part to the part before, and reads on past its end to
// finish its own last line. The buffer is used again for every read, so that it stays in the
// processor's cache and no fresh memory is asked for.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "interchange/files.h"
#include "platform/files/channel_basics.h"
#include "platform/files/file_service.h"

namespace interchange {
namespace {

namespace files = platform::files;

constexpr std::size_t read_bytes = std::size_t{512} * 1024;
constexpr std::size_t least_part_bytes = std::size_t{2} * 1024 * 1024;
constexpr std::size_t most_parts = 8;
constexpr std::size_t page_bytes = 4096;

// Memory on a page boundary: the kernel copies a file's bytes into it faster.
class ReadBuffer {
 public:
  explicit ReadBuffer(std::size_t size) { grow(size); }
  ~ReadBuffer() { std::free(bytes_); }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  char* data() { return bytes_; }
  std::size_t size() const { return size_; }
  // Room for `size` bytes, the first `kept` of them kept.
  void grow(std::size_t size, std::size_t kept = 0) {
    auto* grown = static_cast<char*>(std::aligned_alloc(page_bytes, size));
    if (grown == nullptr) throw std::bad_alloc();
    if (kept > 0) std::memcpy(grown, bytes_, kept);
    std::free(bytes_);
    bytes_ = grown;
    size_ = size;
  }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

struct Part {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  int error = 0;
  bool out_of_memory = false;
};

// The lines that start in [part.begin, part.end), handed over in the file's order.
void read_part(int handle, std::size_t number, Part& part, PartReader& reader) {
  ReadBuffer buffer(read_bytes);
  // The file offset of buffer[0], how many bytes the buffer holds, and where in it the next
  // line starts (once the line begun before the part is passed).
  std::int64_t offset = part.begin > 0 ? part.begin - 1 : 0;
  std::size_t held = 0;
  std::size_t line_start = 0;
  bool line_found = part.begin == 0;
  while (true) {
    if (held == buffer.size()) {
      if (line_start > 0) {
        std::memmove(buffer.data(), buffer.data() + line_start, held - line_start);
        offset += static_cast<std::int64_t>(line_start);
        held -= line_start;
        line_start = 0;
      } else {
        buffer.grow(buffer.size() * 2, held);
      }
    }
    // Past its end a part reads no more than it needs to find its last line's end.
    const std::int64_t read_at = offset + static_cast<std::int64_t>(held);
    const auto to_end = static_cast<std::size_t>(std::max<std::int64_t>(part.end - read_at, 0));
    const std::size_t wanted = std::min(buffer.size() - held, std::max(to_end, page_bytes));
    std::size_t got = 0;
    part.error = files::file_service().read_at(handle, read_at, buffer.data() + held, wanted, got);
    if (part.error != 0 || got == 0) return;
    std::string_view bytes(buffer.data(), held + got);
    if (!line_found) {
      // The byte before the part ends the line that starts before it.
      std::size_t line_end = bytes.find('\n', held);
      held += got;
      if (line_end == std::string_view::npos) {
        // No LF up to the part's last byte: no line starts in it.
        if (offset + static_cast<std::int64_t>(held) >= part.end) return;
        line_start = held;
        continue;
      }
      line_start = line_end + 1;
      line_found = true;
    } else {
      held += got;
    }
    // The lines of the part stop at the first one that starts at or after its end.
    const std::int64_t end_in_buffer = part.end - offset;
    if (static_cast<std::int64_t>(line_start) >= end_in_buffer) return;
    std::size_t last_line_end = bytes.rfind('\n');
    if (last_line_end == std::string_view::npos || last_line_end < line_start) continue;
    std::size_t lines_end = last_line_end + 1;
    bool last = false;
    if (static_cast<std::int64_t>(lines_end) >= end_in_buffer) {
      // The line that holds the part's last byte is its last.
      lines_end = bytes.find('\n', static_cast<std::size_t>(end_in_buffer - 1)) + 1;
      last = true;
    }
    reader.take_lines(number, bytes.substr(line_start, lines_end - line_start));
    if (last) return;
    line_start = lines_end;
  }
}

void read_part_safely(int handle, std::size_t number, Part& part, PartReader& reader) {
  try {
    read_part(handle, number, part, reader);
  } catch (const std::bad_alloc&) {
    part.out_of_memory = true;
  }
}

}  // namespace

std::string read_index_in_parts(std::string_view path, PartReader& reader) {
  int handle = -1;
  files::FileInfo info;
  if (int error = files::open_regular_input(std::string(path), handle, info)) {
    return files::status_of(error).error_text;
  }
  const auto size = static_cast<std::size_t>(std::max<std::int64_t>(info.size_bytes, 0));
  const std::size_t count = std::clamp(std::min(files::cores_to_run_on(), size / least_part_bytes),
                                       std::size_t{1}, most_parts);
  std::vector<Part> parts(count);
  for (std::size_t number = 0; number < count; ++number) {
    parts[number].begin = static_cast<std::int64_t>(size * number / count);
    parts[number].end = static_cast<std::int64_t>(size * (number + 1) / count);
  }
  // The last part reads to the end of the file, should it have grown since it was looked at.
  parts.back().end = INT64_MAX;
  reader.begin_parts(count);
  std::vector<std::thread> threads;
  std::size_t started = 1;
  for (; started < count; ++started) {
    try {
      threads.emplace_back(read_part_safely, handle, started, std::ref(parts[started]),
                           std::ref(reader));
    } catch (const std::system_error&) {
      break;
    }
  }
  read_part_safely(handle, 0, parts[0], reader);
  for (std::size_t left = started; left < count; ++left) {
    read_part_safely(handle, left, parts[left], reader);
  }
  for (std::thread& thread : threads) thread.join();
  files::file_service().close(handle);
  for (const Part& part : parts) {
    if (part.out_of_memory) return "too large to be held in memory";
    if (part.error != 0) return files::error_text(part.error);
  }
  return "";
}

}  // namespace interchange
