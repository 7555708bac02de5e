#include "platform/files/line_splitter.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform::files {

bool LineSplitter::feed(std::string_view block, runtime::LineSink& sink) {
  if (full()) return false;
  std::size_t position = 0;
  while (position < block.size()) {
    const void* found = std::memchr(block.data() + position, '\n', block.size() - position);
    if (found == nullptr) {
      // Only an LF can say whether these bytes are a line at all, so they wait for it; no
      // more of them than the slots left could take.
      pending_.append(block.substr(position));
      // With more slots than memory could ever fill there is nothing to bound, and the
      // product would wrap.
      auto slots_left = static_cast<std::size_t>(max_lines_ - count_);
      if (slots_left < std::numeric_limits<std::size_t>::max() / max_piece_length) {
        std::size_t keep = slots_left * max_piece_length + 1;
        if (pending_.size() > keep) pending_.resize(keep);
      }
      return true;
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

void BlockSplitter::scan(const char* block, std::size_t size, runtime::BlockSink& sink) {
  while (!full() && scanned_ < size) {
    const void* found = std::memchr(block + scanned_, '\n', size - scanned_);
    if (found == nullptr) {
      scanned_ = size;
      break;
    }
    std::size_t line_end = static_cast<std::size_t>(static_cast<const char*>(found) - block);
    std::size_t end = line_end;
    if (end > line_start_ && block[end - 1] == '\r') --end;
    store_line(line_start_, end, sink);
    line_start_ = line_end + 1;
    scanned_ = line_start_;
  }
  flush(sink);
}

void BlockSplitter::end_line_beyond_block(std::size_t size, runtime::BlockSink& sink) {
  store_line(line_start_, size, sink);
  line_start_ = size;
  scanned_ = size;
  flush(sink);
}

void BlockSplitter::store_line(std::size_t start, std::size_t end, runtime::BlockSink& sink) {
  do {
    std::size_t length = std::min(end - start, max_piece_length);
    if (batched_ == batch_size) flush(sink);
    batch_[batched_++] = {start, static_cast<std::uint32_t>(length)};
    ++count_;
    // An empty line needs no byte of the block.
    if (length > 0) stored_end_ = start + length;
    start += length;
  } while (start < end && !full());
}

void BlockSplitter::flush(runtime::BlockSink& sink) {
  if (batched_ > 0) sink.add_pieces(batch_, batched_);
  batched_ = 0;
}

}  // namespace platform::files
