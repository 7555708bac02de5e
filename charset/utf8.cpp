/*
 * Decodes and encodes UTF-8 one character at a time and steps through a text in either direction.
 * Both stepping functions rely on decode_character, so they agree on where characters begin, and a
 * malformed byte counts as one step.
 */
#include "charset/utf8.h"

#include <algorithm>

namespace charset {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool continuation_byte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

DecodedCharacter decode_character(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code_point = 0;
  // The lowest code point that needs this length; anything below it is an overlong form. The bytes
  // C0 80 give 0, which is under 0x80, and are refused.
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1Fu;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0Fu;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return {};
  }
  if (length > text.size() - at) return {};
  for (std::size_t k = 1; k < length; ++k) {
    auto next = static_cast<unsigned char>(text[at + k]);
    if (!continuation_byte(next)) return {};
    // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 = 0xE9.
    code_point = code_point << 6 | (next & 0x3Fu);
  }
  if (code_point < smallest || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {};
  }
  return {code_point, length, true};
}

// The lead byte takes the top bits and each later byte six more: U+20AC becomes E2 82 AC.
std::string encode_character(char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = replacement_character;
  }
  std::string bytes;
  if (code_point < 0x80) {
    bytes += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    bytes += static_cast<char>(0xC0 | (code_point >> 6));
    bytes += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    bytes += static_cast<char>(0xE0 | (code_point >> 12));
    bytes += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (code_point >> 18));
    bytes += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return bytes;
}

std::size_t next_character(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  return at + decode_character(text, at).length;
}

// A well-formed character begins with a lead byte, which no other well-formed character
// covers, so the one that ends at `at` (if any) is where decoding from the start finds it too.
std::size_t previous_character(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  if (at == 0) return 0;
  for (std::size_t length = 4; length >= 2; --length) {
    // Without this test at - length would wrap around near the start of the text.
    if (length > at) continue;
    DecodedCharacter character = decode_character(text, at - length);
    // The length must match too: a shorter character starting here would end before `at`.
    if (character.valid && character.length == length) return at - length;
  }
  return at - 1;
}

}  // namespace charset
