#pragma once
// The rules of the line loader, apart from any file: bytes come in blocks as they are read,
// lines go out to a sink.
//
// A line ends at LF and one CR directly before the LF is dropped; a line longer than
// max_piece_length is stored in pieces of at most that length, each a line of its own; text
// after the last LF is never stored. Every other byte, Ctrl+Z (26) included, is an ordinary
// character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/runtime/block_load.h"
#include "app/runtime/files.h"

namespace platform::files {

inline constexpr std::size_t max_piece_length = 261;

class LineSplitter {
 public:
  explicit LineSplitter(std::int64_t max_lines) : max_lines_(max_lines) {}

  // Takes the next block of the file. Returns false once max_lines have been stored: the rest
  // of the file need not be read.
  bool feed(std::string_view block, runtime::LineSink& sink);

  std::int64_t count() const { return count_; }
  bool full() const { return count_ >= max_lines_; }

 private:
  // Stores a whole line (CR already dropped) in pieces; false when the store filled up.
  bool store_line(std::string_view line, runtime::LineSink& sink);

  std::int64_t max_lines_;
  std::int64_t count_ = 0;
  // The start of a line whose LF has not come yet, as far as the slots left could take it.
  std::string pending_;
};

// The same rules over bytes that stand in one block and grow at its end as the file is read
// into it: the lines are not copied but named by their place in the block.
class BlockSplitter {
 public:
  explicit BlockSplitter(std::int64_t max_lines) : max_lines_(max_lines) {}

  // Looks at the bytes that came since the last call (the block now holds `size` bytes) and
  // hands the pieces of every line they complete to the sink, in batches.
  void scan(const char* block, std::size_t size, runtime::BlockSink& sink);
  // The bytes from line_start() on are a line whose LF lies beyond the block, and so far
  // beyond that the slots left take only its first part: that part is stored.
  void end_line_beyond_block(std::size_t size, runtime::BlockSink& sink);

  std::int64_t count() const { return count_; }
  bool full() const { return count_ >= max_lines_; }
  // Where the line that no LF has ended yet starts.
  std::size_t line_start() const { return line_start_; }
  // The end of the last piece stored that is not empty: the block is needed up to here.
  std::size_t stored_end() const { return stored_end_; }

 private:
  void store_line(std::size_t start, std::size_t end, runtime::BlockSink& sink);
  void flush(runtime::BlockSink& sink);

  static constexpr std::size_t batch_size = 4096;
  std::int64_t max_lines_;
  std::int64_t count_ = 0;
  std::size_t line_start_ = 0;
  std::size_t scanned_ = 0;
  std::size_t stored_end_ = 0;
  runtime::LinePiece batch_[batch_size];
  std::size_t batched_ = 0;
};

}  // namespace platform::files
