#pragma once
// The printer's byte stream in the escape codes of Epson-compatible printers, built as plain
// texts: nothing here reaches a printer. The print routines send these pieces in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace output {

inline constexpr std::string_view form_feed = "\x0C";
inline constexpr std::string_view printer_reset = "\x1B@";
inline constexpr std::string_view underline_on = "\x1B-1";
inline constexpr std::string_view underline_off = "\x1B-0";
inline constexpr std::string_view double_strike_on = "\x1BG";
inline constexpr std::string_view double_strike_off = "\x1BH";
inline constexpr std::string_view line_end = "\r\n";
inline constexpr std::string_view bell_byte = "\x07";

// Sent once as a printout opens, with no line end: initialise, 12 characters an inch, left
// margin at column 8, skip 8 lines over the perforation, and ESC ~ 1, which the printers this
// was written for take as a setting of their own and others ignore.
inline constexpr std::string_view setup_string{"\x1B@\x1BM\x1Bl\x08\x1BN\x08\x1B~\x01", 13};

// The form feed and the reset, with no line end.
std::string ending();

// The file name after its last "/", the whole name when it has none ("" stays "").
std::string short_name(std::string_view file_name);

// The two header lines: the name, the count, the date and the time in double strike, then an
// empty line.
std::string header(std::string_view short_name, std::int32_t record_count, std::string_view date,
                   std::string_view time);

// The index list's heading, 83 characters between underline on and off, with its line end.
std::string index_heading();

// One index line of 83 characters with its line end: the record line from column 1 (cut at
// 83), the file number ending in column 83.
std::string index_line(std::string_view record_line, std::int32_t file_number);
// The same line added to the end of a stream.
void append_index_line(std::string& stream, std::string_view record_line, std::int32_t file_number);
// The same line written at `out`, which has room for index_line_bytes.
inline constexpr std::size_t index_line_bytes = 85;
void put_index_line(char* out, std::string_view record_line, std::int32_t file_number);

// The index lines of consecutive file numbers from `first_file_number` (1 or more) on: the
// number is counted up in its digits instead of being worked out again for every line.
class IndexLines {
 public:
  explicit IndexLines(std::int32_t first_file_number);
  // The next line at `out`, which has room for index_line_bytes.
  void put(char* out, std::string_view record_line);

 private:
  static constexpr std::size_t most_digits = 10;
  char digits_[most_digits];  // right-aligned
  std::size_t length_;
};

// The six lines of a record block: each field's value between double strike on and off, as
// stored, then the file number and an empty line.
std::string record_block(std::string_view record_line, std::int32_t file_number);

}  // namespace output
