// The line loader over a file of known size. The file is read straight into one block in
// parts, one thread a part, and each thread then splits its own part: it counts the pieces of
// the lines that end in it, a running sum over the parts gives each its first slot, and each
// fills its slots. Only the line that crosses into a part from the one before is worked out
// apart, from where the earlier part's last line ended.

#include "platform/files/block_loader.h"

#include <sched.h>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files/channel_basics.h"
#include "platform/files/file_service.h"
#include "platform/files/line_splitter.h"

namespace platform::files {
namespace {

using runtime::BlockSink;
using runtime::LineLoad;
using runtime::LinePiece;
using runtime::LoadedBlock;

FileService& service() {
  return file_service();
}

class PageAlignedBuffer {
 public:
  explicit PageAlignedBuffer(std::size_t size)
      : bytes_(static_cast<char*>(std::aligned_alloc(4096, size))) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }
  ~PageAlignedBuffer() { std::free(bytes_); }
  PageAlignedBuffer(const PageAlignedBuffer&) = delete;
  PageAlignedBuffer& operator=(const PageAlignedBuffer&) = delete;
  char* data() { return bytes_; }

 private:
  char* bytes_;
};

constexpr std::size_t small_page_bytes = 4096;
constexpr std::size_t huge_page_bytes = std::size_t{2} * 1024 * 1024;
constexpr std::size_t block_read_bytes = std::size_t{4} * 1024 * 1024;
// The most bytes of a file that a slot can take: a piece of 261 characters and a line end.
constexpr std::int64_t most_bytes_a_slot_takes = 263;

std::size_t round_up(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

void release_large_block(char* bytes, std::size_t size) {
  if (bytes != nullptr && size > 0) ::munmap(bytes, round_up(size, small_page_bytes));
}

// Memory for a whole file's bytes, on a huge page boundary and asked to be backed by huge
// pages: the kernel then hands over (and clears) a few dozen pages instead of thousands.
// Fresh anonymous memory, not the file mapped: a program truncating the file meanwhile
// cannot take the bytes away.
LoadedBlock allocate_large_block(std::size_t size) {
  LoadedBlock block;
  if (size == 0) return block;
  std::size_t kept = round_up(size, small_page_bytes);
  std::size_t mapped = kept + huge_page_bytes;
  void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return block;
  char* first = static_cast<char*>(start);
  auto address = reinterpret_cast<std::uintptr_t>(start);
  std::size_t head = round_up(address, huge_page_bytes) - address;
  if (head > 0) ::munmap(first, head);
  std::size_t tail = mapped - head - kept;
  if (tail > 0) ::munmap(first + head + kept, tail);
  ::madvise(first + head, kept, MADV_HUGEPAGE);
  return {first + head, size, release_large_block};
}

// Gives back the pages past the first `size` bytes.
void shrink_large_block(LoadedBlock& block, std::size_t size) {
  if (block.bytes == nullptr || size >= block.size) return;
  std::size_t kept = round_up(size, small_page_bytes);
  std::size_t had = round_up(block.size, small_page_bytes);
  if (kept < had) ::munmap(block.bytes + kept, had - kept);
  block.size = size;
  if (size == 0) block = LoadedBlock{};
}

// Whether an LF comes before the end of the file: the bytes are read and let go.
bool line_end_follows(Channel& channel, int& error) {
  PageAlignedBuffer block(read_block_bytes);
  while (true) {
    std::size_t got = 0;
    error = service().read(channel.handle, block.data(), read_block_bytes, got);
    if (error != 0 || got == 0) {
      channel.at_end = true;
      return false;
    }
    channel.bytes_read += static_cast<std::int64_t>(got);
    if (std::memchr(block.data(), '\n', got) != nullptr) return true;
  }
}

constexpr std::size_t least_part_bytes = std::size_t{4} * 1024 * 1024;
constexpr std::size_t most_read_threads = 8;

// A part of the file read into its place in the block, and what splitting it found.
struct ReadPart {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t got = 0;
  int error = 0;

  // Over the bytes got: the first and the last LF, and the pieces of the lines between them.
  bool has_line_end = false;
  std::size_t first_line_end = 0;
  std::size_t last_line_end = 0;
  std::uint64_t inner_pieces = 0;

  // Where the line that the first LF ends starts (maybe in an earlier part), and its first
  // slot.
  std::size_t line_start = 0;
  std::uint64_t first_slot = 0;

  // The end of the last piece stored that is not empty; 0 when none.
  std::size_t stored_end = 0;
  // Whether its lines go into slots: it holds a line end, comes no later than a part that came
  // short, and its first slot is below the most.
  bool to_fill = false;
};

void read_part(int handle, std::int64_t file_offset, char* block, ReadPart& part) {
  while (part.begin + part.got < part.end) {
    std::size_t got = 0;
    std::size_t at = part.begin + part.got;
    part.error = service().read_at(handle, file_offset + static_cast<std::int64_t>(at), block + at,
                                   part.end - at, got);
    if (part.error != 0 || got == 0) return;
    part.got += got;
  }
}

// The end of a line's text: one CR directly before its LF is not part of it.
std::size_t text_end(const char* block, std::size_t start, std::size_t line_end) {
  return line_end > start && block[line_end - 1] == '\r' ? line_end - 1 : line_end;
}

std::uint64_t pieces_of(const char* block, std::size_t start, std::size_t line_end) {
  std::size_t length = text_end(block, start, line_end) - start;
  return length == 0 ? 1 : (length + max_piece_length - 1) / max_piece_length;
}

// The LFs among 64 bytes, bit i for byte i.
std::uint64_t line_end_mask(const char* at) {
#if defined(__SSE2__)
  const __m128i line_end = _mm_set1_epi8('\n');
  auto sixteen = [&](int index) {
    __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + std::ptrdiff_t{16} * index));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_end)));
    return std::uint64_t{bits} << (16 * index);
  };
  return sixteen(0) | sixteen(1) | sixteen(2) | sixteen(3);
