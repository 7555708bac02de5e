/*
 * Builds the printer's bytes as plain strings, so a caller decides when and where they are sent.
 * Headings, index lines and record blocks each carry their own line ends and switch off the print
 * styles they switch on, so pieces can be joined in any number. Index lines come by two routes
 * with the same layout: put_index_line converts the number it is given, while IndexLines keeps the
 * digits between calls and counts them up, so its calls must follow the order of the file numbers.
 */
#include "output/printer_stream.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "store/record_store.h"

namespace output {
namespace {

// Printed columns without the line end; the static_assert in put_index_line ties it to the public
// index_line_bytes, 83 + 2 = 85.
constexpr std::size_t index_line_length = 83;

// The label stays outside the double strike, so the value alone prints dark.
std::string labelled_value(std::string_view label, std::string_view value) {
  std::string result(label);
  result += double_strike_on;
  result += value;
  result += double_strike_off;
  result += line_end;
  return result;
}

}  // namespace

std::string ending() {
  return std::string(form_feed) + std::string(printer_reset);
}

// "books/soups" gives "soups"; a name that ends in "/" gives an empty text.
std::string short_name(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  if (slash == std::string_view::npos) return std::string(file_name);
  return std::string(file_name.substr(slash + 1));
}

// The gaps are fixed runs of blanks, so the date and time move right as the name or the count
// grows.
std::string header(std::string_view short_name, std::int32_t record_count, std::string_view date,
                   std::string_view time) {
  std::string result(double_strike_on);
  result += short_name;
  result += " (" + std::to_string(record_count) + " files)";
  result += std::string(20, ' ');
  result += date;
  result += std::string(4, ' ');
  result += time;
  result += double_strike_off;
  result += line_end;
  result += line_end;
  return result;
}

std::string index_heading() {
  // The widths add up to the 83 columns of an index line: 10 + 6 + 16 + 8 + 9 + 6 + 16 + 12. A
  // changed gap must be made up elsewhere.
  std::string heading = std::string(10, ' ') + "Recipe" + std::string(16, ' ') + "Category" +
                        std::string(9, ' ') + "Source" + std::string(16, ' ') + "Pg #  File #";
  return std::string(underline_on) + heading + std::string(underline_off) + std::string(line_end);
}

std::string index_line(std::string_view record_line, std::int32_t file_number) {
  std::string result;
  append_index_line(result, record_line, file_number);
  return result;
}

void append_index_line(std::string& stream, std::string_view record_line,
                       std::int32_t file_number) {
  // Kept as an offset, because the resize may move the buffer and would leave an earlier pointer
  // dangling.
  std::size_t start = stream.size();
  stream.resize(start + index_line_bytes);
  put_index_line(stream.data() + start, record_line, file_number);
}

void put_index_line(char* out, std::string_view record_line, std::int32_t file_number) {
  static_assert(index_line_bytes == index_line_length + line_end.size());
  std::size_t kept = std::min(record_line.size(), index_line_length);
  std::memcpy(out, record_line.data(), kept);
  std::memset(out + kept, ' ', index_line_length - kept);
  // The file number ends in the line's last column, over whatever stands there.
  char digits[16];
  auto length = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, file_number).ptr - digits);
  // The number is right-aligned by its length: 123 takes offsets 80 to 82. It is written after the
  // record, so it wins over text that reaches those columns.
  length = std::min(length, index_line_length);
  std::memcpy(out + index_line_length - length, digits, length);
  std::memcpy(out + index_line_length, line_end.data(), line_end.size());
}

IndexLines::IndexLines(std::int32_t first_file_number) {
  // Blanks in front of the number let put copy a fixed-size tail: 98 is held as eight blanks and
  // "98", with length_ 2.
  std::memset(digits_, ' ', most_digits);
  char written[16];
  length_ = static_cast<std::size_t>(
      std::to_chars(written, written + sizeof written, first_file_number).ptr - written);
  std::memcpy(digits_ + most_digits - length_, written, length_);
}

void IndexLines::put(char* out, std::string_view record_line) {
  // A whole record leaves 8 blanks, which the number padded with blanks fills: copies of a
  // fixed size, which the compiler makes a few moves.
  constexpr std::size_t record_bytes = store::record_length;
  constexpr std::size_t tail = index_line_length - record_bytes;
  static_assert(tail <= most_digits);
  // A number longer than the tail has to overwrite the end of the record, and a record of another
  // length needs cutting or filling; both go the general way below.
  if (record_line.size() == record_bytes && length_ <= tail) {
    std::memcpy(out, record_line.data(), record_bytes);
    std::memcpy(out + record_bytes, digits_ + most_digits - tail, tail);
  } else {
    std::size_t kept = std::min(record_line.size(), index_line_length);
    std::memcpy(out, record_line.data(), kept);
    std::memset(out + kept, ' ', index_line_length - kept);
    // Copies the digits without their leading blanks, which would wipe out record text standing
    // before the number.
    std::memcpy(out + index_line_length - length_, digits_ + most_digits - length_, length_);
  }
  std::memcpy(out + index_line_length, line_end.data(), line_end.size());
  // Adds one for the next call. In 199 the two nines become 0 and the 1 becomes 2, giving 200. In
  // 99 no digit is left to raise, so length_ grows to 3 and a 1 goes in front, giving 100.
  std::size_t digit = most_digits;
  while (digit > most_digits - length_ && digits_[digit - 1] == '9') digits_[--digit] = '0';
  if (digit > most_digits - length_) {
    ++digits_[digit - 1];
  } else if (length_ < most_digits) {
    digits_[most_digits - ++length_] = '1';
  }
}

// Each label is 10 characters wide, so the values line up from column 11. Page and file numbers
// follow their "#" without a blank.
std::string record_block(std::string_view record_line, std::int32_t file_number) {
  std::string result =
      labelled_value("  Recipe: ", store::field_text(record_line, store::recipe_field));
  result += labelled_value("Category: ", store::field_text(record_line, store::category_field));
  result += labelled_value("  Source: ", store::field_text(record_line, store::source_field));
  result += labelled_value("    Page #", store::field_text(record_line, store::page_field));
  result += labelled_value("    File #", std::to_string(file_number));
  result += line_end;
  return result;
}

}  // namespace output
