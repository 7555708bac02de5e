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

#include "app/runtime.h"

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

}  // namespace platform::files
