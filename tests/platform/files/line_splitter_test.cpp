#include "platform/files/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::files::LineSplitter;
using platform::files::max_piece_length;

struct Collected : runtime::LineSink {
  std::vector<std::string> lines;
  void add_line(std::string_view line) override { lines.emplace_back(line); }
};

std::string repeated(char character, std::size_t count) {
  return std::string(count, character);
}

struct Case {
  const char* name;
  std::string bytes;
  std::int64_t max_lines;
  std::vector<std::string> lines;
};

std::vector<Case> cases() {
  std::string record = repeated('r', 75);
  return {
      {"CR LF lines", record + "\r\n" + record + "\r\n", 100, {record, record}},
      {"LF only", record + "\n" + record + "\n", 100, {record, record}},
      {"no final line end", record + "\r\nsecond", 100, {record}},
      {"a short second line", record + "\r\n0123456789\r\n", 100, {record, "0123456789"}},
      {"empty file", "", 100, {}},
      {"empty lines", "\r\n\n", 100, {"", ""}},
      {"300 characters", repeated('x', 300) + "\r\n", 100, {repeated('x', 261), repeated('x', 39)}},
      {"261 and CR LF", repeated('x', 261) + "\r\n", 100, {repeated('x', 261)}},
      {"262 and CR LF", repeated('x', 262) + "\r\n", 100, {repeated('x', 261), "x"}},
      {"two whole pieces",
       repeated('x', 522) + "\n",
       100,
       {repeated('x', 261), repeated('x', 261)}},
      {"a CR of its own stays", "a\rb\r\r\n", 100, {"a\rb\r"}},
      {"Ctrl+Z inside a line stays",
       "a\x1a"
       "b\r\n",
       100,
       {"a\x1a"
        "b"}},
      {"Ctrl+Z after the last line", record + "\r\n\x1a", 100, {record}},
      {"more lines than slots", "1\n2\n3\n4\n", 3, {"1", "2", "3"}},
      {"pieces use slots", repeated('x', 300) + "\n2\n", 1, {repeated('x', 261)}},
      {"no slots", "1\n", 0, {}},
  };
}

// Each case fed whole, in blocks of every small size, and byte by byte: where the reads of the
// file happen to cut it never changes the lines.
TEST(LineSplitter, StoresTheLinesWhateverTheBlocks) {
  for (const Case& test : cases()) {
    for (std::size_t block_size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                                   std::size_t{7}, std::size_t{76}, std::size_t{262}}) {
      SCOPED_TRACE(testing::Message() << test.name << ", blocks of " << block_size);
      LineSplitter splitter(test.max_lines);
      Collected sink;
      std::string_view rest = test.bytes;
      if (block_size == 0) block_size = rest.size() + 1;
      while (!rest.empty() && splitter.feed(rest.substr(0, block_size), sink)) {
        rest.remove_prefix(std::min(block_size, rest.size()));
      }
      EXPECT_EQ(sink.lines, test.lines);
      EXPECT_EQ(splitter.count(), static_cast<std::int64_t>(test.lines.size()));
    }
  }
}

TEST(LineSplitter, SaysWhenTheSlotsAreFull) {
  LineSplitter splitter(2);
  Collected sink;
  EXPECT_TRUE(splitter.feed("1\n", sink));
  EXPECT_FALSE(splitter.feed("2\n3\n", sink));
  EXPECT_TRUE(splitter.full());
  EXPECT_FALSE(splitter.feed("4\n", sink));
  EXPECT_EQ(sink.lines.size(), 2u);
}

TEST(LineSplitter, AVeryLongLineWithoutEndIsStoredInPiecesAsItComes) {
  LineSplitter splitter(1000);
  Collected sink;
  splitter.feed(repeated('x', 100 * max_piece_length + 5), sink);
  // All but the last piece are certain before the line ends.
  EXPECT_EQ(sink.lines.size(), 100u);
  splitter.feed("\n", sink);
  ASSERT_EQ(sink.lines.size(), 101u);
  EXPECT_EQ(sink.lines.back(), "xxxxx");
}

}  // namespace
