/*
 * Turns fixed-width index lines into CSV, JSON, JSON Lines or plain text, and imported UTF-8
 * records back into index lines. On the way out, RecordWriter cuts a line with fields_of and
 * converts each field as it appends it. On the way in, IndexBuilder tries add_plain first and
 * falls back on conversion and column checks that word the problems. Finished lines gather in one
 * string that is kept as a piece or given to a taker. The first problem drops the lines still
 * held, and from then on records are only checked and counted.
 */
#include "interchange/record_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "charset/conversion.h"
#include "store/record_store.h"

namespace interchange {
namespace {

using store::category_field;
using store::deleted_mark;
using store::Field;
using store::page_field;
using store::recipe_field;
using store::source_field;

// The recipe's columns: a deleted record's mark stands in the first of them.
Field recipe_column(bool deleted) {
  if (!deleted) return recipe_field;
  // The mark takes column 1, so columns 1-28 become 2-28 and the width falls from 28 to 27.
  return {recipe_field.first_column + 1, recipe_field.width - 1};
}

std::string_view without_trailing_blanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Page n as Input stores it: right-aligned in three columns, blanks before it.
std::array<char, 3> page_column_of(int number) {
  std::array<char, 3> column{' ', ' ', ' '};
  // Digits are set from the right and stop when none are left, so 7 gives "  7" and 120 fills the
  // column. Zero would give three blanks; callers check for 1 to 999 first.
  for (int at = 2; at >= 0 && number > 0; --at, number /= 10) {
    column[static_cast<std::size_t>(at)] = static_cast<char>('0' + number % 10);
  }
  return column;
}

// Tells a right-aligned number from a page that must keep its exact characters. " 12" becomes the
// number 12; "12 " and "007" become text, since writing them as numbers would bring them back as "
// 12" and "  7".
PageValue page_of(std::string_view column) {
  PageValue page;
  if (without_trailing_blanks(column).empty()) return page;
  if (column.size() == 3) {
    std::size_t first = column.find_first_not_of(' ');
    int number = 0;
    bool digits = true;
    // Starts after the leading blanks, so a blank met here follows a digit and rules out a number.
    // first is a valid position because an all-blank column has already returned.
    for (std::size_t at = first; at < 3; ++at) {
      digits = digits && is_digit(column[at]);
      number = number * 10 + (column[at] - '0');
    }
    if (digits && column[first] != '0') {
      page.kind = PageKind::number;
      page.number = number;
      return page;
    }
  }
  // A column of other characters holds no number.
  if (column.find_first_not_of("0123456789 ") != std::string_view::npos) return page;
  page.kind = PageKind::text;
  // The blanks are kept: page_column stores a text of three digits and blanks unchanged only at
  // its full length.
  page.text = column;
  return page;
}

bool needs_quotes(std::string_view cp437) {
  for (char c : cp437) {
    if (c == ',' || c == '"') return true;
  }
  return false;
}

}  // namespace

// The picture of code 00, as 01-1F are shown by theirs: a NUL byte in a text is cut there by
// many programs.
constexpr std::string_view nul_picture = "\u2400";

// UTF-8 of CP437 text for the formats that carry no escapes, code 00 as its picture.
void append_plain_text(std::string& out, std::string_view cp437) {
  for (std::size_t nul = cp437.find('\0'); nul != std::string_view::npos; nul = cp437.find('\0')) {
    charset::append_utf8_of_cp437(out, cp437.substr(0, nul));
    out.append(nul_picture);
    // Drops the NUL along with the text before it, so the next search starts behind it.
    cp437.remove_prefix(nul + 1);
  }
  charset::append_utf8_of_cp437(out, cp437);
}

void append_csv_field(std::string& out, std::string_view cp437) {
  if (!needs_quotes(cp437)) {
    append_plain_text(out, cp437);
    return;
  }
  out.push_back('"');
  std::size_t from = 0;
  for (std::size_t quote = cp437.find('"'); quote != std::string_view::npos;
       quote = cp437.find('"', from)) {
    // Each chunk ends with the quote it found, and the push after it doubles that quote: a"b goes
    // out as "a""b".
    append_plain_text(out, cp437.substr(from, quote + 1 - from));
    out.push_back('"');
    from = quote + 1;
  }
  append_plain_text(out, cp437.substr(from));
  out.push_back('"');
}

// The bytes a JSON string escapes, of those CP437 text holds.
std::string_view json_escape_of(char byte) {
  if (byte == '"') return "\\\"";
  if (byte == '\\') return "\\\\";
  return "\\u0000";
}

void append_json_string(std::string& out, std::string_view cp437) {
  // The length is given because the set contains a NUL, at which a plain C string would end.
  constexpr std::string_view escaped("\"\\\0", 3);
  out.push_back('"');
  std::size_t from = 0;
  for (std::size_t stop = cp437.find_first_of(escaped); stop != std::string_view::npos;
       stop = cp437.find_first_of(escaped, from)) {
    charset::append_utf8_of_cp437(out, cp437.substr(from, stop - from));
    out.append(json_escape_of(cp437[stop]));
    from = stop + 1;
  }
  charset::append_utf8_of_cp437(out, cp437.substr(from));
  out.push_back('"');
}

namespace {

void append_number(std::string& out, int number) {
  // Twelve characters hold any 32-bit int, the longest being -2147483648 with eleven, so the
  // conversion cannot run out of room and its error is ignored.
  std::array<char, 12> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  static_cast<void>(error);
  out.append(digits.data(), end);
}

std::size_t length_in_characters(std::string_view cp437) {
  // Code page 437 has one byte for each character. UTF-8 may be measured this way only where it is
  // pure ASCII.
  return cp437.size();
}

// UTF-8 that is code page 437 as it stands: ASCII without a line break.
bool is_plain_ascii(std::string_view utf8) {
  return std::all_of(utf8.begin(), utf8.end(), [](char c) {
    // Without the cast, bytes from 80 up would be negative where char is signed and would pass as
    // ASCII. Line breaks are refused so that the full rules get to report them.
    return static_cast<unsigned char>(c) < 0x80 && c != '\n' && c != '\r';
  });
}

}  // namespace

LineFields fields_of(std::string_view line) {
  LineFields fields;
  // The mark is read first because it decides where the recipe starts.
  fields.deleted = !line.empty() && line[0] == deleted_mark;
  fields.recipe = without_trailing_blanks(store::field_text(line, recipe_column(fields.deleted)));
  fields.category = without_trailing_blanks(store::field_text(line, category_field));
  fields.source = without_trailing_blanks(store::field_text(line, source_field));
  fields.page = page_of(store::field_text(line, page_field));
  return fields;
}

bool comes_back_whole(std::string_view line) {
  // Checked before the rest, as the positions read below rely on the full length.
  if (line.size() != static_cast<std::size_t>(store::record_length)) return false;
  // Gaps are columns counted from 1, hence the further step down when indexing. With the category
  // at column 30, the gap is column 29, at index 28.
  for (int gap : {category_field.first_column - 1, source_field.first_column - 1,
                  page_field.first_column - 1}) {
    if (line[static_cast<std::size_t>(gap - 1)] != ' ') return false;
  }
  std::string_view page = store::field_text(line, page_field);
  for (char c : page) {
    if (c != ' ' && !is_digit(c)) return false;
  }
  return true;
}

void RecordWriter::begin() {
  if (format_ == Format::csv) out_.append("recipe,category,source,page,deleted\r\n");
  if (format_ == Format::json) out_.append("[");
}

void RecordWriter::add(std::string_view line) {
  switch (format_) {
    case Format::csv:
      add_csv(fields_of(line));
      break;
    case Format::json:
      // The separator goes before a record, not after it, so no comma is left behind the last one.
      out_.append(written_ == 0 ? "\n" : ",\n");
      add_json(fields_of(line));
      break;
    case Format::jsonl:
      add_json(fields_of(line));
      out_.push_back('\n');
      break;
    case Format::text:
      append_plain_text(out_, without_trailing_blanks(line));
      out_.push_back('\n');
      break;
  }
  ++written_;
}

void RecordWriter::follow_with(std::size_t later_records) {
  if (later_records == 0) return;
  // The later writer's first record began the array; here it follows others.
  if (format_ == Format::json && written_ > 0) out_.push_back(',');
  written_ += later_records;
}

void RecordWriter::end() {
  // With no records the array closes on the same line, giving "[]".
  if (format_ == Format::json) out_.append(written_ == 0 ? "]\n" : "\n]\n");
}

void RecordWriter::add_csv(const LineFields& fields) {
  append_csv_field(out_, fields.recipe);
  out_.push_back(',');
  append_csv_field(out_, fields.category);
  out_.push_back(',');
  append_csv_field(out_, fields.source);
  out_.push_back(',');
  // A page of kind none adds nothing, which leaves an empty field between the two commas.
  if (fields.page.kind == PageKind::number) append_number(out_, fields.page.number);
  if (fields.page.kind == PageKind::text) append_csv_field(out_, fields.page.text);
  out_.append(fields.deleted ? ",true\r\n" : ",false\r\n");
}

void RecordWriter::add_json(const LineFields& fields) {
  out_.append("{\"recipe\":");
  append_json_string(out_, fields.recipe);
  out_.append(",\"category\":");
  append_json_string(out_, fields.category);
  out_.append(",\"source\":");
  append_json_string(out_, fields.source);
  out_.append(",\"page\":");
  if (fields.page.kind == PageKind::none) out_.append("null");
  if (fields.page.kind == PageKind::number) append_number(out_, fields.page.number);
  if (fields.page.kind == PageKind::text) append_json_string(out_, fields.page.text);
  out_.append(fields.deleted ? ",\"deleted\":true}" : ",\"deleted\":false}");
}

// Converts only up to the first line break, so an unconvertible character before it is reported in
// preference to the break. On failure, out may hold the part already converted and is not to be
// used.
std::string cp437_of_utf8(std::string_view utf8, std::string& out) {
  out.clear();
  std::size_t line_break = utf8.find_first_of("\n\r");
  std::string_view rest = utf8.substr(0, line_break);
  std::optional<charset::Unconvertible> wrong;
  // Conversion stops at each U+2400, which is turned back into a NUL byte before going on behind
  // it. Any other stop, or reaching the end, leaves the loop.
  for (;;) {
    wrong = charset::append_cp437_of_utf8(out, rest);
    // The picture of code 00, as export writes it.
    if (!wrong || !wrong->valid || wrong->code_point != U'\u2400') break;
    out.push_back('\0');
    rest.remove_prefix(wrong->at + wrong->length);
  }
  // The position counts from rest, which has moved past any pictures. In "ab", U+2400, "c" and
  // then a bad byte, rest starts at 5 and the bad byte is at 1 in it, so it is at 6 in the whole
  // text.
  if (wrong) wrong->at += static_cast<std::size_t>(rest.data() - utf8.data());
  if (wrong && !wrong->valid) {
    std::array<char, 8> hex{};
    // The cast keeps a byte from 80 up at two hex digits; a negative char would be widened and
    // print as FFFFFF and more.
    std::snprintf(hex.data(), hex.size(), "%02X", static_cast<unsigned char>(utf8[wrong->at]));
    return "bad UTF-8 (byte " + std::string(hex.data()) + ")";
  }
  if (wrong) {
    std::array<char, 16> code{};
    std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(wrong->code_point));
    return "the character " + std::string(utf8.substr(wrong->at, wrong->length)) + " (" +
           code.data() + ") has no place in code page 437";
  }
  if (line_break != std::string_view::npos) return "a line break cannot go into an index field";
  return "";
}

