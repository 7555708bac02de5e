#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace platform {

// The whole number that `text` is, all of it: decimal digits with an optional leading "-", no
// blanks and no "+". Nothing when the text is anything else, or the number lies outside
// smallest .. largest (the range of std::int64_t unless narrowed).
std::optional<std::int64_t> read_whole_number(
    std::string_view text, std::int64_t smallest = std::numeric_limits<std::int64_t>::min(),
    std::int64_t largest = std::numeric_limits<std::int64_t>::max());

}  // namespace platform
