#pragma once
// Turning a typed text into a whole number within bounds, for the page of a record and the
// starting record of View.

#include <cstdint>
#include <string_view>

namespace edit {

// What check_number gives when the text holds no acceptable number.
inline constexpr std::int32_t no_number = -1;

// The number at the start of the text, truncated toward zero, when it lies in low..high.
// Otherwise no_number, after the bell and, for a text that is not numeric or a value out of
// bounds, an alert saying so. Callers pass a low of 1 or more, so no_number is never a value.
std::int32_t check_number(std::string_view text, std::int32_t low, std::int32_t high);

}  // namespace edit