namespace {

// The page column for an imported page, or "" with `error` set.
std::string page_column(const ImportedRecord& record, std::string& error) {
  constexpr int lowest = 1;
  constexpr int highest = 999;
  std::string column(3, ' ');
  std::int64_t number = record.page_number;
  if (record.page_kind == PageKind::none) return column;
  if (record.page_kind == PageKind::text) {
    // Only the first bytes of a cut text are held, so it is refused unconverted and quoted with
    // dots after it.
    if (record.page_text.cut_characters > 0) {
      error = "the page \"" + std::string(record.page_text.utf8) +
              "...\" is not a whole number from 1 to 999";
      return "";
    }
    std::string text;
    std::string wrong = cp437_of_utf8(record.page_text.utf8, text);
    if (!wrong.empty()) {
      error = "page: " + wrong;
      return "";
    }
    bool digits_and_blanks = text.find_first_not_of("0123456789 ") == std::string::npos;
    bool has_digit = text.find_first_of("0123456789") != std::string::npos;
    // Three columns of digits and blanks are the column as stored (Modify stores a page
    // left-aligned): they go back as they are.
    if (text.size() == 3 && digits_and_blanks) return text;
    // Other lengths are trimmed and aligned anew: "7" becomes "  7" and " 12 " becomes " 12". Text
    // that is empty or all blank means no page.
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return column;
    std::string_view digits = std::string_view(text).substr(first, last + 1 - first);
    // The limit of three digits also keeps the sum below small: "0012" is refused here, while "05"
    // passes as 5 and "0" fails the range check.
    if (!has_digit || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        digits.size() > 3) {
      error = "the page \"" + std::string(record.page_text.utf8) +
              "\" is not a whole number from 1 to 999";
      return "";
    }
    number = 0;
    for (char c : digits) number = number * 10 + (c - '0');
  }
  if (number < lowest || number > highest) {
    error = "the page " + std::to_string(number) + " is not a whole number from 1 to 999";
    return "";
  }
  std::array<char, 3> stored = page_column_of(static_cast<int>(number));
  return std::string(stored.data(), stored.size());
}

}  // namespace

