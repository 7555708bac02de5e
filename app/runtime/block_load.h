#pragma once
// The line loader for the one reader that keeps a whole file in memory, the record store: the
// file is read straight into one block, and the lines are handed over by their place in it.

#include <cstddef>
#include <cstdint>

#include "app/runtime/files.h"

namespace runtime {

// A line (or a piece of one) where it stands in a block that the loader read a file into.
struct LinePiece {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};

// A block of memory holding the bytes of a file as they were read, page-aligned; whoever holds
// it gives it back with release(bytes, size).
struct LoadedBlock {
  char* bytes = nullptr;
  std::size_t size = 0;
  void (*release)(char* bytes, std::size_t size) = nullptr;
};

// A sink that takes blocks is spared the copy of every line: the loader reads the file
// straight into one block and hands over the place of each line in it, in order, in batches
// (add_pieces), and then the block itself (take_block), which the pieces given before it lie
// in. Without a known size the loader uses add_line as ever.
class BlockSink : public LineSink {
 public:
  virtual void add_pieces(const LinePiece* pieces, std::size_t count) {
    static_cast<void>(pieces);
    static_cast<void>(count);
  }
  virtual void take_block(LoadedBlock block) {
    if (block.release != nullptr) block.release(block.bytes, block.size);
  }

  // A sink that takes blocks may also take the places of the lines from several threads at
  // once, each thread splitting its own part of the block: make_slots(count) comes first, then
  // place_pieces for runs of slots below count that never overlap, from any thread and in any
  // order, and take_block last. Without it the pieces come through add_pieces, in order.
  virtual bool takes_pieces_in_parallel() const { return false; }
  virtual void make_slots(std::size_t count) { static_cast<void>(count); }
  virtual void place_pieces(std::size_t first_slot, const LinePiece* pieces, std::size_t count) {
    static_cast<void>(first_slot);
    static_cast<void>(pieces);
    static_cast<void>(count);
  }
};

// The line loader of runtime::load_lines, the same lines under the same rules, into a block
// when the file's size is known and no read of fields has begun on the channel.
LineLoad load_lines_into_block(int channel, std::int64_t max_lines, BlockSink& sink);

}  // namespace runtime
