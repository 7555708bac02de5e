/*
 * Matches a field name to its key by exact comparison with key_names, lists the keys a reader has
 * not met, and drops a leading byte order mark.
 */
#include "interchange/reader_keys.h"

namespace interchange {

std::optional<Key> key_of(std::string_view name) {
  for (std::size_t at = 0; at < key_count; ++at) {
    // The cast relies on key_names standing in the same order as Key's enumerators.
    if (name == key_names[at]) return static_cast<Key>(at);
  }
  return std::nullopt;
}

std::string missing_keys(const std::array<bool, key_count>& seen) {
  std::string names;
  for (std::size_t at = 0; at < key_count; ++at) {
    if (seen[at]) continue;
    if (!names.empty()) names += ", ";
    names += key_names[at];
  }
  return names;
}

std::string_view without_byte_order_mark(std::string_view input) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  if (input.substr(0, mark.size()) == mark) input.remove_prefix(mark.size());
  return input;
}

}  // namespace interchange
