#pragma once
// The lines of a "key = value" file, as the settings file and the window's state are written:
// blanks (space, tab, CR) around a line, its key and its value do not count, and blank lines
// and lines starting with "#" are no lines.

#include <string_view>
#include <vector>

namespace platform {

struct KeyValueLine {
  int number = 0;  // counted from 1 over every line of the text
  bool has_equals = false;
  std::string_view key;  // the whole line when it has no "="
  std::string_view value;
};

std::vector<KeyValueLine> key_value_lines(std::string_view text);

}  // namespace platform
