// The printer's byte stream, piece by piece, byte for byte.

#include "output/printer_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "store/record_store.h"
#include "tests/support/records.h"

namespace {

using testing_support::record_line;

TEST(PrinterStreamTest, ShortNameIsTheNameAfterTheLastSlash) {
  struct Case {
    const char* file_name;
    const char* short_name;
  };
  // With no slash the whole name comes back, and with a slash at the very end nothing is left, so
  // both "" and "/home/ann/" give an empty short name.
  const Case cases[] = {{"/home/ann/recipes/cakes.idx", "cakes.idx"},
                        {"cakes.idx", "cakes.idx"},
                        {"", ""},
                        {"/home/ann/", ""}};
  for (const Case& test : cases) {
    EXPECT_EQ(output::short_name(test.file_name), test.short_name) << test.file_name;
  }
}

TEST(PrinterStreamTest, HeaderIsDoubleStruckThenAnEmptyLine) {
  EXPECT_EQ(output::header("cakes.idx", 3, "05/17/1991", "14:03:09"),
            "\x1BG"
            "cakes.idx (3 files)" +
                std::string(20, ' ') + "05/17/1991" + std::string(4, ' ') +
                "14:03:09\x1BH\r\n\r\n");
  // An empty name still leaves the blank and the bracket: the line opens with ESC G, a space and
  // "(".
  EXPECT_EQ(output::header("", 12, "01/02/2003", "00:00:00").substr(0, 4), "\x1BG (");
}

TEST(PrinterStreamTest, IndexHeadingIsUnderlinedAndItsWordsStandInTheirColumns) {
  std::string heading = output::index_heading();
  ASSERT_EQ(heading.substr(0, 3), "\x1B-1");
  ASSERT_EQ(heading.substr(heading.size() - 5), "\x1B-0\r\n");
  // The 8 bytes taken off are the 3 of ESC - 1 in front and the 5 of ESC - 0 CR LF behind, both
  // checked above.
  std::string text = heading.substr(3, heading.size() - 8);
  // This has to stop the test on failure, since substr throws when it starts past the end. The
  // last word group starts at offset 71 and is 12 long, so it ends at 83, the column where an
  // index line's file number ends.
  ASSERT_EQ(text.size(), 83u);
  EXPECT_EQ(text.substr(10, 6), "Recipe");
  EXPECT_EQ(text.substr(32, 8), "Category");
  EXPECT_EQ(text.substr(49, 6), "Source");
  EXPECT_EQ(text.substr(71, 12), "Pg #  File #");
  EXPECT_EQ(text.find_first_not_of(' '), 10u);
}

TEST(PrinterStreamTest, IndexLineEndsWithTheFileNumberInColumn83) {
  std::string record = record_line("Apple pie", "Dessert", "Grandma", "7");
  struct Case {
    int file_number;
    std::string tail;  // columns 76-83
  };
  // The number is set flush right in 8 columns: 7 gets seven blanks before it, and 12345678 fills
  // them all. 75 + 8 + CR LF makes the 85 bytes checked below.
  const Case cases[] = {{7, "       7"}, {1234, "    1234"}, {12345678, "12345678"}};
  for (const Case& test : cases) {
    std::string line = output::index_line(record, test.file_number);
    ASSERT_EQ(line.size(), 85u) << test.file_number;
    EXPECT_EQ(line.substr(0, 75), record) << test.file_number;
    EXPECT_EQ(line.substr(75, 8), test.tail) << test.file_number;
    EXPECT_EQ(line.substr(83), "\r\n");
  }
}

TEST(PrinterStreamTest, IndexLineCutsALongerLineAndFillsAShorterOne) {
  std::string longer(90, 'x');
  // Text is cut where the number begins, not at column 75: a one-digit number leaves 82 columns
  // for the x's.
  EXPECT_EQ(output::index_line(longer, 5), std::string(82, 'x') + "5\r\n");
  EXPECT_EQ(output::index_line("Short", 5), "Short" + std::string(77, ' ') + "5\r\n");
}

// The lines of a run of file numbers, the number counted up in its digits and a whole record
// copied in one piece, are the lines index_line makes one at a time: across every carry into
// a new digit, past the eight columns a whole record leaves, and for lines of other lengths.
TEST(PrinterStreamTest, IndexLinesOfConsecutiveNumbersAreTheSingleLines) {
  const std::string whole = record_line("Apple pie", "Dessert", "Grandma", "7");
  // The number modulo 4 picks the record, so neighbouring lines differ in length, and bytes left
  // over from the line before would show. The last one is as long as the first but ends in another
  // digit.
  const std::string records[] = {whole, "Short", std::string(90, 'x'), whole.substr(0, 74) + "9"};
  const std::int32_t starts[] = {1, 8, 95, 998, 99'999'995, 999'999'990, 2'147'483'640};
  for (std::int32_t first : starts) {
    output::IndexLines lines(first);
    // The sum is made in 64 bits because 2'147'483'640 + 20 does not fit in 32. The end is
    // exclusive, so that run stops after 2'147'483'647, having made 8 lines instead of 20.
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{first} + 20, 2'147'483'648);
    for (std::int64_t number = first; number < end; ++number) {
      const std::string& record = records[static_cast<std::size_t>(number % 4)];
      char out[output::index_line_bytes];
      // put is given no file number: the object counts on by itself, so it must be called exactly
      // once for each number, in order.
      lines.put(out, record);
      ASSERT_EQ(std::string(out, sizeof out),
                output::index_line(record, static_cast<std::int32_t>(number)))
          << "file number " << number;
    }
  }
}

TEST(PrinterStreamTest, RecordBlockHoldsTheFieldsAsStoredBetweenDoubleStrike) {
  std::string record = record_line("Apple pie", "Dessert", "Grandma", "7");
  record[0] = store::deleted_mark;
  // Fields keep their trailing blanks, so the widths are 28, 16, 25 and 3, while the file number
  // is not padded.
  std::string expected = std::string("  Recipe: \x1BG") + "\xFBpple pie" + std::string(19, ' ') +
                         "\x1BH\r\n" + "Category: \x1BG" + "Dessert" + std::string(9, ' ') +
                         "\x1BH\r\n" + "  Source: \x1BG" + "Grandma" + std::string(18, ' ') +
                         "\x1BH\r\n" + "    Page #\x1BG  7\x1BH\r\n" +
                         "    File #\x1BG"
                         "42\x1BH\r\n" +
                         "\r\n";
  EXPECT_EQ(output::record_block(record, 42), expected);
}

TEST(PrinterStreamTest, ControlBytesInAFieldGoToTheStreamUnchanged) {
  std::string record = record_line("Tab\there", "Bell\x07", "Esc\x1B", "1");
  std::string block = output::record_block(record, 1);
  EXPECT_NE(block.find("Tab\there"), std::string::npos);
  EXPECT_NE(block.find("Bell\x07"), std::string::npos);
  EXPECT_NE(block.find("Esc\x1B"), std::string::npos);
}

}  // namespace
