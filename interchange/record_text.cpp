#include "interchange/record_text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "store/record_store.h"

namespace interchange {
namespace {

using store::category_field;
using store::deleted_mark;
using store::Field;
using store::page_field;
using store::recipe_field;
using store::source_field;

// The UTF-8 of each CP437 byte, plain and as a JSON string holds it.
struct Encoded {
  std::array<char, 8> bytes{};
  std::uint8_t length = 0;
};

struct EncodingTables {
  std::array<Encoded, 256> plain;
  std::array<Encoded, 256> json;
};

Encoded encoded(std::string_view text) {
  Encoded result;
  std::memcpy(result.bytes.data(), text.data(), text.size());
  result.length = static_cast<std::uint8_t>(text.size());
  return result;
}

EncodingTables make_tables() {
  EncodingTables tables;
  for (int byte = 0; byte < 256; ++byte) {
    std::string utf8 =
        charset::encode_character(charset::unicode_of_cp437(static_cast<std::uint8_t>(byte)));
    auto at = static_cast<std::size_t>(byte);
    tables.plain[at] = encoded(utf8);
    if (byte == '"') {
      tables.json[at] = encoded("\\\"");
    } else if (byte == '\\') {
      tables.json[at] = encoded("\\\\");
    } else if (byte == 0) {
      tables.json[at] = encoded("\\u0000");
    } else {
      tables.json[at] = tables.plain[at];
    }
  }
  return tables;
}

const EncodingTables& tables() {
  static const EncodingTables made = make_tables();
  return made;
}

void append_encoded(std::string& out, std::string_view cp437,
                    const std::array<Encoded, 256>& table) {
  std::size_t at = out.size();
  out.resize(at + cp437.size() * 3 + 8);
  char* next = out.data() + at;
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      *next++ = static_cast<char>(byte);
      continue;
    }
    const Encoded& code = table[byte];
    if (code.length > 3) {
      // Only the JSON escape of byte 00 is longer than three bytes.
      std::size_t used = static_cast<std::size_t>(next - out.data());
      out.resize(out.size() + code.length);
      next = out.data() + used;
    }
    std::memcpy(next, code.bytes.data(), 8);
    next += code.length;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
}

// The recipe's columns: a deleted record's mark stands in the first of them.
Field recipe_column(bool deleted) {
  if (!deleted) return recipe_field;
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
  for (int at = 2; at >= 0 && number > 0; --at, number /= 10) {
    column[static_cast<std::size_t>(at)] = static_cast<char>('0' + number % 10);
  }
  return column;
}

PageValue page_of(std::string_view column) {
  PageValue page;
  if (without_trailing_blanks(column).empty()) return page;
  if (column.size() == 3) {
    std::size_t first = column.find_first_not_of(' ');
    int number = 0;
    bool digits = true;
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

void append_csv_field(std::string& out, std::string_view cp437) {
  if (!needs_quotes(cp437)) {
    append_encoded(out, cp437, tables().plain);
    return;
  }
  out.push_back('"');
  std::size_t from = 0;
  for (std::size_t quote = cp437.find('"'); quote != std::string_view::npos;
       quote = cp437.find('"', from)) {
    append_encoded(out, cp437.substr(from, quote + 1 - from), tables().plain);
    out.push_back('"');
    from = quote + 1;
  }
  append_encoded(out, cp437.substr(from), tables().plain);
  out.push_back('"');
}

void append_json_string(std::string& out, std::string_view cp437) {
  out.push_back('"');
  append_encoded(out, cp437, tables().json);
  out.push_back('"');
}

namespace {

void append_number(std::string& out, int number) {
  std::array<char, 12> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  static_cast<void>(error);
  out.append(digits.data(), end);
}

std::size_t length_in_characters(std::string_view cp437) {
  return cp437.size();
}

}  // namespace

LineFields fields_of(std::string_view line) {
  LineFields fields;
  fields.deleted = !line.empty() && line[0] == deleted_mark;
  fields.recipe = without_trailing_blanks(store::field_text(line, recipe_column(fields.deleted)));
  fields.category = without_trailing_blanks(store::field_text(line, category_field));
  fields.source = without_trailing_blanks(store::field_text(line, source_field));
  fields.page = page_of(store::field_text(line, page_field));
  return fields;
}

bool comes_back_whole(std::string_view line) {
  if (line.size() != static_cast<std::size_t>(store::record_length)) return false;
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
      out_.append(written_ == 0 ? "\n" : ",\n");
      add_json(fields_of(line));
      break;
    case Format::jsonl:
      add_json(fields_of(line));
      out_.push_back('\n');
      break;
    case Format::text:
      append_encoded(out_, without_trailing_blanks(line), tables().plain);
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
  if (format_ == Format::json) out_.append(written_ == 0 ? "]\n" : "\n]\n");
}

void RecordWriter::add_csv(const LineFields& fields) {
  append_csv_field(out_, fields.recipe);
  out_.push_back(',');
  append_csv_field(out_, fields.category);
  out_.push_back(',');
  append_csv_field(out_, fields.source);
  out_.push_back(',');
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

std::string cp437_of_utf8(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[at]);
    if (byte < 0x80) {
      if (byte == '\n' || byte == '\r') return "a line break cannot go into an index field";
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    charset::DecodedCharacter decoded = charset::decode_character(utf8, at);
    if (!decoded.valid) {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "%02X", byte);
      return "bad UTF-8 (byte " + std::string(hex.data()) + ")";
    }
    int cp437 = charset::cp437_of_unicode(decoded.code_point);
    if (cp437 < 0) {
      std::array<char, 16> code{};
      std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(decoded.code_point));
      return "the character " + std::string(utf8.substr(at, decoded.length)) + " (" + code.data() +
             ") has no place in code page 437";
    }
    out.push_back(static_cast<char>(cp437));
    at += decoded.length;
  }
  return "";
}

void append_utf8(std::string& out, std::string_view cp437) {
  append_encoded(out, cp437, tables().plain);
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
    std::string text;
    std::string wrong = cp437_of_utf8(record.page_text, text);
    if (!wrong.empty()) {
      error = "page: " + wrong;
      return "";
    }
    bool digits_and_blanks = text.find_first_not_of("0123456789 ") == std::string::npos;
    bool has_digit = text.find_first_of("0123456789") != std::string::npos;
    // Three columns of digits and blanks are the column as stored (Modify stores a page
    // left-aligned): they go back as they are.
    if (text.size() == 3 && digits_and_blanks) return text;
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return column;
    std::string_view digits = std::string_view(text).substr(first, last + 1 - first);
    if (!has_digit || digits.find_first_not_of("0123456789") != std::string_view::npos ||
        digits.size() > 3) {
      error = "the page \"" + record.page_text + "\" is not a whole number from 1 to 999";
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

void IndexBuilder::add(const ImportedRecord& record, std::size_t line, std::size_t column) {
  messages_.clear();
  line_.assign(static_cast<std::size_t>(store::record_length), ' ');
  struct Part {
    const char* name;
    const std::string& text;
    Field field;
  };
  const Field recipe = recipe_column(record.deleted);
  if (record.deleted) line_[0] = deleted_mark;
  std::string cp437;
  for (const Part& part :
       {Part{"recipe", record.recipe, recipe}, Part{"category", record.category, category_field},
        Part{"source", record.source, source_field}}) {
    std::string wrong = cp437_of_utf8(part.text, cp437);
    if (!wrong.empty()) {
      messages_.push_back(std::string(part.name) + ": " + wrong);
      continue;
    }
    std::size_t length = length_in_characters(cp437);
    if (length > static_cast<std::size_t>(part.field.width)) {
      messages_.push_back(std::string(part.name) + " is " + std::to_string(length) +
                          " characters long; its column holds " + std::to_string(part.field.width) +
                          (record.deleted && part.text.data() == record.recipe.data()
                               ? " in a deleted record"
                               : ""));
      continue;
    }
    if (!record.deleted && part.field.first_column == 1 && !cp437.empty() &&
        cp437[0] == deleted_mark) {
      messages_.push_back("recipe begins with the deleted mark; give deleted as true instead");
      continue;
    }
    line_.replace(static_cast<std::size_t>(part.field.first_column - 1), cp437.size(), cp437);
  }
  std::string error;
  std::string page = page_column(record, error);
  if (!error.empty()) messages_.push_back(error);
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
  index_ = std::string();
  pieces_.clear();
}

const std::vector<std::string>& IndexBuilder::index_pieces() {
  close_piece();
  return pieces_;
}

void IndexBuilder::close_piece() {
  if (!index_.empty()) pieces_.push_back(std::move(index_));
  index_ = std::string();
}

void IndexBuilder::append(IndexBuilder&& part) {
  close_piece();
  part.close_piece();
  for (Problem& met : part.problems_) problem(met.line, met.column, std::move(met.message));
  problem_count_ += part.problem_count_ - part.problems_.size();
  records_ += part.records_;
  if (problem_count_ > 0) return;
  for (std::string& piece : part.pieces_) pieces_.push_back(std::move(piece));
}

}  // namespace interchange
