#pragma once
// The records of an index file's bytes as the line loader reads them: a line ends at LF and one
// CR directly before the LF is not part of it; a line longer than 261 characters is read as
// pieces of 261 (the last one shorter), each a record of its own; text after the last LF is no
// record.

#include <cstddef>
#include <string_view>

namespace interchange {

inline constexpr std::size_t longest_piece = 261;

// The text of the line that ends at the LF at `line_end`, from `start`.
inline std::string_view line_text(std::string_view bytes, std::size_t start, std::size_t line_end) {
  std::size_t end = line_end > start && bytes[line_end - 1] == '\r' ? line_end - 1 : line_end;
  return bytes.substr(start, end - start);
}

// Calls visit(record) for each record the text of one line is read as.
template <typename Visit>
void each_piece(std::string_view text, Visit&& visit) {
  if (text.size() <= longest_piece) {
    visit(text);
    return;
  }
  for (std::size_t at = 0; at < text.size(); at += longest_piece) {
    visit(text.substr(at, longest_piece));
  }
}

// Calls visit(record) for each record of the bytes, in order; returns where the text after the
// last LF starts (bytes.size() when the bytes end in an LF, or are empty).
template <typename Visit>
std::size_t each_record(std::string_view bytes, Visit&& visit) {
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
       end = bytes.find('\n', start)) {
    each_piece(line_text(bytes, start, end), visit);
    start = end + 1;
  }
  return start;
}

}  // namespace interchange
