#include "platform/files/line_splitter.h"

#include <algorithm>
#include <cstring>

namespace platform::files {

bool LineSplitter::feed(std::string_view block, runtime::LineSink& sink) {
  if (full()) return false;
  std::size_t position = 0;
  while (position < block.size()) {
    const void* found = std::memchr(block.data() + position, '\n', block.size() - position);
    if (found == nullptr) {
      pending_.append(block.substr(position));
      // A piece is certain once two more bytes follow it: at most one of them is a CR that
      // the line end would drop.
      std::size_t start = 0;
      while (pending_.size() - start >= max_piece_length + 2 && !full()) {
        sink.add_line(std::string_view(pending_).substr(start, max_piece_length));
        ++count_;
        start += max_piece_length;
      }
      pending_.erase(0, start);
      return !full();
    }
    std::size_t line_end = static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
    std::string_view line = block.substr(position, line_end - position);
    if (!pending_.empty()) {
      pending_.append(line);
      line = pending_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool room_left = store_line(line, sink);
    pending_.clear();
    if (!room_left) return false;
    position = line_end + 1;
  }
  return !full();
}

bool LineSplitter::store_line(std::string_view line, runtime::LineSink& sink) {
  do {
    sink.add_line(line.substr(0, max_piece_length));
    ++count_;
    line.remove_prefix(std::min(line.size(), max_piece_length));
  } while (!line.empty() && !full());
  return !full();
}

}  // namespace platform::files
