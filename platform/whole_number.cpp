/*
 * Parses with std::from_chars, then refuses a number that is not the whole text or lies outside
 * the limits.
 */
#include "platform/whole_number.h"

#include <charconv>

namespace platform {

std::optional<std::int64_t> read_whole_number(std::string_view text, std::int64_t smallest,
                                              std::int64_t largest) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text and overflow set error; "12a" stops with end at the "a".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < smallest || value > largest) return std::nullopt;
  return value;
}

}  // namespace platform
