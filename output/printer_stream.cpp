/*
 * Builds the printer's byte stream in pieces that the caller sends: header, index heading and
 * lines, record blocks and ending. Index lines can be made in two ways that give the same bytes:
 * put_index_line converts the file number it is given, while IndexLines keeps the number as digits
 * between calls and counts it up after each line. Record blocks are laid out in a local buffer
 * through a cursor that the place helpers move on.
 */
#include "output/printer_stream.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "store/record_store.h"

namespace output {
namespace {

// The pieces of index_heading add up to the same 83 characters, so a change here needs its gaps
// changed too.
constexpr std::size_t index_line_length = 83;

void place(char*& at, std::string_view part) {
  std::memcpy(at, part.data(), part.size());
  at += part.size();
}

// Writes the label, the value in double strike and a line end at `at`, and moves it past them.
void place_labelled_value(char*& at, std::string_view label, std::string_view value) {
  place(at, label);
  place(at, double_strike_on);
  place(at, value);
  place(at, double_strike_off);
  place(at, line_end);
}

}  // namespace

// The form feed comes first, so that the last page is out before the reset.
std::string ending() {
  return std::string(form_feed) + std::string(printer_reset);
}

std::string short_name(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  if (slash == std::string_view::npos) return std::string(file_name);
  return std::string(file_name.substr(slash + 1));
}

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
  // Taken before the resize, which may move the text; for the same reason record_line must not be
  // a view into `stream`.
  std::size_t start = stream.size();
  stream.resize(start + index_line_bytes);
  put_index_line(stream.data() + start, record_line, file_number);
}

void put_index_line(char* out, std::string_view record_line, std::int32_t file_number) {
  static_assert(index_line_bytes == index_line_length + line_end.size());
  // A short record is padded with blanks and a long one cut, so the number's place does not depend
  // on the record: 120 goes to columns 81 to 83.
  std::size_t kept = std::min(record_line.size(), index_line_length);
  std::memcpy(out, record_line.data(), kept);
  std::memset(out + kept, ' ', index_line_length - kept);
  // The file number ends in the line's last column, over whatever stands there.
  char digits[16];
  auto length = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, file_number).ptr - digits);
  length = std::min(length, index_line_length);
  std::memcpy(out + index_line_length - length, digits, length);
  std::memcpy(out + index_line_length, line_end.data(), line_end.size());
}

// A positive std::int32_t has at most 10 digits and so fits digits_; a minus sign could make it
// 11.
IndexLines::IndexLines(std::int32_t first_file_number) {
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
  // For number 12 the tail is six blanks and "12". Other record lengths, or a number longer than
  // the tail, take the general way, where the number may cover the record's end.
  if (record_line.size() == record_bytes && length_ <= tail) {
    std::memcpy(out, record_line.data(), record_bytes);
    std::memcpy(out + record_bytes, digits_ + most_digits - tail, tail);
  } else {
    std::size_t kept = std::min(record_line.size(), index_line_length);
    std::memcpy(out, record_line.data(), kept);
    std::memset(out + kept, ' ', index_line_length - kept);
    std::memcpy(out + index_line_length - length_, digits_ + most_digits - length_, length_);
  }
  std::memcpy(out + index_line_length, line_end.data(), line_end.size());
  // Counts up for the next call, so put is called once for each line, in order. Trailing nines
  // turn to 0 and the digit before them goes up: 199 becomes 200. When the whole number was nines,
  // a 1 is put in front and the length grows: 99 becomes 100.
  std::size_t digit = most_digits;
  while (digit > most_digits - length_ && digits_[digit - 1] == '9') digits_[--digit] = '0';
  if (digit > most_digits - length_) {
    ++digits_[digit - 1];
  } else if (length_ < most_digits) {
    digits_[most_digits - ++length_] = '1';
  }
}

std::string record_block(std::string_view record_line, std::int32_t file_number) {
  // Made in place and copied once: a Find to the printer makes one for every match.
  constexpr std::size_t label_bytes = 10;
  constexpr std::size_t around_value_bytes =
      label_bytes + double_strike_on.size() + double_strike_off.size() + line_end.size();
  constexpr std::size_t number_bytes = 11;
  // 165 bytes: 16 around each of five values, 28 + 16 + 25 + 3 for the fields, 11 for the number
  // and 2 for the empty line. Since place checks no bounds, a wider field needs its number changed
  // here.
  char block[5 * around_value_bytes + 28 + 16 + 25 + 3 + number_bytes + line_end.size()];
  char* at = block;
  place_labelled_value(at, "  Recipe: ", store::field_text(record_line, store::recipe_field));
  place_labelled_value(at, "Category: ", store::field_text(record_line, store::category_field));
  place_labelled_value(at, "  Source: ", store::field_text(record_line, store::source_field));
  place_labelled_value(at, "    Page #", store::field_text(record_line, store::page_field));
  char number[number_bytes];
  const std::to_chars_result written = std::to_chars(number, number + number_bytes, file_number);
  place_labelled_value(at, "    File #", {number, static_cast<std::size_t>(written.ptr - number)});
  place(at, line_end);
  return {block, static_cast<std::size_t>(at - block)};
}

}  // namespace output
