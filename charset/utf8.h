#pragma once
// UTF-8 with one rule for bad input: a malformed sequence (a stray continuation byte, an
// overlong form, a surrogate, a value above U+10FFFF, a sequence cut short) is one invalid
// unit of exactly one byte, and decoding resumes at the next byte. Each caller decides what
// an invalid unit means to it.

#include <cstddef>
#include <string>
#include <string_view>

namespace charset {

struct DecodedCharacter {
  char32_t code_point = 0;  // 0 when invalid
  std::size_t length = 1;   // bytes taken: 1 for an invalid unit
  bool valid = false;
};

// The character that starts at byte `at` of `text`; `at` must be less than text.size().
DecodedCharacter decode_character(std::string_view text, std::size_t at);

// The UTF-8 bytes of a code point; what is not a Unicode scalar value (a surrogate, above
// U+10FFFF) is encoded as U+FFFD.
std::string encode_character(char32_t code_point);

// The start of the character after the one at `at` (text.size() at the end, and beyond it).
std::size_t next_character(std::string_view text, std::size_t at);

// The start of the character that ends at `at`, as decoding from the start of the text would
// find it (0 at the start).
std::size_t previous_character(std::string_view text, std::size_t at);

}  // namespace charset
