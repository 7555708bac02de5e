// The record store's own rules: its capacity, the slots it will and will not write, fields.

#include "store/record_store.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(RecordStore, CapacityIsTheLinesThatFitLessOne) {
  const std::pair<std::int64_t, std::int32_t> cases[] = {
      {375075, 5000},
      {375149, 5000},
      {375000, 4999},
      {75, 0},
      {74, -1},
      {0, -1},
      // Past what the four-byte slots address, whatever the memory.
      {std::int64_t{1} << 50, store::RecordLines::most_loaded_lines - 1}};
  for (auto [bytes, capacity] : cases) EXPECT_EQ(store::capacity_for(bytes), capacity) << bytes;
}

// The most records one store holds, as the README gives it, is the program's own figure.
TEST(RecordStore, TheReadmeGivesTheMostRecordsTheStoreHolds) {
  std::ifstream in(std::string(KELMAR_SOURCE_DIR) + "/README.md");
  std::ostringstream readme;
  readme << in.rdbuf();
  std::smatch figure;
  std::string text = std::regex_replace(readme.str(), std::regex("\\s+"), " ");
  ASSERT_TRUE(
      std::regex_search(text, figure, std::regex("one store holds at most ([0-9,]+) records")));
  std::string digits = std::regex_replace(figure[1].str(), std::regex(","), "");
  EXPECT_EQ(std::stoll(digits), std::int64_t{store::capacity_for(std::int64_t{1} << 50)} + 1);
}

TEST(RecordStore, NothingIsWrittenBeyondTheLastSlot) {
  store::create_store(3 * 75);  // capacity 2: slots 0 to 2
  store::set_record_line(2, "last");
  store::set_record_line(3, "beyond");
  store::set_record_line(-1, "before");
  EXPECT_EQ(store::record_line(2), "last");
  EXPECT_EQ(store::record_line(3), "");
  EXPECT_EQ(store::records.slots.size(), 3u);
}

TEST(RecordStore, FieldsAreWrittenInPlaceAndNeverLengthenTheLine) {
  std::string line(75, ' ');
  store::write_field(line, 73, "12345");
  EXPECT_EQ(line.size(), 75u);
  EXPECT_EQ(line.substr(72), "123");
  store::write_field(line, 1, std::string(28, 'R'));
  EXPECT_EQ(line[27], 'R');
  EXPECT_EQ(line[28], ' ');
  EXPECT_EQ(store::field_text("short", store::category_field), "");
  EXPECT_EQ(store::field_text(line, store::page_field), "123");
}

// Lines typed in one at a time cost a little more than loaded ones (the slot list grows as they
// come), but never more than 100 bytes each.
TEST(RecordStore, ARecordLineHeldCostsAtMost100Bytes) {
  constexpr int lines = 20000;
  store::create_store(std::int64_t{lines + 1} * 75);
  std::size_t before = mallinfo2().uordblks;
  std::string line(75, 'x');
  for (int slot = 0; slot < lines; ++slot) store::set_record_line(slot, line);
  std::size_t after = mallinfo2().uordblks;
  EXPECT_LE((after - before) / lines, 100u);
  store::empty_store();
}

}  // namespace

namespace {

TEST(RecordLines, KeepEveryLineAsGivenWhateverItsLengthAndOrder) {
  store::RecordLines lines;
  lines.assign(2, "third");
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.line(0), "") << "a slot never written";
  std::string long_line(70000, 'L');  // longer than a block
  lines.assign(0, long_line);
  lines.assign(1, "second");
  EXPECT_EQ(lines.line(0), long_line);
  EXPECT_EQ(lines.line(1), "second");
  EXPECT_EQ(lines.line(2), "third");
  lines.assign(1, "2nd");  // shorter: in place
  lines.assign(2, "the third line, now longer");
  EXPECT_EQ(lines.line(1), "2nd");
  EXPECT_EQ(lines.line(2), "the third line, now longer");
  EXPECT_EQ(lines.line(0), long_line);
  lines.assign(2, "");
  EXPECT_EQ(lines.line(2), "");
  EXPECT_EQ(lines.line(99), "");
  lines.clear();
  EXPECT_EQ(lines.size(), 0u);
}

TEST(RecordLines, AReservedLoadMakesItsRoomOnce) {
  store::RecordLines lines;
  lines.reserve(1000, 1000 * 75);
  const std::size_t reserved = lines.bytes_held();
  // The slot list and the characters; a block of the default size would hold 840 lines.
  EXPECT_GE(reserved, 1000 * (75 + 4));
  for (std::size_t slot = 0; slot < 1000; ++slot) {
    lines.assign(slot,
                 std::string(74, static_cast<char>('a' + slot % 26)) + std::to_string(slot % 10));
  }
  EXPECT_EQ(lines.bytes_held(), reserved) << "the load took no memory beyond the reserve";
  EXPECT_EQ(lines.line(0), std::string(74, 'a') + "0");
  EXPECT_EQ(lines.line(999), std::string(74, 'l') + "9");
  lines.assign(1000, "one more");
  EXPECT_GT(lines.bytes_held(), reserved) << "a line past the reserve makes room of its own";
}

// A loaded block keeps only where each piece starts: its length is found again in the block,
// up to the line's end (less one CR before the LF), its 261st character or the block's end.
TEST(RecordLines, LoadedPiecesKeepTheirLengthsThroughChangesInPlace) {
  std::string long_line(300, 'L');
  std::string text = "abc\r\n\nx\ry\n" + long_line + "\r\ntail";
  struct Piece {
    std::uint64_t position;
    std::uint32_t length;
  };
  const Piece pieces[] = {{0, 3}, {5, 0}, {6, 3}, {10, 261}, {271, 39}, {312, 4}};
  store::RecordLines lines;
  lines.assign(0, "stored before");
  for (std::size_t piece = 0; piece < std::size(pieces); ++piece) {
    lines.place_loaded(piece + 1, pieces[piece].position, pieces[piece].length);
  }
  auto* block = new char[text.size()];
  std::memcpy(block, text.data(), text.size());
  lines.adopt_block(block, text.size(), [](char* bytes, std::size_t) { delete[] bytes; });
  const std::vector<std::string> loaded = {
      "stored before", "abc", "", "x\ry", long_line.substr(0, 261), long_line.substr(261), "tail"};
  for (std::size_t slot = 0; slot < loaded.size(); ++slot) {
    EXPECT_EQ(lines.line(slot), loaded[slot]) << slot;
  }
  // Shorter lines written in place, and lines that an LF after them could not end: one
  // holding an LF, one ending in a CR.
  const std::pair<std::size_t, std::string> changes[] = {{1, "ab"},  {4, "short"}, {6, "ta"},
                                                         {3, "a\r"}, {5, "q\nr"},  {0, ""}};
  std::vector<std::string> expected = loaded;
  for (const auto& [slot, line] : changes) {
    lines.assign(slot, line);
    expected[slot] = line;
  }
  lines.sort(expected.size(), 0, store::SortOrder::ascending);
  std::sort(expected.begin(), expected.end());
  for (std::size_t slot = 0; slot < expected.size(); ++slot) {
    EXPECT_EQ(lines.line(slot), expected[slot]) << slot;
  }
}

TEST(RecordLines, ABlockPastTheAddressedSpaceIsRefusedAndFreed) {
  static int released = 0;
  store::RecordLines lines;
  char unused = 0;
  EXPECT_THROW(
      lines.adopt_block(&unused, std::size_t{1} << 32, [](char*, std::size_t) { ++released; }),
      std::length_error);
  EXPECT_EQ(released, 1);
}

}  // namespace