namespace {

// The page column of the common page: none, a number from 1 to 999, or its one to three digits
// without a leading zero. False for any other, which the full rules take.
bool plain_page_column(const ImportedRecord& record, std::array<char, 3>& column) {
  switch (record.page_kind) {
    case PageKind::none:
      column = {' ', ' ', ' '};
      return true;
    case PageKind::number:
      if (record.page_number < 1 || record.page_number > 999) return false;
      column = page_column_of(static_cast<int>(record.page_number));
      return true;
    case PageKind::text:
      break;
  }
  std::string_view digits = record.page_text.utf8;
  // A leading zero is left to page_column, which keeps "007" as it stands but turns "07" into "
  // 7".
  if (record.page_text.cut_characters > 0 || digits.empty() || digits.size() > 3 ||
      digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), is_digit)) {
    return false;
  }
  column = {' ', ' ', ' '};
  // Copying up to the column's end aligns to the right: "42" becomes " 42".
  std::copy(digits.begin(), digits.end(),
            column.end() - static_cast<std::ptrdiff_t>(digits.size()));
  return true;
}

}  // namespace

bool IndexBuilder::add_plain(const ImportedRecord& record) {
  std::array<char, 3> page{};
  if (!plain_page_column(record, page)) return false;
  struct Part {
    const ImportedText& text;
    Field field;
  };
  const std::array<Part, 3> parts = {Part{record.recipe, recipe_column(record.deleted)},
                                     Part{record.category, category_field},
                                     Part{record.source, source_field}};
  for (const Part& part : parts) {
    std::string_view text = part.text.utf8;
    // Bytes are compared with the column's width, which is right only for ASCII; text with longer
    // characters goes the full way and is measured after conversion.
    if (part.text.cut_characters > 0 || text.size() > static_cast<std::size_t>(part.field.width) ||
        !is_plain_ascii(text)) {
      return false;
    }
  }
  // Nothing is changed before this point, so a false return leaves index_ as it was and add can
  // treat the record afresh. The new line starts as blanks, which fill the gaps and the ends of
  // short fields.
  const std::size_t start = index_.size();
  index_.resize(start + static_cast<std::size_t>(store::record_length), ' ');
  char* out = index_.data() + start;
  if (record.deleted) out[0] = static_cast<char>(deleted_mark);
  for (const Part& part : parts) {
    std::memcpy(out + part.field.first_column - 1, part.text.utf8.data(), part.text.utf8.size());
  }
  std::memcpy(out + page_field.first_column - 1, page.data(), page.size());
  index_.append("\r\n");
  return true;
}

