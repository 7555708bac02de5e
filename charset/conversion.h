#pragma once
// Whole texts between code page 437 and UTF-8, by the one table of cp437.h and the one decoder
// of utf8.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace charset {

// The UTF-8 of CP437 text: each byte as the character the screen shows for it.
std::string utf8_of_cp437(std::string_view cp437);
void append_utf8_of_cp437(std::string& out, std::string_view cp437);

// What a conversion into code page 437 met that it cannot convert: a byte that is not UTF-8,
// or a character that the code page has no place for.
struct Unconvertible {
  std::size_t at = 0;      // where it starts in the UTF-8 text
  std::size_t length = 1;  // its bytes
  bool valid = false;      // UTF-8, but not in the code page
  char32_t code_point = 0;
};

// The CP437 of UTF-8 text, appended to `out` up to the first part that cannot be converted:
// that part, or nothing when all of the text was converted.
std::optional<Unconvertible> append_cp437_of_utf8(std::string& out, std::string_view utf8);

// The CP437 of UTF-8 text with `stand_in` for each part that cannot be converted.
std::string cp437_of_utf8(std::string_view utf8, char stand_in);

}  // namespace charset
