#pragma once
// The search rule that Modify and Find share.

#include <cstddef>
#include <string>
#include <string_view>

#include "store/record_lines.h"

namespace store {

// Whether the lower-cased search text occurs as one run of characters in the field of the
// record line that starts at first_column (counted from 1) and is `length` characters long,
// trailing blanks included (fewer when the line is shorter), after the field's characters
// are lower-cased as runtime::to_lower does.
bool field_contains(std::string_view record_line, int first_column, int length,
                    std::string_view lower_case_text);

// The walk of Modify and Find through the slots, by the rule of field_contains. Where the
// lines lie one after another in a block (a file read, not yet sorted), the places where the
// text's first two characters stand, in either case, are found in one scan over all their
// characters, and only the slots holding such a place are looked at.
class FieldSearch {
 public:
  // `lower_case_text` not empty.
  FieldSearch(int first_column, int length, std::string lower_case_text);

  // The first slot from `slot` (below `end`) whose field holds the text; `end` when none.
  // Between calls, only the slots before the one asked for may change.
  std::size_t next_match(const RecordLines& lines, std::size_t slot, std::size_t end);

 private:
  bool holds_text(const RecordLines& lines, std::size_t slot) const;

  int first_column_;
  int length_;
  std::string text_;
  // The run last made, from run_start_ on.
  RecordLines::Run run_;
  std::size_t run_start_ = 0;
};

// A text lower-cased by the same rule, for callers that hold no run of the program.
std::string lower_case(std::string_view text);

}  // namespace store
