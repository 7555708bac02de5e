#pragma once
// What the readers of every format share: the five keys of a record, as a CSV header and a
// JSON object name them, and the byte order mark that a UTF-8 file may begin with.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace interchange {

enum class Key { recipe, category, source, page, deleted };
constexpr std::array<const char*, 5> key_names = {"recipe", "category", "source", "page",
                                                  "deleted"};
constexpr std::size_t key_count = key_names.size();

std::optional<Key> key_of(std::string_view name);

// The names of the keys not seen, joined by ", ".
std::string missing_keys(const std::array<bool, key_count>& seen);

std::string_view without_byte_order_mark(std::string_view input);

}  // namespace interchange