#else
  std::uint64_t mask = 0;
  for (int index = 0; index < 64; ++index) mask |= std::uint64_t{at[index] == '\n'} << index;
  return mask;
#endif
}

// Calls visit(place) for each LF in block[from, to), in order, until it returns false: 64
// bytes a step rather than a search started for each line of 77.
template <typename Visit>
void each_line_end(const char* block, std::size_t from, std::size_t to, Visit visit) {
  std::size_t at = from;
  for (; at + 64 <= to; at += 64) {
    for (std::uint64_t mask = line_end_mask(block + at); mask != 0; mask &= mask - 1) {
      if (!visit(at + static_cast<std::size_t>(__builtin_ctzll(mask)))) return;
    }
  }
  for (; at < to; ++at) {
    if (block[at] == '\n' && !visit(at)) return;
  }
}

void count_pieces(const char* block, ReadPart& part) {
  std::size_t start = 0;
  std::uint64_t pieces = 0;
  each_line_end(block, part.begin, part.begin + part.got, [&](std::size_t line_end) {
    if (!part.has_line_end) {
      part.has_line_end = true;
      part.first_line_end = line_end;
    } else {
      pieces += pieces_of(block, start, line_end);
    }
    start = line_end + 1;
    return true;
  });
  if (!part.has_line_end) return;
  part.last_line_end = start - 1;
  part.inner_pieces = pieces;
}

// The pieces of the lines that end in the part, into their slots, none at or past max_slots.
void fill_slots(const char* block, ReadPart& part, std::uint64_t max_slots, BlockSink& sink) {
  // Small enough that the stacks of the reader threads, which stay after them, cost little.
  constexpr std::size_t batch_size = 512;
  LinePiece batch[batch_size];
  std::size_t batched = 0;
  std::uint64_t batch_slot = part.first_slot;
  std::uint64_t slot = part.first_slot;
  // Stores the line and says whether slots are left for the next.
  auto place_line = [&](std::size_t start, std::size_t line_end) {
    std::size_t end = text_end(block, start, line_end);
    std::size_t piece = start;
    do {
      std::size_t length = std::min(end - piece, max_piece_length);
      if (batched == batch_size) {
        sink.place_pieces(batch_slot, batch, batched);
        batch_slot += batched;
        batched = 0;
      }
      batch[batched++] = {piece, static_cast<std::uint32_t>(length)};
      ++slot;
      if (length > 0) part.stored_end = piece + length;
      piece += length;
    } while (piece < end && slot < max_slots);
    return slot < max_slots;
  };
  if (place_line(part.line_start, part.first_line_end)) {
    std::size_t start = part.first_line_end + 1;
    each_line_end(block, start, part.last_line_end + 1, [&](std::size_t line_end) {
      bool more = place_line(start, line_end);
      start = line_end + 1;
      return more;
    });
  }
  if (batched > 0) sink.place_pieces(batch_slot, batch, batched);
}

// Runs first(part) for each part, one thread a part, then meet() once, then then(part) for
// each part on the same threads: a thread is started once for both. The parts that no thread
// could be made for are worked on here, after the first.
template <typename First, typename Meet, typename Then>
void on_threads(std::vector<ReadPart>& parts, First first, Meet meet, Then then) {
  if (parts.empty()) return;
  auto completion = [&meet]() noexcept { meet(); };
  std::barrier meeting(static_cast<std::ptrdiff_t>(parts.size()), completion);
  auto work = [&](ReadPart& part) {
    first(part);
    meeting.arrive_and_wait();
    then(part);
  };
  std::vector<std::thread> threads;
  std::size_t here_from = parts.size();
  for (std::size_t index = 1; index < parts.size(); ++index) {
    try {
      threads.emplace_back(work, std::ref(parts[index]));
    } catch (const std::system_error&) {
      here_from = index;
      break;
    }
  }
  first(parts[0]);
  for (std::size_t index = here_from; index < parts.size(); ++index) first(parts[index]);
  meeting.wait(meeting.arrive(static_cast<std::ptrdiff_t>(1 + parts.size() - here_from)));
  then(parts[0]);
  for (std::size_t index = here_from; index < parts.size(); ++index) then(parts[index]);
  for (std::thread& thread : threads) thread.join();
}

