/*
 * Checks decoding, encoding and stepping over UTF-8 text, malformed text included. The rule behind
 * the tables is that a malformed sequence is taken one byte at a time, so decoding moves on and
 * finds the next good character again. The stepping test holds movement in both directions to the
 * same unit boundaries.
 */
#include "charset/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace charset {
namespace {

// A decoded unit: the code point, or 0 for an invalid one, and its length in bytes.
struct Unit {
  char32_t code_point;
  std::size_t length;
  bool valid;
  // Lets EXPECT_EQ compare whole vectors of units.
  friend bool operator==(const Unit&, const Unit&) = default;
};

std::vector<Unit> units_of(std::string_view text) {
  std::vector<Unit> units;
  for (std::size_t at = 0; at < text.size();) {
    DecodedCharacter character = decode_character(text, at);
    units.push_back({character.code_point, character.length, character.valid});
    // The walk ends because a unit is at least one byte long, malformed ones too; a length of 0
    // would loop for ever.
    at += character.length;
  }
  return units;
}

// Differs from a real NUL, {0, 1, true}, by the valid flag alone.
constexpr Unit bad{0, 1, false};

struct DecodeCase {
  const char* what;
  std::string text;
  std::vector<Unit> units;
};

TEST(Utf8, DecodesEachCharacterAndTakesOneByteForEachMalformedOne) {
  const DecodeCase cases[] = {
      {"ASCII and NUL", std::string("a\0", 2), {{'a', 1, true}, {0, 1, true}}},
      {"two, three and four bytes",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {{0xE9, 2, true}, {0x20AC, 3, true}, {0x1F600, 4, true}}},
      {"the ends of each length",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       {{0x7F, 1, true},
        {0x80, 2, true},
        {0x7FF, 2, true},
        {0x800, 3, true},
        {0xFFFF, 3, true},
        {0x10FFFF, 4, true}}},
      {"a stray continuation byte",
       "\x80"
       "a",
       {bad, {'a', 1, true}}},
      {"overlong forms",
       "\xC0\x80\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
       {bad, bad, bad, bad, bad, bad, bad, bad, bad}},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", {bad, bad, bad, bad, bad, bad}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
      {"bytes that never lead",
       "\xF8\xFF"
       "a",
       {bad, bad, {'a', 1, true}}},
      {"cut short at the end", "a\xE2\x82", {{'a', 1, true}, bad, bad}},
      {"cut short by the next character",
       "\xE2\x82"
       "a\xC3"
       "\xC3\xA9",
       {bad, bad, {'a', 1, true}, bad, {0xE9, 2, true}}},
  };
  for (const DecodeCase& test : cases) EXPECT_EQ(units_of(test.text), test.units) << test.what;
}

TEST(Utf8, EncodesEveryLengthAndReplacesWhatIsNoScalarValue) {
  // The values sit on both sides of each change of length: 0x7F takes one byte and 0x80 two, 0x7FF
  // two and 0x800 three, 0xFFFF three and 0x10000 four.
  for (char32_t code_point : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes = encode_character(code_point);
    DecodedCharacter back = decode_character(bytes, 0);
    EXPECT_TRUE(back.valid) << std::hex << static_cast<std::uint32_t>(code_point);
    EXPECT_EQ(back.code_point, code_point);
    EXPECT_EQ(back.length, bytes.size());
  }
  EXPECT_EQ(encode_character(0xE9), "\xC3\xA9");
  // A surrogate and a value above U+10FFFF both come out as U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(encode_character(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(encode_character(0x110000), "\xEF\xBF\xBD");
}

TEST(Utf8, StepsLeftAndRightOverTheUnitsThatDecodingFinds) {
  // a, e acute, a stray byte, a cut-short euro, the euro, b.
  const std::string text =
      "a\xC3\xA9\x80\xE2\x82\xE2\x82\xAC"
      "b";
  // The cut-short euro makes two units, at 4 and 5, one for each of its bytes; the last entry, 10,
  // is the end of the text.
  const std::vector<std::size_t> starts = {0, 1, 3, 4, 5, 6, 9, 10};
  std::size_t at = 0;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    at = next_character(text, at);
    EXPECT_EQ(at, starts[i]);
  }
  for (std::size_t i = starts.size() - 1; i > 0; --i) {
    at = previous_character(text, at);
    EXPECT_EQ(at, starts[i - 1]);
  }
  // At either end of the text a step stays where it is.
  EXPECT_EQ(previous_character(text, 0), 0u);
  EXPECT_EQ(next_character(text, text.size()), text.size());
  // A continuation byte after a complete character is a unit of its own.
  EXPECT_EQ(previous_character("\xC3\xA9\xA9", 3), 2u);
}

}  // namespace
}  // namespace charset
