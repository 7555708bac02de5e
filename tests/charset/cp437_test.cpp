/*
 * Checks the table between CP437 bytes and Unicode code points both ways. Printable bytes are
 * compared with the charmap installed on the system, and that test is skipped where none can be
 * read. The pictures of control bytes and the code points that share a byte are listed by hand.
 */
#include "charset/cp437.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The charmap shipped with the system's locales: lines "<Uxxxx> /xHH ...".
std::map<int, char32_t> read_system_charmap(const char* path) {
  // Stays empty when the file cannot be opened, which the caller takes as the reason to skip.
  std::map<int, char32_t> table;
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return table;
  char line[512];
  while (gzgets(file, line, sizeof line) != nullptr) {
    unsigned code_point = 0;
    unsigned byte = 0;
    // Lines that do not yield both numbers are passed over; "<U00E9> /x82" stores 0xE9 under 0x82.
    if (std::sscanf(line, "<U%x> /x%x", &code_point, &byte) == 2) {
      table.emplace(static_cast<int>(byte), static_cast<char32_t>(code_point));
    }
  }
  gzclose(file);
  return table;
}

TEST(Cp437, PrintableBytesAgreeWithTheSystemCharmap) {
  const auto charmap = read_system_charmap("/usr/share/i18n/charmaps/IBM437.gz");
  if (charmap.empty()) GTEST_SKIP() << "no IBM437 charmap on this machine";
  for (int byte = 0x20; byte < 0x100; ++byte) {
    // Byte 0x7F is left to the next test, which expects its picture, U+2302.
    if (byte == 0x7F) continue;
    EXPECT_EQ(charset::unicode_of_cp437(static_cast<std::uint8_t>(byte)), charmap.at(byte))
        << "byte " << std::hex << byte;
  }
}

TEST(Cp437, ControlBytesShowTheirPictures) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x10, 0x25BA},
      {0x14, 0x00B6}, {0x15, 0x00A7}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x7F, 0x2302},
  };
  for (const auto& [byte, code_point] : cases) {
    EXPECT_EQ(charset::unicode_of_cp437(byte), code_point) << "byte " << std::hex << int{byte};
  }
}

TEST(Cp437, EveryByteComesBackFromItsCodePoint) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(charset::cp437_of_unicode(charset::unicode_of_cp437(static_cast<std::uint8_t>(byte))),
              byte);
  }
}

// Two code points may share a byte: ß and β both give 0xE1, and 0x1B gives itself although that
// byte reads back as U+2190. A result of -1 means the code page has no such character.
TEST(Cp437, TypedCodePoints) {
  const std::pair<char32_t, int> cases[] = {
      {U'\t', 0x09}, {0x1B, 0x1B},  {0x7F, 0x7F},   {U'e', 'e'},  {U'é', 0x82},
      {U'ß', 0xE1},  {U'β', 0xE1},  {U'½', 0xAB},   {U'€', -1},   {U'Œ', -1},
      {0x4E00, -1},  {0x1F600, -1}, {0x00A0, 0xFF}, {U'·', 0xFA}, {U'∙', 0xF9},
  };
  for (const auto& [code_point, byte] : cases) {
    EXPECT_EQ(charset::cp437_of_unicode(code_point), byte)
        << "U+" << std::hex << static_cast<unsigned>(code_point);
  }
}

}  // namespace
