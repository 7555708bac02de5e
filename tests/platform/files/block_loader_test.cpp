// The line loader into one block, read and split in parts on several threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/runtime/block_load.h"
#include "tests/platform/files/channels_fixture.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/plain_lines.h"

namespace {

using runtime::FileMode;
using testing_support::Channels;
using testing_support::FaultyFileService;
using testing_support::FileCall;
using testing_support::InstalledFileService;

// A file of many megabytes is read in parts on several threads: the lines that cross the
// parts' borders come out whole, and a part that fails to read fails the load.
TEST_F(Channels, ALargeFileReadInPartsGivesThePlainRulesLines) {
  std::mt19937 random(7);
  std::string bytes;
  while (bytes.size() < 12 * 1024 * 1024) {
    bytes.append(random() % 600, 'a' + static_cast<char>(random() % 26));
    bytes += random() % 2 == 0 ? "\r\n" : "\n";
  }
  bytes += "no line end";
  put("big.idx", bytes);
  std::vector<std::string> expected = testing_support::plain_lines(bytes, 1 << 30);
  ASSERT_TRUE(runtime::open_file(3, path("big.idx"), FileMode::input).ok());
  testing_support::CollectedBlockLines sink;
  runtime::LineLoad load = runtime::load_lines_into_block(3, 1 << 30, sink);
  runtime::close_file(3);
  EXPECT_TRUE(load.status.ok());
  EXPECT_TRUE(sink.lines == expected) << sink.lines.size() << " lines of " << expected.size();
  EXPECT_EQ(sink.block_size, sink.bytes_needed());

  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  faulty.fail(FileCall::read, EIO);
  ASSERT_TRUE(runtime::open_file(3, path("big.idx"), FileMode::input).ok());
  testing_support::CollectedBlockLines failing;
  EXPECT_EQ(runtime::load_lines_into_block(3, 1 << 30, failing).status.error_number, EIO);
}

// Each reader thread splits its own part, and a part may begin anywhere in a line: every
// border a part can have (a multiple of 2 MB) is given the shapes that cross it, and the
// lines still follow the plain rules.
TEST_F(Channels, PartsSplitOnTheirOwnThreadsGiveThePlainRulesLines) {
  constexpr std::size_t border = 2 * 1024 * 1024;
  constexpr std::size_t size = 10 * border;
  struct Case {
    const char* name;
    // Bytes that end right at each border, and bytes that start right after it.
    std::string before;
    std::string after;
    std::int64_t max_lines = 1 << 30;
    std::size_t line_length = 70;
    std::string first_line = "";
  };
  const std::vector<Case> cases = {
      {"CR before the border, LF after it", "abc\r", "\nxyz\r\n"},
      {"LF the last byte of a part", "abc\r\n", "xyz\n"},
      {"LF the first byte of a part", "abc", "\n\r\n\n"},
      {"a long line across the border", std::string(400, 'b'), std::string(300, 'c') + "\r\n"},
      {"pieces meeting at the border", std::string(261, 'd'), std::string(261, 'e') + "\r\r\n"},
      {"no line end in whole parts", "", "", 1 << 30, 70,
       std::string(9 * border / 2, 'q') + "\r\n"},
      {"the slots end in a middle part", "f\n", "\ng\n", 150'000, 30},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    std::string bytes = one.first_line;
    bytes.reserve(size + border);
    std::size_t next_border = (bytes.size() / border + 1) * border;
    while (bytes.size() < size) {
      std::string line(one.line_length, static_cast<char>('a' + bytes.size() % 26));
      line += "\r\n";
      if (bytes.size() + line.size() + one.before.size() >= next_border) {
        bytes.append(next_border - one.before.size() - bytes.size(), 'x');
        bytes += one.before;
        bytes += one.after;
        next_border += border;
        continue;
      }
      bytes += line;
    }
    bytes += "no line end";
    put("big.idx", bytes);
    ASSERT_TRUE(runtime::open_file(3, path("big.idx"), FileMode::input).ok());
    testing_support::CollectedBlockLines sink;
    runtime::LineLoad load = runtime::load_lines_into_block(3, one.max_lines, sink);
    runtime::close_file(3);
    std::vector<std::string> expected = testing_support::plain_lines(bytes, one.max_lines);
    EXPECT_TRUE(load.status.ok());
    EXPECT_EQ(load.count, static_cast<std::int64_t>(expected.size()));
    EXPECT_TRUE(sink.lines == expected) << sink.lines.size() << " lines of " << expected.size();
    EXPECT_TRUE(sink.pieces_inside_block);
    EXPECT_EQ(sink.block_size, sink.bytes_needed());
  }
}

// Read into one block, a file gives the lines of the plain rules, and the block keeps no more
// than the lines stored: a last line without its LF, or lines past the slots, are let go.
TEST_F(Channels, LinesReadIntoOneBlockFollowThePlainRules) {
  std::mt19937 random(12);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\0'};
  for (int round = 0; round < 1000; ++round) {
    std::string bytes;
    std::size_t length = random() % 3000;
    while (bytes.size() < length) {
      char byte = alphabet[random() % sizeof alphabet];
      bytes.append(1 + random() % (byte == 'a' ? 700 : 3), byte);
    }
    std::int64_t max_lines = random() % 3 == 0   ? static_cast<std::int64_t>(random() % 6)
                             : random() % 2 == 0 ? 1000
                                                 : std::numeric_limits<std::int64_t>::max();
    put("a.idx", bytes);
    ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
    testing_support::CollectedBlockLines sink;
    runtime::LineLoad load = runtime::load_lines_into_block(3, max_lines, sink);
    runtime::close_file(3);
    std::vector<std::string> expected = testing_support::plain_lines(bytes, max_lines);
    ASSERT_EQ(sink.lines, expected) << "round " << round << ", slots " << max_lines;
    ASSERT_TRUE(sink.pieces_inside_block);
    ASSERT_EQ(load.count, static_cast<std::int64_t>(expected.size()));
    ASSERT_EQ(sink.block_size, sink.bytes_needed()) << "round " << round;
  }
}

}  // namespace
