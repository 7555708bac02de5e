// The help file shipped in demo/: plain text that the viewer shows whole.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string help_file_bytes() {
  std::ifstream in(std::string(KELMAR_SOURCE_DIR) + "/demo/kelmar.doc", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(HelpFile, IsPlainTextOfAtMost75ColumnsEveryLineEnded) {
  const std::string bytes = help_file_bytes();
  ASSERT_FALSE(bytes.empty()) << "demo/kelmar.doc is missing";
  // The line loader leaves out text after the last line feed.
  EXPECT_EQ(bytes.back(), '\n');
  std::istringstream lines(bytes);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_LE(line.size(), 75u) << "line " << number;
    // Printable ASCII only: an editor's UTF-8 would show as pairs of wrong CP437 glyphs.
    for (char character : line) {
      const auto code = static_cast<unsigned char>(character);
      EXPECT_TRUE(code >= 32 && code < 127) << "line " << number << " holds byte " << int{code};
    }
  }
  EXPECT_GT(number, 100);
}

}  // namespace