void IndexBuilder::add(const ImportedRecord& record, std::size_t line, std::size_t column) {
  // Lines handed on go in pieces of about this size.
  constexpr std::size_t handed_on_bytes = 1 << 20;
  // Checked before a record is added, so a piece always ends with a whole line and may pass the
  // size by one line. Without a taker, the lines stay in one growing string.
  if (take_ && index_.size() >= handed_on_bytes) close_piece();
  // Most records take the short way; the full rules name what is wrong with the others.
  if (problem_count_ == 0 && add_plain(record)) {
    ++records_;
    return;
  }
  messages_.clear();
  line_.assign(static_cast<std::size_t>(store::record_length), ' ');
  struct Part {
    const char* name;
    const ImportedText& text;
    Field field;
  };
  const Field recipe = recipe_column(record.deleted);
  if (record.deleted) line_[0] = deleted_mark;
  std::string cp437;
  // A wrong field does not end the loop, so one record can report several mistakes, all at the
  // same line and column.
  for (const Part& part :
       {Part{"recipe", record.recipe, recipe}, Part{"category", record.category, category_field},
        Part{"source", record.source, source_field}}) {
    std::string_view converted = part.text.utf8;
    // A cut field skips conversion because its length alone refuses it below. This relies on
    // readers cutting only fields too long for any column; a shorter count would let the partial
    // bytes into the line.
    if (part.text.cut_characters == 0 && !is_plain_ascii(converted)) {
      std::string wrong = cp437_of_utf8(part.text.utf8, cp437);
      if (!wrong.empty()) {
        messages_.push_back(std::string(part.name) + ": " + wrong);
        continue;
      }
      // The view points into cp437, which the next field overwrites, so it must be copied into
      // line_ within this round.
      converted = cp437;
    }
    std::size_t length =
        part.text.cut_characters > 0 ? part.text.cut_characters : length_in_characters(converted);
    if (length > static_cast<std::size_t>(part.field.width)) {
      messages_.push_back(
          std::string(part.name) + " is " + std::to_string(length) +
          " characters long; its column holds " + std::to_string(part.field.width) +
          (record.deleted && &part.text == &record.recipe ? " in a deleted record" : ""));
      continue;
    }
    // Only the recipe of an undeleted record starts in column 1. A mark there would make fields_of
    // read the record as deleted and lose the character; in a deleted record the recipe starts in
    // column 2, where the mark is plain text.
    if (!record.deleted && part.field.first_column == 1 && !converted.empty() &&
        converted[0] == deleted_mark) {
      messages_.push_back("recipe begins with the deleted mark; give deleted as true instead");
      continue;
    }
    line_.replace(static_cast<std::size_t>(part.field.first_column - 1), converted.size(),
                  converted);
  }
  std::string error;
  std::string page = page_column(record, error);
  if (!error.empty()) messages_.push_back(error);
  // Must come before the page is put in: on an error page is empty, and replacing three columns
  // with it would shorten the line.
  if (!messages_.empty()) {
    for (std::string& message : messages_) problem(line, column, std::move(message));
    return;
  }
  line_.replace(static_cast<std::size_t>(page_field.first_column - 1), 3, page);
  if (problem_count_ == 0) {
    index_.append(line_);
    index_.append("\r\n");
  }
  ++records_;
}

