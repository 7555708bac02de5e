#pragma once
// The search rule that Modify and Find share.

#include <string>
#include <string_view>

namespace store {

// Whether the lower-cased search text occurs as one run of characters in the field of the
// record line that starts at first_column (counted from 1) and is `length` characters long,
// trailing blanks included (fewer when the line is shorter), after the field's characters
// are lower-cased as runtime::to_lower does.
bool field_contains(std::string_view record_line, int first_column, int length,
                    std::string_view lower_case_text);

// A text lower-cased by the same rule, for callers that hold no run of the program.
std::string lower_case(std::string_view text);

}  // namespace store
