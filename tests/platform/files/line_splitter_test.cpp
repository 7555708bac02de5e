/*
 * Feeds byte strings to LineSplitter block by block and compares the lines that reach a collecting
 * sink with the expected ones. The splitter keeps an unfinished line between calls to feed, so one
 * splitter and one sink serve a whole input, and the blocks must arrive in file order. A fixed
 * table covers the edge cases, separate tests cover full slots, long waiting lines and huge slot
 * counts, and random input is checked against plain_lines as a second implementation of the same
 * rules.
 */
#include "platform/files/line_splitter.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/plain_lines.h"

namespace {

using platform::files::LineSplitter;
using platform::files::max_piece_length;

using Collected = testing_support::CollectedLines;
using testing_support::plain_lines;

std::string repeated(char character, std::size_t count) {
  return std::string(count, character);
}

struct Case {
  const char* name;
  std::string bytes;
  // Slots count stored pieces, not lines of the file: 300 characters with one slot store only the
  // first 261.
  std::int64_t max_lines;
  std::vector<std::string> lines;
};

// The expected lines spell out the rules. LF ends a line and takes one CR before it along, so
// "a\rb\r\r\n" keeps its first two CRs. A long line is cut every 261 bytes: 262 give 261 and 1,
// while 522 give exactly two pieces and no empty third. Bytes after the last LF are not stored.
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
      // Size 0 stands for the whole input in one block. The trace above has already recorded the
      // 0, and the loop variable is a copy, so the list is unchanged.
      if (block_size == 0) block_size = rest.size() + 1;
      while (!rest.empty() && splitter.feed(rest.substr(0, block_size), sink)) {
        // substr shortens a block that passes the end, but remove_prefix must not be given more
        // than is left, hence the min.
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
  // The answer is already false on the call that fills the last slot: "2" is stored, "3" is not,
  // and a later feed stores nothing more.
  EXPECT_FALSE(splitter.feed("2\n3\n", sink));
  EXPECT_TRUE(splitter.full());
  EXPECT_FALSE(splitter.feed("4\n", sink));
  EXPECT_EQ(sink.lines.size(), 2u);
}

TEST(LineSplitter, ALongLineIsStoredOnlyWhenItsLineEndComes) {
  LineSplitter splitter(1000);
  Collected sink;
  // That is 100 full pieces and 5 bytes over, so the single LF below releases 101 lines at once,
  // the last of them five characters long.
  splitter.feed(repeated('x', 100 * max_piece_length + 5), sink);
  EXPECT_TRUE(sink.lines.empty());
  splitter.feed("\n", sink);
  ASSERT_EQ(sink.lines.size(), 101u);
  EXPECT_EQ(sink.lines.back(), "xxxxx");
}

// A line that waits for its end is cut to what the slots left could take; a slot count so
// large that slots times 261 passes 2^64 must not wrap round to a small bound.
TEST(LineSplitter, AWaitingLineStaysWholeUnderAnyHugeSlotCount) {
  // With a 64-bit size_t this is the smallest count whose product with 261 passes 2^64; the
  // product wraps to 92. A bound of 92 would cut the 200 bytes fed below, so the test would see
  // it.
  const std::int64_t wraps_to_92 =
      static_cast<std::int64_t>(std::numeric_limits<std::size_t>::max() / max_piece_length + 1);
  for (std::int64_t max_lines : {wraps_to_92, std::numeric_limits<std::int64_t>::max()}) {
    SCOPED_TRACE(max_lines);
    LineSplitter splitter(max_lines);
    Collected sink;
    splitter.feed(repeated('x', 200), sink);
    splitter.feed("\n", sink);
    EXPECT_EQ(sink.lines, std::vector<std::string>{repeated('x', 200)});
  }
}

TEST(LineSplitter, RandomFilesInRandomBlocksGiveThePlainRulesLines) {
  // The fixed seed gives the same files on each run, so a reported round number can be repeated.
  std::mt19937 random(4);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\0'};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    std::size_t length = random() % 1200;
    while (bytes.size() < length) {
      // Runs of one byte make the long lines and the CR pairs that the edge cases are about.
      char byte = alphabet[random() % sizeof alphabet];
      // Runs of 'a' reach 300 bytes and so can pass the 261-byte cut; the other bytes come in runs
      // of one to three.
      bytes.append(1 + random() % (byte == 'a' ? 300 : 3), byte);
    }
    // About one round in four gets 0 to 4 slots, so that running out of slots is met as well.
    std::int64_t max_lines = random() % 4 == 0 ? static_cast<std::int64_t>(random() % 5) : 1000;
    LineSplitter splitter(max_lines);
    Collected sink;
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t block = 1 + random() % 400;
      // Once feed has returned false the slots are full, and the rest of the file cannot change
      // the result.
      if (!splitter.feed(std::string_view(bytes).substr(at, block), sink)) break;
      at += block;
    }
    ASSERT_EQ(sink.lines, plain_lines(bytes, max_lines)) << "round " << round;
  }
}

}  // namespace
