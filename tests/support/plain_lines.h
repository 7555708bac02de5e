#pragma once
// The line loader's rules written as plainly as possible, over a whole file at once, for the
// tests and the fuzz targets to hold the block-fed loader to.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

struct CollectedLines : runtime::LineSink {
  std::vector<std::string> lines;
  std::int64_t expected_bytes = -1;
  void expect_bytes(std::int64_t size_bytes) override { expected_bytes = size_bytes; }
  void add_line(std::string_view line) override { lines.emplace_back(line); }
};

}  // namespace testing_support
