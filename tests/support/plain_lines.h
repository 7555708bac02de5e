#pragma once
// The line loader's rules written as plainly as possible, over a whole file at once, for the
// tests and the fuzz targets to hold the block-fed loader to.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/block_load.h"
#include "platform/files/line_splitter.h"

namespace testing_support {

inline std::vector<std::string> plain_lines(std::string_view bytes, std::int64_t max_lines) {
  using platform::files::max_piece_length;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t piece = 0;
    do {
      lines.push_back(line.substr(piece, max_piece_length));
      piece += max_piece_length;
    } while (piece < line.size());
    if (static_cast<std::int64_t>(lines.size()) >= max_lines) break;
  }
  std::size_t limit = max_lines < 0 ? 0 : static_cast<std::size_t>(max_lines);
  if (lines.size() > limit) lines.resize(limit);
  return lines;
}

template <typename Sink>
struct Collecting : Sink {
  std::vector<std::string> lines;
  std::int64_t expected_bytes = -1;
  void expect_bytes(std::int64_t size_bytes) override { expected_bytes = size_bytes; }
  void add_line(std::string_view line) override { lines.emplace_back(line); }
};

using CollectedLines = Collecting<runtime::LineSink>;

// The same, taking the loader's block: the lines are read out of it once it comes.
struct CollectedBlockLines : Collecting<runtime::BlockSink> {
  std::vector<runtime::LinePiece> pieces;
  std::size_t block_size = 0;
  bool pieces_inside_block = true;
  int blocks_taken = 0;

  // The end of the last piece that is not empty: what the block must hold.
  std::size_t bytes_needed() const {
    std::size_t needed = 0;
    for (const runtime::LinePiece& piece : pieces) {
      if (piece.length > 0) needed = piece.offset + piece.length;
    }
    return needed;
  }

  void add_pieces(const runtime::LinePiece* given, std::size_t count) override {
    pieces.insert(pieces.end(), given, given + count);
  }
  bool takes_pieces_in_parallel() const override { return true; }
  void make_slots(std::size_t count) override { pieces.resize(count); }
  void place_pieces(std::size_t first_slot, const runtime::LinePiece* given,
                    std::size_t count) override {
    std::copy(given, given + count, pieces.begin() + static_cast<std::ptrdiff_t>(first_slot));
  }
  void take_block(runtime::LoadedBlock block) override {
    ++blocks_taken;
    block_size = block.size;
    for (const runtime::LinePiece& piece : pieces) {
      if (piece.length == 0) {
        lines.emplace_back();  // an empty line needs no place in the block
        continue;
      }
      if (piece.offset + piece.length > block.size) {
        pieces_inside_block = false;
        break;
      }
      lines.emplace_back(block.bytes + piece.offset, piece.length);
    }
    BlockSink::take_block(block);
  }
};

}  // namespace testing_support
