/*
 * Checks the conversion between CP437 bytes and UTF-8 text in both directions. The strict
 * conversion appends to a string up to the first part it cannot convert and reports that part; the
 * other writes a replacement character and goes on. The table cases append to a string that
 * already holds text, because the output must be added to and not overwritten.
 */
#include "charset/conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace charset {
namespace {

std::string every_byte() {
  std::string bytes;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

TEST(Conversion, EveryByteComesBackFromItsUtf8) {
  const std::string bytes = every_byte();
  const std::string utf8 = utf8_of_cp437(bytes);
  std::string back;
  EXPECT_EQ(append_cp437_of_utf8(back, utf8), std::nullopt);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(cp437_of_utf8(utf8, '?'), bytes);
}

TEST(Conversion, Cp437TextAsItsUtf8) {
  const struct {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"Apple pie, 12", "Apple pie, 12"},
      {"Caf\x82 cr\x8Ame", "Café crème"},
      {"\x01\x0A\x7F", "☺◙⌂"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xDB\xE1\xFF", "█ß\u00A0"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(utf8_of_cp437(test.cp437), test.utf8) << test.utf8;
    std::string appended = "kept ";
    append_utf8_of_cp437(appended, test.cp437);
    EXPECT_EQ(appended, "kept " + test.utf8);
  }
}

TEST(Conversion, StopsAtWhatTheCodePageCannotHold) {
  const struct {
    std::string utf8;
    std::string converted;  // before the stop
    std::optional<Unconvertible> stop;
  } cases[] = {
      {"Café", "Caf\x82", std::nullopt},
      {"12 €, more", "12 ", Unconvertible{3, 3, true, U'€'}},
      {"ok\xFF€", "ok", Unconvertible{2, 1, false, 0}},
      {"a\xC3", "a", Unconvertible{1, 1, false, 0}},        // cut short
      {"\xC0\xAF", "", Unconvertible{0, 1, false, 0}},      // overlong
      {"\xED\xA0\x80", "", Unconvertible{0, 1, false, 0}},  // a surrogate
  };
  for (const auto& test : cases) {
    std::string out = ">";
    // For "12 €, more" three bytes convert, so the stop is at byte 3 and three bytes long: valid
    // UTF-8 that the code page lacks.
    std::optional<Unconvertible> stop = append_cp437_of_utf8(out, test.utf8);
    EXPECT_EQ(out, ">" + test.converted) << test.utf8;
    ASSERT_EQ(stop.has_value(), test.stop.has_value()) << test.utf8;
    // The assertion above made both sides agree, so test.stop holds a value from here on.
    if (!stop) continue;
    EXPECT_EQ(stop->at, test.stop->at) << test.utf8;
    EXPECT_EQ(stop->length, test.stop->length) << test.utf8;
    EXPECT_EQ(stop->valid, test.stop->valid) << test.utf8;
    EXPECT_EQ(stop->code_point, test.stop->code_point) << test.utf8;
  }
}

TEST(Conversion, AStandInForEachPartThatCannotBeConverted) {
  // The literal is split because \xFF followed directly by c would be read as one longer hex
  // escape.
  EXPECT_EQ(cp437_of_utf8("a€b\xFF"
                          "c",
                          '?'),
            "a?b?c");
  EXPECT_EQ(cp437_of_utf8("\xC0\xAF", '#'), "##");
  EXPECT_EQ(cp437_of_utf8("€€", '?'), "??");
  EXPECT_EQ(cp437_of_utf8("½ cup", '?'), "\xAB cup");
}

}  // namespace
}  // namespace charset
