/*
 * Cuts a text into its lines that count, without copying: the keys and values are views into the
 * caller's text, which must outlive them.
 */
#include "platform/key_value_lines.h"

namespace platform {
namespace {

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<KeyValueLine> key_value_lines(std::string_view text) {
  std::vector<KeyValueLine> lines;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    // Moving past the newline comes before the skip below, which would otherwise loop for ever on
    // a blank line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    // The first "=" divides: "a = b=c" gives the key "a" and the value "b=c".
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      lines.push_back({number, false, line, {}});
    } else {
      lines.push_back(
          {number, true, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1))});
    }
  }
  return lines;
}

}  // namespace platform
