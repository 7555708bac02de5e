#include "charset/conversion.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "charset/cp437.h"
#include "charset/utf8.h"

namespace charset {
namespace {

// The UTF-8 of each CP437 byte, padded so that it can be copied as a whole.
struct Encoded {
  std::array<char, 8> bytes{};
  // Kept apart because byte 00 encodes as a zero byte, which looks like the padding.
  std::size_t length = 0;
};

std::array<Encoded, 256> make_utf8_table() {
  std::array<Encoded, 256> table;
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    std::string utf8 = encode_character(unicode_of_cp437(static_cast<std::uint8_t>(byte)));
    std::memcpy(table[byte].bytes.data(), utf8.data(), utf8.size());
    table[byte].length = utf8.size();
  }
  return table;
}

const std::array<Encoded, 256>& utf8_table() {
  static const std::array<Encoded, 256> table = make_utf8_table();
  return table;
}

// A CP437 character is at most three bytes of UTF-8; each copy writes the whole padded entry.
constexpr std::size_t longest_utf8 = 3;
constexpr std::size_t copy_length = sizeof(Encoded::bytes);

}  // namespace

std::string utf8_of_cp437(std::string_view cp437) {
  std::string utf8;
  append_utf8_of_cp437(utf8, cp437);
  return utf8;
}

void append_utf8_of_cp437(std::string& out, std::string_view cp437) {
  const std::array<Encoded, 256>& table = utf8_table();
  std::size_t start = out.size();
  // The extra 8 bytes take the padding of the last copy: one character gets 11 bytes, of which a
  // copy writes 8. Growing `out` may move its bytes, so `cp437` must not be a view into it.
  out.resize(start + cp437.size() * longest_utf8 + copy_length);
  char* next = out.data() + start;
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    // 7F is left to the table with 01-1F, as these have display forms outside ASCII.
    if (byte >= 0x20 && byte < 0x7F) {
      *next++ = c;
      continue;
    }
    const Encoded& code = table[byte];
    std::memcpy(next, code.bytes.data(), copy_length);
    next += code.length;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

std::optional<Unconvertible> append_cp437_of_utf8(std::string& out, std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[at]);
    // Code page 437 holds ASCII as it is.
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    DecodedCharacter decoded = decode_character(utf8, at);
    int cp437 = decoded.valid ? cp437_of_unicode(decoded.code_point) : -1;
    if (cp437 < 0) return Unconvertible{at, decoded.length, decoded.valid, decoded.code_point};
    out.push_back(static_cast<char>(cp437));
    at += decoded.length;
  }
  return std::nullopt;
}

std::string cp437_of_utf8(std::string_view utf8, char stand_in) {
  std::string cp437;
  while (std::optional<Unconvertible> wrong = append_cp437_of_utf8(cp437, utf8)) {
    cp437.push_back(stand_in);
    utf8.remove_prefix(wrong->at + wrong->length);
  }
  return cp437;
}

}  // namespace charset