void IndexBuilder::problem(std::size_t line, std::size_t column, std::string message) {
  // A huge bad input is not to fill memory with its mistakes: the first ones are kept.
  constexpr std::size_t problems_kept = 100;
  if (problem_count_ < problems_kept) problems_.push_back({line, column, std::move(message)});
  ++problem_count_;
  // Assigning a new string gives the memory back, where clear would keep it. Pieces already handed
  // to a taker are not called back, so its owner has to look at problem_count before using them.
  index_ = std::string();
  pieces_.clear();
}

// Call this at the end even with a taker: it hands on the last lines, which are usually too few
// for add to have done so. After a problem there are no pieces.
const std::vector<std::string>& IndexBuilder::index_pieces() {
  close_piece();
  return pieces_;
}

void IndexBuilder::close_piece() {
  if (index_.empty()) return;
  if (take_) {
    take_(index_);
    // The taker may have swapped in another string; clearing works for either and keeps whatever
    // room it has.
    index_.clear();
    return;
  }
  pieces_.push_back(std::move(index_));
  // A moved-from string has no certain content, so it is set to empty before more lines are added.
  index_ = std::string();
}

void IndexBuilder::keep_piece(std::string&& piece) {
  if (take_) {
    take_(piece);
    piece.clear();
  } else {
    pieces_.push_back(std::move(piece));
  }
}

void IndexBuilder::append(IndexBuilder&& part, std::size_t line_offset) {
  // This builder's own lines are closed first so that they stand before the part's. The part
  // should have no taker, or its last lines would go there and not into the pieces moved below.
  close_piece();
  part.close_piece();
  for (Problem& met : part.problems_) {
    problem(met.line + line_offset, met.column, std::move(met.message));
  }
  // problem has counted only the messages the part kept. If the part met 250 and kept 100, the
  // other 150 are added here.
  problem_count_ += part.problem_count_ - part.problems_.size();
  records_ += part.records_;
  // A problem on either side makes the index useless, so the part's pieces are not taken over.
  // They stay in the part until start_again.
  if (problem_count_ > 0) return;
  for (std::string& piece : part.pieces_) keep_piece(std::move(piece));
  // Pieces handed on leave the part its room, for the lines of the next part it is used for.
  if (take_ && !part.pieces_.empty()) {
    part.index_.swap(part.pieces_.front());
    part.index_.clear();
  }
  part.pieces_.clear();
}

// Clears the counts and kept problems too, since append would otherwise add them a second time
// when the part is reused. The taker stays set.
void IndexBuilder::start_again() {
  index_.clear();
  pieces_.clear();
  problems_.clear();
  problem_count_ = 0;
  records_ = 0;
}

}  // namespace interchange