std::vector<ReadPart> parts_of(std::size_t size) {
  std::size_t count = std::min({cores_to_run_on(), most_read_threads, size / least_part_bytes});
  count = std::max<std::size_t>(count, 1);
  std::size_t part_bytes = round_up((size + count - 1) / count, huge_page_bytes);
  std::vector<ReadPart> parts;
  for (std::size_t begin = 0; begin < size; begin += part_bytes) {
    parts.push_back({.begin = begin, .end = std::min(size, begin + part_bytes)});
  }
  return parts;
}

// The whole rest of the file, `size` bytes from the channel's place, read and split in
// parallel, so that the kernel's copying, the clearing of the block's fresh pages and the
// search for line ends go on on every core. A part that comes short (a file cut meanwhile) or
// fails ends what is taken: the lines ending before its end are stored.
LineLoad load_in_parallel(Channel& channel, std::int64_t max_lines, char* block, std::size_t size,
                          BlockSink& sink, std::size_t& stored_end) {
  std::vector<ReadPart> parts = parts_of(size);
  const int handle = channel.handle;
  const std::int64_t file_offset = channel.bytes_read;
  const auto max_slots = static_cast<std::uint64_t>(max_lines);
  int error = 0;
  std::size_t filled = 0;
  std::uint64_t slots = 0;
  std::exception_ptr failure;
  auto read_and_count = [=](ReadPart& part) {
    read_part(handle, file_offset, block, part);
    count_pieces(block, part);
  };
  // On one thread, all the parts read: the running sum of their pieces, and the slots made.
  auto number_the_slots = [&] {
    std::size_t line_start = 0;
    for (ReadPart& part : parts) {
      filled = part.begin + part.got;
      error = part.error;
      if (part.has_line_end) {
        part.line_start = line_start;
        part.first_slot = slots;
        slots += pieces_of(block, line_start, part.first_line_end) + part.inner_pieces;
        line_start = part.last_line_end + 1;
        part.to_fill = part.first_slot < max_slots;
      }
      if (part.error != 0 || part.begin + part.got < part.end) break;
    }
    slots = std::min(slots, max_slots);
    try {
      sink.make_slots(static_cast<std::size_t>(slots));
    } catch (...) {
      failure = std::current_exception();
    }
  };
  auto fill = [&, block, max_slots](ReadPart& part) {
    if (part.to_fill && !failure) fill_slots(block, part, max_slots, sink);
  };
  on_threads(parts, read_and_count, number_the_slots, fill);
  if (failure) std::rethrow_exception(failure);
  channel.bytes_read += static_cast<std::int64_t>(filled);
  channel.at_end = true;
  stored_end = 0;
  for (const ReadPart& part : parts) {
    if (part.to_fill) stored_end = std::max(stored_end, part.stored_end);
  }
  LineLoad load;
  load.count = static_cast<std::int64_t>(slots);
  load.status = status_of(error);
  return load;
}

}  // namespace

std::size_t cores_to_run_on() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&cores)));
}

LineLoad load_into_block(Channel& channel, std::int64_t max_lines, BlockSink& sink) {
  LineLoad load;
  std::int64_t unread = std::max<std::int64_t>(0, channel.size_bytes - channel.bytes_read);
  sink.expect_bytes(unread);
  if (max_lines <= 0) return load;
  bool bounded_by_slots = max_lines < (unread - 1) / most_bytes_a_slot_takes;
  auto room =
      static_cast<std::size_t>(bounded_by_slots ? max_lines * most_bytes_a_slot_takes + 1 : unread);
  LoadedBlock block = allocate_large_block(room);
  if (room > 0 && block.bytes == nullptr) {
    load.status = status_of(ENOMEM);
    return load;
  }
  if (!bounded_by_slots && room >= 2 * least_part_bytes && sink.takes_pieces_in_parallel()) {
    std::size_t stored_end = 0;
    load = load_in_parallel(channel, max_lines, block.bytes, room, sink, stored_end);
    shrink_large_block(block, stored_end);
    sink.take_block(block);
    return load;
  }
  BlockSplitter splitter(max_lines);
  std::size_t filled = 0;
  int error = 0;
  while (filled < room && !splitter.full() && !channel.at_end) {
    std::size_t got = 0;
    std::size_t wanted = std::min(block_read_bytes, room - filled);
    error = service().read(channel.handle, block.bytes + filled, wanted, got);
    if (error != 0 || got == 0) {
      channel.at_end = true;
      break;
    }
    filled += got;
    channel.bytes_read += static_cast<std::int64_t>(got);
    splitter.scan(block.bytes, filled, sink);
  }
  // A block that the slots bounded ends in a line longer than the slots left can take, or
  // in nothing: that line is stored only if an LF ends it somewhere.
  if (bounded_by_slots && filled == room && !splitter.full() && line_end_follows(channel, error)) {
    splitter.end_line_beyond_block(filled, sink);
  }
  // Only what the lines stored need is kept: not a last line without its LF, nor what lies
  // past the slots.
  shrink_large_block(block, splitter.stored_end());
  sink.take_block(block);
  load.count = splitter.count();
  load.status = status_of(error);
  return load;
}

}  // namespace platform::files
